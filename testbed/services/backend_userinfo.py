"""The platform's user-information service and its portal's address file.

  GET /getUserInfo            with the raw `cookie` header of a session (see backend.py):
                              {"success": true, "code": 200, "result": {"userId", "organId",
                              "username", "deptId", "organ": {"tenantId"}}};
                              no such live session: {"success": false, "code": 999}
  GET /static/urlConfig.json  {"formal"|"preformal"|"test": {"v4location": {...}}}
"""

from services import backend

_app = None


def config_sections(base_url):
    # The bridge appends "/getUserInfo?" and "/static/urlConfig.json" to these hosts.
    return {"UserInfoService": {"Url": base_url}, "Portal": {"Url": base_url}}


def _user_info(request):
    session = backend.session_for(request.header("cookie"))
    if session is None:
        return _app.Reply.json({"success": False, "code": 999, "message": "the sign-in has expired"})
    return _app.Reply.json({"success": True, "code": 200, "result": {
        "userId": session["userId"], "organId": session["organId"], "username": session["username"],
        "deptId": session["deptId"], "organ": {"tenantId": session["tenantId"]}}})


def _url_config(request):
    location = {"userInfo": _app.base_url, "portal": _app.base_url}
    return _app.Reply.json({name: {"v4location": location} for name in ("formal", "preformal", "test")})


def register(app):
    global _app
    _app = app
    app.route("GET", "/getUserInfo", _user_info)
    app.route("GET", "/static/urlConfig.json", _url_config)
