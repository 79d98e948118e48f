"""Plain file downloads for the HTTP client's resumable download.

  GET /files/<name>               the stored bytes; "Range: bytes=N-" answers 206 from byte N
  PUT /__testbed/files/<name>     stores the request body under that name (not logged)
"""

import re
import threading

_app = None
_lock = threading.Lock()
_files = {}


def _name(path, prefix):
    return path[len(prefix):] if path.startswith(prefix) and len(path) > len(prefix) else None


def _download(request):
    with _lock:
        data = _files.get(_name(request.path, "/files/"))
    if data is None:
        return _app.Reply(404, b"no such file", "text/plain")
    match = re.fullmatch(r"bytes=(\d+)-", request.header("range").strip())
    if match:
        start = int(match.group(1))
        if start >= len(data):
            return _app.Reply(416, b"", "text/plain", {"Content-Range": "bytes */%d" % len(data)})
        return _app.Reply(206, data[start:], "application/octet-stream",
                          {"Content-Range": "bytes %d-%d/%d" % (start, len(data) - 1, len(data))})
    return _app.Reply(200, data, "application/octet-stream")


def _store(request):
    with _lock:
        _files[_name(request.path, "/__testbed/files/")] = request.body
    return _app.Reply.json({"success": True})


def _reset():
    with _lock:
        _files.clear()


def register(app):
    global _app
    _app = app
    app.route("GET", lambda p: _name(p, "/files/") is not None, _download)
    app.route("PUT", lambda p: _name(p, "/__testbed/files/") is not None, _store)
    app.on_reset(_reset)
