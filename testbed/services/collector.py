"""The usage analytics collector.

POST /sa?project=production takes one batch as a form: "data_list" holds the records' JSON array,
gzip-compressed, Base64- and percent-encoded, and "gzip" is "1". The batch is decoded here on its
own (no code shared with the client) and kept.

  GET  /__testbed/collector/records    {"batches": [...], "records": [...], "errors": [...]}
        batches: every decoded post in order: status answered, raw (Base64 of the gunzipped
        bytes), headers, query; records: the records of the batches answered 200, in order;
        errors: posts that could not be decoded, with the reason
  POST /__testbed/collector/behave     {"mode": ..., "count": n (default: until reset)}
        modes: "ok" (answer 200), "status" (answer "status", e.g. 204 or 500; a 3xx carries a
        Location), "hang" (keep the request "seconds", then answer "status", by default 200),
        "reset" (keep the batch, then drop the connection with a TCP reset), "refuse" (drop it
        with a reset without taking the batch), "oversized" (200 with a body of "bytes" bytes
        and "headers" extra header lines of 200 bytes each)
The core's faults (hang, close, status:<code>) apply to /sa as well and come before all of this.
"""

import base64
import binascii
import gzip
import json
import socket
import struct
import sys
import threading
import time
from urllib.parse import parse_qs

PATH = "/sa"


class Collector:
    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with getattr(self, "lock", threading.Lock()):
            self.batches = []
            self.records = []
            self.errors = []
            self.behaviour = {"mode": "ok"}
            self.remaining = None

    def take_behaviour(self):
        with self.lock:
            behaviour = self.behaviour
            if self.remaining is not None:
                self.remaining -= 1
                if self.remaining <= 0:
                    self.behaviour, self.remaining = {"mode": "ok"}, None
            return behaviour


def decode_batch(body):
    """The posted form to (raw JSON bytes, records); raises ValueError with the reason."""
    try:
        text = body.decode("ascii")
    except UnicodeDecodeError:
        raise ValueError("body is not ASCII")
    form = parse_qs(text, keep_blank_values=True, strict_parsing=True)
    if form.get("gzip") != ["1"]:
        raise ValueError("gzip field is not 1")
    fields = form.get("data_list")
    if not fields or len(fields) != 1:
        raise ValueError("no single data_list field")
    try:
        packed = base64.b64decode(fields[0], validate=True)
    except binascii.Error as exc:
        raise ValueError("data_list is not Base64: %s" % exc)
    if packed[:2] != b"\x1f\x8b":
        raise ValueError("data_list is not gzip data")
    raw = gzip.decompress(packed)
    records = json.loads(raw.decode("utf-8"))
    if not isinstance(records, list):
        raise ValueError("batch is not a JSON array")
    return raw, records


def _current_connection():
    """The socket of the request being served: the core hands services no handle to it."""
    frame = sys._getframe(1)
    while frame is not None:
        handler = frame.f_locals.get("self")
        if handler is not None and hasattr(handler, "connection") and hasattr(handler, "close_connection"):
            return handler
        frame = frame.f_back
    return None


def _reset_connection():
    handler = _current_connection()
    if handler is None:
        return
    handler.close_connection = True
    handler.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    handler.connection.close()


def register(app):
    Reply = sys.modules[type(app).__module__].Reply  # the core's reply type, however it was started
    collector = Collector()
    app.on_reset(collector.reset)

    def post(request):
        behaviour = collector.take_behaviour()
        mode = behaviour.get("mode", "ok")
        if mode == "refuse":
            _reset_connection()
            return None
        try:
            raw, records = decode_batch(request.body)
        except (ValueError, OSError, EOFError) as exc:
            with collector.lock:
                collector.errors.append(str(exc))
            return Reply.json({"success": False, "message": str(exc)}, 400)

        status = 200
        if mode == "status":
            status = int(behaviour.get("status", 500))
        elif mode == "hang":
            time.sleep(float(behaviour.get("seconds", 10)))
            status = int(behaviour.get("status", 200))
        elif mode == "reset":
            status = 0
        with collector.lock:
            collector.batches.append({
                "status": status, "raw": base64.b64encode(raw).decode("ascii"),
                "headers": dict(request.headers), "query": request.raw_query,
            })
            if status == 200:
                collector.records.extend(records)
        if mode == "reset":
            _reset_connection()
            return None
        if mode == "oversized":
            extra = {"X-Filler-%d" % i: "f" * 200 for i in range(int(behaviour.get("headers", 0)))}
            return Reply(200, b"x" * int(behaviour.get("bytes", 8 << 20)), "text/plain", extra)
        if 300 <= status < 400:
            return Reply(status, b"", "text/plain", {"Location": app.base_url + PATH + "?moved=1"})
        if status in (204, 304):
            return Reply(status, b"", None)
        return Reply(status, b"ok" if status == 200 else b"collector says no", "text/plain")

    def records(request):
        with collector.lock:
            return Reply.json({"batches": list(collector.batches), "records": list(collector.records),
                               "errors": list(collector.errors)})

    def behave(request):
        spec = request.json()
        with collector.lock:
            collector.behaviour = spec
            count = spec.get("count")
            collector.remaining = int(count) if count else None
        return Reply.json({"success": True})

    app.route("POST", PATH, post)
    app.route("GET", "/__testbed/collector/records", records)
    app.route("POST", "/__testbed/collector/behave", behave)
