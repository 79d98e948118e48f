"""The backend's record services and the sessions they check.

  FileService     Create Delete Update List Get CheckFileExit   drawing records
  FileTagService  Create Delete Update List                     labels
  UpdateExE       GetUpdateData                                 the newest release
  getAllInfo      getTenantid                                   the session's tenant

Every call is a POST of one JSON object to <Url><method> (see config_sections) and answers
{"success": bool, "code": int, ...}. A call is made for the session named by its raw `cookie`
header; a missing, unknown or expired session answers {"success": false, "code": 999}. Records
and labels are kept per organisation (the session's); a body "organId" naming another
organisation is refused. Record ids travel as JSON numbers, label ids as numeric strings.
UpdateExE answers any non-empty cookie: the update check sends a fixed one of its own.

Control (not logged):
  POST /__testbed/session  {"cookie", "userId", "organId", "username", "tenantId", "deptId"}
                           creates or replaces a session; {"cookie", "expired": true} expires it
  POST /__testbed/release  the object GetUpdateData answers ({} = no release)
  GET  /__testbed/backend  every session, record and label
With --data-file all of this is saved after each change and read back at start.
"""

import threading
import time

DEMO_SESSION = {
    "cookie": "SESSION=tarnwick-demo-session-0001",
    "userId": "u-1001",
    "organId": "org-demo",
    "username": "demo",
    "tenantId": "tenant-demo",
    "deptId": "dept-1",
}

SERVICES = {
    "FileService": ["Create", "Delete", "Update", "List", "Get", "CheckFileExit"],
    "FileTagService": ["Create", "Delete", "Update", "List"],
    "UpdateExE": ["GetUpdateData"],
    "getAllInfo": ["getTenantid"],
}

RECORD_FIELDS = ("approver", "approverId", "fileName", "filePath", "fileType", "organId", "tenantId",
                 "schemeId", "schemeName", "userName")

_app = None
_lock = threading.RLock()
_state = {}


class Refused(Exception):
    def __init__(self, code, message):
        super().__init__(message)
        self.code = code


def config_sections(base_url):
    return {name: dict({"Url": base_url + "/" + name}, **{m: "/" + m for m in methods})
            for name, methods in SERVICES.items()}


def _fresh_state():
    return {"sessions": {DEMO_SESSION["cookie"]: dict(DEMO_SESSION)}, "orgs": {}, "next_id": 1, "release": {}}


def _save():
    _app.save("backend", _state)


def _now():
    return time.strftime("%Y-%m-%d %H:%M:%S")


def session_for(cookie):
    """The live session of a cookie, or None."""
    with _lock:
        session = _state["sessions"].get(cookie) if cookie else None
        return dict(session) if session and not session.get("expired") else None


def add_session(fields):
    """Creates or replaces a session (used by the control endpoint and the sign-in page)."""
    if not fields.get("cookie"):
        raise Refused(400, "a session needs a cookie")
    with _lock:
        if fields.get("expired") and fields["cookie"] in _state["sessions"]:
            _state["sessions"][fields["cookie"]]["expired"] = True
        else:
            _state["sessions"][fields["cookie"]] = {k: str(fields.get(k, "")) for k in DEMO_SESSION}
            if fields.get("expired"):
                _state["sessions"][fields["cookie"]]["expired"] = True
        _save()


def _org(session, body):
    organ = body.get("organId") or ""
    if organ and organ != session["organId"]:
        raise Refused(403, "organisation %s is not the session's" % organ)
    return _state["orgs"].setdefault(session["organId"], {"files": {}, "tags": {}})


def _int(body, key, default=None):
    value = body.get(key, default)
    if value is default:
        return default
    if isinstance(value, bool) or not isinstance(value, int):
        raise Refused(400, "%s must be an integer" % key)
    return value


def _new_id():
    new = _state["next_id"]
    _state["next_id"] = new + 1
    return new


def _record_reply(record):
    return dict(record, id=int(record["id"]))


# FileService -----------------------------------------------------------------------------------

def file_create(session, body):
    org = _org(session, body)
    if not body.get("fileName"):
        raise Refused(400, "fileName is required")
    record = {k: str(body.get(k, "")) for k in RECORD_FIELDS}
    record.update(organId=session["organId"], status=_int(body, "status", 0), tagId=_int(body, "tagId", 0),
                  createTime=_now(), modifyTime=_now())
    record["id"] = _new_id()
    org["files"][str(record["id"])] = record
    return {"data": {"id": record["id"]}}


def _file(org, body):
    record = org["files"].get(str(_int(body, "id", -1)))
    if record is None:
        raise Refused(404, "no such record")
    return record


def file_delete(session, body):
    org = _org(session, body)
    _file(org, body)
    del org["files"][str(body["id"])]
    return {}


def file_update(session, body):
    record = _file(_org(session, body), body)
    for key in ("approver", "approverId", "fileName", "filePath"):
        if key in body:
            record[key] = str(body[key])
    for key in ("status", "tagId"):
        if key in body:
            record[key] = _int(body, key)
    record["modifyTime"] = _now()
    return {}


def file_list(session, body):
    org = _org(session, body)
    tag = _int(body, "tagId", None)
    name = body.get("fileName")
    found = [r for r in org["files"].values()
             if (tag is None or r["tagId"] == tag) and (not name or r["fileName"] == name)]
    return {"data": [_record_reply(r) for r in sorted(found, key=lambda r: r["id"])]}


def file_get(session, body):
    return {"data": _record_reply(_file(_org(session, body), body))}


def file_check(session, body):
    org = _org(session, body)
    name = body.get("fileName", "")
    if any(r["fileName"] == name for r in org["files"].values()):
        return {}
    raise Refused(200, "no record of that name")


# FileTagService --------------------------------------------------------------------------------

def _tag_reply(tag):
    return dict(tag, id=str(tag["id"]))


def _unique_tag_name(org, name, own_id=None):
    if any(t["tagName"] == name and t["id"] != own_id for t in org["tags"].values()):
        raise Refused(409, "a label of that name exists")


def tag_create(session, body):
    org = _org(session, body)
    name = body.get("tagName") or ""
    if not name:
        raise Refused(400, "tagName is required")
    _unique_tag_name(org, name)
    tag = {"id": _new_id(), "tagName": name, "tagCode": str(body.get("tagCode") or name),
           "organId": session["organId"], "tenantId": str(body.get("tenantId", "")), "createTime": _now()}
    org["tags"][str(tag["id"])] = tag
    return {"data": {"id": str(tag["id"])}}


def _tag(org, body):
    tag = org["tags"].get(str(_int(body, "id", -1)))
    if tag is None:
        raise Refused(404, "no such label")
    return tag


def tag_delete(session, body):
    org = _org(session, body)
    del org["tags"][str(_tag(org, body)["id"])]
    return {}


def tag_update(session, body):
    org = _org(session, body)
    tag = _tag(org, body)
    if body.get("tagName"):
        _unique_tag_name(org, body["tagName"], tag["id"])
    for key in ("tagCode", "tagName", "tenantId"):
        if body.get(key):
            tag[key] = str(body[key])
    return {}


def tag_list(session, body):
    org = _org(session, body)
    name = body.get("tagName")
    found = [t for t in org["tags"].values() if not name or t["tagName"] == name]
    return {"data": [_tag_reply(t) for t in sorted(found, key=lambda t: t["id"])]}


# UpdateExE and getAllInfo ----------------------------------------------------------------------

def update_data(session, body):
    return {"result": {"data": dict(_state["release"])}}


def tenant(session, body):
    return {"data": {"tenantId": session["tenantId"]}}


OPERATIONS = {
    ("FileService", "Create"): file_create, ("FileService", "Delete"): file_delete,
    ("FileService", "Update"): file_update, ("FileService", "List"): file_list,
    ("FileService", "Get"): file_get, ("FileService", "CheckFileExit"): file_check,
    ("FileTagService", "Create"): tag_create, ("FileTagService", "Delete"): tag_delete,
    ("FileTagService", "Update"): tag_update, ("FileTagService", "List"): tag_list,
    ("UpdateExE", "GetUpdateData"): update_data, ("getAllInfo", "getTenantid"): tenant,
}
CHANGES_STATE = {"Create", "Delete", "Update"}
SESSIONLESS = {("UpdateExE", "GetUpdateData")}


def _operation(service, method, fn):
    def handler(request):
        try:
            try:
                body = request.json()
            except ValueError:
                raise Refused(400, "the body is not JSON")
            if not isinstance(body, dict):
                raise Refused(400, "the body is not a JSON object")
            cookie = request.header("cookie")
            with _lock:
                if (service, method) in SESSIONLESS:
                    session = {} if cookie else None
                else:
                    session = session_for(cookie)
                if session is None:
                    raise Refused(999, "the sign-in has expired")
                reply = fn(session, body)
                if method in CHANGES_STATE:
                    _save()
            return _app.Reply.json(dict({"success": True, "code": 200}, **reply))
        except Refused as refusal:
            return _app.Reply.json({"success": False, "code": refusal.code, "message": str(refusal)})
    return handler


def _control_session(request):
    try:
        add_session(request.json())
    except Refused as refusal:
        return _app.Reply.json({"success": False, "message": str(refusal)}, 400)
    return _app.Reply.json({"success": True})


def _control_release(request):
    release = request.json()
    with _lock:
        _state["release"] = release if isinstance(release, dict) else {}
        _save()
    return _app.Reply.json({"success": True})


def _control_dump(request):
    with _lock:
        return _app.Reply.json(_state)


def _reset():
    with _lock:
        _state.clear()
        _state.update(_fresh_state())
        _save()


def register(app):
    global _app
    _app = app
    with _lock:
        _state.clear()
        _state.update(_fresh_state())
        _state.update(app.saved("backend", {}))
    for (service, method), fn in OPERATIONS.items():
        app.route("POST", "/%s/%s" % (service, method), _operation(service, method, fn))
    app.route("POST", "/__testbed/session", _control_session)
    app.route("POST", "/__testbed/release", _control_release)
    app.route("GET", "/__testbed/backend", _control_dump)
    app.on_reset(_reset)
