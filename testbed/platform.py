#!/usr/bin/python3
"""The maker's platform on one machine: a loopback HTTP server for tests and demos.

Each service lives in services/<name>.py and registers its routes with `register(app)`;
handlers answer with `app.Reply`, and `app.saved(name)` / `app.save(name, state)` keep a
service's state in --data-file.
The core here gives every service the same request log, fault injection and lifetime:

  POST /__testbed/fault     {"path": "/FileService/List", "mode": "hang", "count": 1}
                            modes: success_false, expired, non_json, http500, hang, close,
                            status:<code> (an empty reply with that status),
                            reply (answers with the request's "body" text, "status" (200) and
                            "content_type" (JSON) instead of the service),
                            huge (a 200 JSON reply of "bytes" bytes, 64 MiB unless given, made as
                            it is sent), drip (a 200 reply announcing "bytes" bytes (1000) and
                            sending one every "interval" seconds (20)); both stop when the client
                            goes away; delay (the service answers as usual after "seconds" (2))
  GET  /__testbed/requests  every request so far: method, path, query, headers, body (base64)
  POST /__testbed/reset     forget requests, faults and every service's state

Usage: platform.py [--port N] [--port-file F] [--time-limit S] [--data-file F] [--config-out F]
                   [--release VERSION | --no-release]  (services/release.py: a release the update
                   check finds, or none, also when the data file kept one)
Port 0 takes any free port; the chosen port is printed on the first line of stdout.
The server stops by itself when its parent process goes away or after the time limit.
"""

import argparse
import base64
import importlib
import json
import os
import pkgutil
import signal
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlsplit, parse_qs

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import testbedconfig  # noqa: E402  (found through HERE)


class Reply:
    """What a route returns: status, headers and body bytes.

    cut_after: announce the whole body's length but send only this many bytes, then close.
    unsized: announce no length at all; the body ends where the connection closes.
    drip: send the body this many bytes a second, then close (it stops when the client goes away).
    Reply.drop(): send nothing at all and close the connection.
    """

    def __init__(self, status=200, body=b"", content_type="application/json; charset=utf-8", headers=None,
                 cut_after=None, unsized=False, drip=None):
        self.status = status
        self.body = body if isinstance(body, bytes) else body.encode("utf-8")
        self.headers = dict(headers or {})
        self.cut_after = cut_after
        self.unsized = unsized
        self.drip = drip
        if content_type:
            self.headers.setdefault("Content-Type", content_type)

    @staticmethod
    def drop():
        return Reply(None, b"", None)

    @staticmethod
    def json(value, status=200):
        return Reply(status, json.dumps(value, ensure_ascii=False, separators=(",", ":")))


class Request:
    def __init__(self, method, target, headers, body):
        parts = urlsplit(target)
        self.method = method
        self.target = target
        self.path = parts.path
        self.query = parse_qs(parts.query, keep_blank_values=True)
        self.raw_query = parts.query
        self.headers = headers
        self.body = body

    def header(self, name, default=""):
        return self.headers.get(name, default)

    def json(self):
        return json.loads(self.body.decode("utf-8"))


class App:
    """Routes, shared state, the request log and the faults waiting to be injected."""

    Reply = Reply  # services build their answers with app.Reply

    def __init__(self, args):
        self.args = args
        self.lock = threading.RLock()
        self.routes = []  # (method, matcher, handler, fallback); matcher is a path or a callable(path)
        self.resetters = []
        self.requests = []
        self.faults = {}  # path -> [mode, remaining count, the whole fault request]
        self.base_url = ""

    def route(self, method, path, handler, fallback=False):
        """A path, or a predicate over paths. A fallback predicate is tried only after every
        other service's routes, so a catch-all (storage's /<bucket>/<key>) hides nothing."""
        self.routes.append((method, path, handler, fallback))

    def on_reset(self, fn):
        self.resetters.append(fn)

    def find(self, method, path):
        # Exact paths first, so a service's predicate never shadows another service's path.
        candidates = [r for r in self.routes if r[0] in (method, "*")]
        for _, matcher, handler, _ in candidates:
            if not callable(matcher) and matcher == path:
                return handler
        for wanted in (False, True):
            for _, matcher, handler, fallback in candidates:
                if fallback == wanted and callable(matcher) and matcher(path):
                    return handler
        return None

    def take_fault(self, path):
        """The fault's mode and its request, or (None, {})."""
        with self.lock:
            key = path if path in self.faults else "*"
            fault = self.faults.get(key)
            if not fault:
                return None, {}
            mode, remaining, spec = fault
            if remaining is not None:
                if remaining <= 1:
                    self.faults.pop(key, None)
                else:
                    fault[1] = remaining - 1
            return mode, spec

    def saved(self, name, default=None):
        """A service's state as last saved under its name in --data-file."""
        if not self.args.data_file or not os.path.exists(self.args.data_file):
            return default
        try:
            with open(self.args.data_file, encoding="utf-8") as f:
                return json.load(f).get(name, default)
        except (OSError, ValueError, AttributeError) as exc:
            sys.stderr.write("testbed: ignoring unreadable data file %s: %s\n" % (self.args.data_file, exc))
            return default

    def save(self, name, value):
        """Keeps a service's state under its name in --data-file (atomically); no file, no-op."""
        if not self.args.data_file:
            return
        with self.lock:
            data = {}
            if os.path.exists(self.args.data_file):
                try:
                    with open(self.args.data_file, encoding="utf-8") as f:
                        data = json.load(f)
                except (OSError, ValueError):
                    data = {}
            data[name] = value
            testbedconfig.replace_file(self.args.data_file, json.dumps(data, ensure_ascii=False, indent=1))

    def reset(self):
        with self.lock:
            self.requests.clear()
            self.faults.clear()
        for fn in self.resetters:
            fn()


def make_handler(app):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            if app.args.verbose:
                sys.stderr.write("testbed: " + (fmt % args) + "\n")

        def _body(self):
            length = int(self.headers.get("Content-Length") or 0)
            if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
                chunks = b""
                while True:
                    size = int(self.rfile.readline().strip() or b"0", 16)
                    if size == 0:
                        self.rfile.readline()
                        return chunks
                    chunks += self.rfile.read(size)
                    self.rfile.readline()
            return self.rfile.read(length) if length > 0 else b""

        def _send(self, reply):
            if reply.status is None:
                self.close_connection = True
                return
            self.send_response(reply.status)
            for k, v in reply.headers.items():
                self.send_header(k, v)
            if reply.unsized:
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(len(reply.body)))
            self.end_headers()
            if self.command != "HEAD":
                if reply.drip:
                    self.close_connection = True
                    self._drip(reply.body, int(reply.drip))
                elif reply.cut_after is None:
                    self.wfile.write(reply.body)
                else:
                    self.wfile.write(reply.body[:reply.cut_after])
                    self.wfile.flush()
                    self.close_connection = True

        def _drip(self, body, per_second):
            try:
                for at in range(0, len(body), per_second):
                    if at:
                        time.sleep(1.0)
                    self.wfile.write(body[at:at + per_second])
                    self.wfile.flush()
            except OSError:  # the client went away
                pass

        def _stream(self, size, chunk, interval):
            """A body of `size` blanks, `chunk` bytes at a time with `interval` seconds between."""
            self.send_response(200)
            self.send_header("Content-Type", "application/json; charset=utf-8")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.close_connection = True
            sent = 0
            try:
                while sent < size:
                    n = min(chunk, size - sent)
                    self.wfile.write(b" " * n)
                    self.wfile.flush()
                    sent += n
                    if interval and sent < size:
                        time.sleep(interval)
            except OSError:  # the client went away
                pass

        def _serve(self):
            request = Request(self.command, self.path, {k.lower(): v for k, v in self.headers.items()}, self._body())
            if not request.path.startswith("/__testbed/"):
                with app.lock:
                    app.requests.append({
                        "method": request.method, "path": request.path, "query": request.raw_query,
                        "headers": dict(self.headers.items()),
                        "body": base64.b64encode(request.body).decode("ascii"),
                    })
            fault, spec = app.take_fault(request.path)
            if fault == "delay":
                time.sleep(float(spec.get("seconds", 2.0)))
                fault = None
            if fault == "hang":
                time.sleep(app.args.hang_seconds)
                self.close_connection = True
                return
            if fault == "close":
                self.close_connection = True
                return
            if fault == "success_false":
                return self._send(Reply.json({"success": False, "code": 500, "message": "injected failure"}))
            if fault == "expired":
                return self._send(Reply.json({"success": False, "code": 999}))
            if fault == "non_json":
                return self._send(Reply(200, b"<html>not json</html>", "text/html"))
            if fault == "http500":
                return self._send(Reply.json({"success": False, "code": 500, "message": "server error"}, 500))
            if fault == "reply":
                return self._send(Reply(int(spec.get("status", 200)), spec.get("body", ""),
                                        spec.get("content_type", "application/json; charset=utf-8")))
            if fault == "huge":
                return self._stream(int(spec.get("bytes", 64 << 20)), 64 << 10, 0.0)
            if fault == "drip":
                return self._stream(int(spec.get("bytes", 1000)), 1, float(spec.get("interval", 20.0)))
            if fault and fault.startswith("status:"):
                return self._send(Reply(int(fault.split(":", 1)[1]), b""))
            handler = app.find(request.method, request.path)
            if handler is None:
                return self._send(Reply.json({"success": False, "message": "no such service"}, 404))
            try:
                reply = handler(request)
            except Exception as exc:  # a bad request must not take the server down
                reply = Reply.json({"success": False, "message": "bad request: %s" % exc}, 400)
            if reply is None:  # the handler answered on its own (or dropped the connection)
                return
            self._send(reply)

        do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _serve

    return Handler


def control_routes(app):
    def fault(request):
        spec = request.json()
        with app.lock:
            app.faults[spec["path"]] = [spec["mode"], spec.get("count"), spec]
        return Reply.json({"success": True})

    def requests(request):
        with app.lock:
            return Reply.json(list(app.requests))

    def reset(request):
        app.reset()
        return Reply.json({"success": True})

    app.route("POST", "/__testbed/fault", fault)
    app.route("GET", "/__testbed/requests", requests)
    app.route("POST", "/__testbed/reset", reset)


def load_services(app):
    for info in sorted(pkgutil.iter_modules([os.path.join(HERE, "services")]), key=lambda i: i.name):
        module = importlib.import_module("services." + info.name)
        if hasattr(module, "register"):
            module.register(app)


def watch_lifetime(server, time_limit):
    parent = os.getppid()
    started = time.monotonic()
    while True:
        time.sleep(0.5)
        if os.getppid() != parent or (time_limit and time.monotonic() - started > time_limit):
            server.shutdown()
            return


def main(argv=None):
    parser = argparse.ArgumentParser(description="The maker's platform on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file", default="")
    parser.add_argument("--time-limit", type=float, default=600.0, help="seconds; 0 = only the parent's life")
    parser.add_argument("--hang-seconds", type=float, default=60.0)
    parser.add_argument("--data-file", default="", help="keep the services' records here across restarts")
    parser.add_argument("--config-out", default="", help="write a scrambled config.txt pointing here")
    parser.add_argument("--release", default="", help="publish a demo release of this version at start")
    parser.add_argument("--no-release", action="store_true", help="withdraw a release the data file kept")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args(argv)

    app = App(args)
    control_routes(app)
    load_services(app)
    if args.release:
        importlib.import_module("services.release").publish(args.release)
    elif args.no_release:
        importlib.import_module("services.release").withdraw()

    server = ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(app))
    server.daemon_threads = True
    port = server.server_address[1]
    app.base_url = "http://127.0.0.1:%d" % port
    if args.config_out:
        testbedconfig.write_config(args.config_out, app.base_url)
    print(port, flush=True)
    if args.port_file:
        testbedconfig.replace_file(args.port_file, "%d\n" % port)
    threading.Thread(target=watch_lifetime, args=(server, args.time_limit), daemon=True).start()
    # A terminated testbed still runs the services' clean-up (atexit), e.g. removing temporary folders.
    signal.signal(signal.SIGTERM, lambda signum, frame: sys.exit(0))
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main())
