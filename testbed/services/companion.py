"""The platform's companion client: the far end of the program's messaging layer.

It listens on a Unix-domain socket (the path rules are the program's, platform/parleywire.h:
$TARNWICK_PARLEY_SOCKET, else $XDG_RUNTIME_DIR/tarnwick-parley.sock, else
/tmp/tarnwick-parley-<uid>.sock). Frames: a 4-byte big-endian length, then a type byte
(1 register with the channel name, 2 registered, 3 data) and the payload.

A client registers a channel; the role request "402" is answered with the configured role list,
over the same connection only. Control (not logged):
  GET  /__testbed/companion        socket path, clients, messages received, settings
  POST /__testbed/companion        {"reply": "a@r1,r2", "silent": false, "delay": 0.0}
  POST /__testbed/companion/send   {"channel": "zivozuravav", "data": "<base64>"} to every
                                   client registered on the channel
When the socket is held by another live companion, this one stays off.
"""

import atexit
import base64
import json
import os
import socket
import struct
import sys
import threading
import time

REGISTER, REGISTERED, DATA = 1, 2, 3
MAX_FRAME = 16 * 1024 * 1024
DEFAULTS = {"reply": "tarnwick@designer,reviewer", "silent": False, "delay": 0.0}


def socket_path():
    path = os.environ.get("TARNWICK_PARLEY_SOCKET", "")
    if path:
        return path
    runtime = os.environ.get("XDG_RUNTIME_DIR", "")
    if runtime and os.path.isdir(runtime):
        return os.path.join(runtime, "tarnwick-parley.sock")
    return "/tmp/tarnwick-parley-%d.sock" % os.getuid()


def frame(kind, payload=b""):
    return struct.pack(">IB", len(payload) + 1, kind) + payload


def read_exact(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


class Companion:
    def __init__(self):
        self.lock = threading.Lock()
        self.settings = dict(DEFAULTS)
        self.clients = []  # [channel, connection, send lock]
        self.received = []
        self.path = socket_path()
        self.listener = None

    def reset(self):
        with self.lock:
            self.settings = dict(DEFAULTS)
            self.received = []

    def start(self):
        if os.path.exists(self.path):
            probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                probe.connect(self.path)
                probe.close()
                sys.stderr.write("testbed: companion socket %s is in use; companion off\n" % self.path)
                return
            except OSError:
                probe.close()
                os.unlink(self.path)  # left behind by a companion that is gone
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        old_mask = os.umask(0o077)
        try:
            listener.bind(self.path)
        except OSError as error:
            # Another companion bound the path between the check above and here.
            listener.close()
            sys.stderr.write("testbed: companion socket %s: %s; companion off\n" % (self.path, error))
            return
        finally:
            os.umask(old_mask)
        listener.listen(16)
        self.listener = listener
        atexit.register(self.stop)
        threading.Thread(target=self.accept_loop, daemon=True).start()

    def stop(self):
        if self.listener is not None:
            self.listener.close()
            self.listener = None
            try:
                os.unlink(self.path)
            except OSError:
                pass

    def accept_loop(self):
        while self.listener is not None:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def send(self, client, kind, payload=b""):
        _, conn, send_lock = client
        with send_lock:
            try:
                conn.sendall(frame(kind, payload))
                return True
            except OSError:
                return False

    def serve(self, conn):
        client = None
        try:
            while True:
                head = read_exact(conn, 5)
                if head is None:
                    return
                length, kind = struct.unpack(">IB", head)
                if length < 1 or length > MAX_FRAME:
                    return
                payload = read_exact(conn, length - 1)
                if payload is None:
                    return
                if kind == REGISTER and client is None:
                    client = [payload.decode("utf-8", "replace"), conn, threading.Lock()]
                    with self.lock:
                        self.clients.append(client)
                    self.send(client, REGISTERED)
                elif kind == DATA and client is not None:
                    self.on_data(client, payload)
        finally:
            with self.lock:
                if client in self.clients:
                    self.clients.remove(client)
            conn.close()

    def on_data(self, client, payload):
        with self.lock:
            self.received.append({"channel": client[0], "data": base64.b64encode(payload).decode("ascii")})
            settings = dict(self.settings)
        if payload != b"402" or settings["silent"]:
            return
        reply = settings["reply"].encode("utf-8")
        if settings["delay"] > 0:
            threading.Timer(settings["delay"], self.send, args=(client, DATA, reply)).start()
        else:
            self.send(client, DATA, reply)

    def state(self):
        with self.lock:
            return {"socket": self.path, "online": self.listener is not None,
                    "clients": [c[0] for c in self.clients], "received": list(self.received),
                    "settings": dict(self.settings)}


def register(app):
    Reply = app.Reply
    companion = Companion()
    companion.start()

    def show(request):
        return Reply.json(companion.state())

    def configure(request):
        changes = request.json()
        with companion.lock:
            for key in DEFAULTS:
                if key in changes:
                    companion.settings[key] = type(DEFAULTS[key])(changes[key])
        return Reply.json(companion.state())

    def send(request):
        spec = request.json()
        data = base64.b64decode(spec.get("data", ""))
        with companion.lock:
            targets = [c for c in companion.clients if c[0] == spec.get("channel")]
        sent = sum(1 for c in targets if companion.send(c, DATA, data))
        return Reply.json({"success": True, "sent": sent})

    app.route("GET", "/__testbed/companion", show)
    app.route("POST", "/__testbed/companion", configure)
    app.route("POST", "/__testbed/companion/send", send)
    app.on_reset(companion.reset)
