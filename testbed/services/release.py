"""A published release: its files in the object storage and its announcement by UpdateExE.

Control (not logged):
  POST /__testbed/release/publish  {"version": "2.0.0", "root": "TarnwickCADRelease",
                                    "updater": "update", "files": {"a/b.txt": "<base64>", ...}}
      stores every file as object <root>/<version>/<path> (a path ending in "/" is stored as an
      empty folder marker) and makes GetUpdateData announce {"VerSion", "x64OssRoot",
      "UpdateExeName"}. Without "files" the demo release below is published.

platform.py --release VERSION publishes the demo release at start: an updateconfig.json that
records VERSION as installed (so the updated program stops asking), release notes in a
sub-folder and an empty folder marker, which the download passes over. --no-release withdraws a
release that the data file kept from an earlier run.
"""

import base64
import json
import sys

DEMO_ROOT = "TarnwickCADRelease"
DEMO_UPDATER = "update"


def demo_files(version):
    config = json.dumps({"UpdateTime": "", "VerSion": version}, indent=4) + "\n"
    notes = "TarnwickCAD %s\n\nThis release was published by the local platform.\n" % version
    return {"updateconfig.json": config.encode("utf-8"), "notes/": b"",
            "notes/release-notes.txt": notes.encode("utf-8")}


def publish(version, root=DEMO_ROOT, updater=DEMO_UPDATER, files=None):
    backend = sys.modules["services.backend"]
    storage = sys.modules["services.storage"]
    files = demo_files(version) if files is None else files
    for path, data in files.items():
        key = "%s/%s/%s" % (root, version, path)
        with storage._service.lock:
            storage._service.write_object(storage.BUCKET, key, data)
    with backend._lock:
        backend._state["release"] = {"VerSion": version, "x64OssRoot": root, "UpdateExeName": updater}
        backend._save()


def withdraw():
    backend = sys.modules["services.backend"]
    with backend._lock:
        backend._state["release"] = {}
        backend._save()


def _control_publish(request):
    spec = request.json()
    if not isinstance(spec, dict) or not spec.get("version"):
        return _app.Reply.json({"success": False, "message": "a release needs a version"}, 400)
    files = spec.get("files")
    if files is not None:
        files = {path: base64.b64decode(data) for path, data in files.items()}
    publish(str(spec["version"]), str(spec.get("root", DEMO_ROOT)), str(spec.get("updater", DEMO_UPDATER)),
            files)
    return _app.Reply.json({"success": True})


_app = None


def register(app):
    global _app
    _app = app
    app.route("POST", "/__testbed/release/publish", _control_publish)
