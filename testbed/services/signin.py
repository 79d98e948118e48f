"""The platform's web sign-in page, shown by the program's sign-in window.

  GET  /login?needOperation=false   the page (config.txt: "SignInPage"/"Url" is this host)
  GET  /qwebchannel.js              Qt's web channel script, which the page loads
  POST /login/submit                {"username", "password"} checked against the user list;
                                    {"success": true, "cookie": ...} opens a backend session
                                    for that cookie, so the user-information service knows it
Control (not logged):
  GET  /__testbed/signin            the user list
  POST /__testbed/signin/user       {"username", "password", "userId", "organId", "tenantId",
                                    "deptId"} adds or replaces a user

After a successful login the page hands the cookie to the program's bridge object
"LoginInterfaceBar" (GetUserCookieInfo). The script is Qt's own, taken out of Qt's resources at
build time: $TARNWICK_QWEBCHANNEL_JS, else build/testbed/qwebchannel.js beside this folder.
"""

import os
import secrets
import threading

from services import backend

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_USERS = {
    "demo": {"password": "demo", "userId": "u-1001", "organId": "org-demo", "tenantId": "tenant-demo",
             "deptId": "dept-1"},
    "李四": {"password": "lisi-2024", "userId": "u-1002", "organId": "org-demo", "tenantId": "tenant-demo",
           "deptId": "dept-2"},
}

_app = None
_lock = threading.Lock()
_users = {}

PAGE = """<!DOCTYPE html>
<html lang="zh-CN"><head><meta charset="utf-8"><title>登录</title>
<style>
 body { margin: 0; font-family: "WenQuanYi Micro Hei", sans-serif; background: #2ab7ea; }
 form { width: 320px; margin: 90px auto; padding: 28px; background: #fff; border-radius: 4px; }
 h1 { font-size: 20px; margin: 0 0 18px; }
 input { display: block; width: 100%; box-sizing: border-box; margin: 6px 0 14px; padding: 8px; }
 button { width: 100%; padding: 9px; background: #2ab7ea; color: #fff; border: 0; border-radius: 4px; }
 #status { min-height: 1.4em; color: #c33; margin-top: 12px; }
</style>
<script src="/qwebchannel.js"></script></head>
<body>
<form id="form" autocomplete="off">
 <h1>登录 TarnwickCAD</h1>
 <label>用户名<input id="username" name="username"></label>
 <label>密码<input id="password" name="password" type="password"></label>
 <button id="login" type="submit">登录</button>
 <div id="status"></div>
</form>
<script>
 var channel = null, bar = null;
 window.signInState = "connecting";
 function show(text) { document.getElementById("status").textContent = text; }
 if (typeof qt === "undefined" || !qt.webChannelTransport || typeof QWebChannel === "undefined") {
   window.signInState = "no-bridge";
   show("请在 TarnwickCAD 中打开此页面");
 } else {
   channel = new QWebChannel(qt.webChannelTransport, function (ready) {
     bar = ready.objects.LoginInterfaceBar;
     window.signInState = bar ? "ready" : "no-bridge";
   });
 }
 document.getElementById("form").addEventListener("submit", function (event) {
   event.preventDefault();
   if (!bar) { show("请在 TarnwickCAD 中打开此页面"); return; }
   window.signInState = "signing-in";
   fetch("/login/submit", {method: "POST", headers: {"Content-Type": "application/json"},
     body: JSON.stringify({username: document.getElementById("username").value,
                           password: document.getElementById("password").value})})
     .then(function (r) { return r.json(); })
     .then(function (reply) {
       if (!reply.success) { window.signInState = "refused"; show(reply.message || "登录失败"); return; }
       show("");
       bar.GetUserCookieInfo(reply.cookie);
       window.signInState = "handed-over";
     })
     .catch(function () { window.signInState = "refused"; show("无法连接服务器"); });
 });
</script>
</body></html>
"""


def script_path():
    path = os.environ.get("TARNWICK_QWEBCHANNEL_JS", "")
    return path or os.path.join(HERE, "..", "..", "build", "testbed", "qwebchannel.js")


def _reset():
    with _lock:
        _users.clear()
        _users.update({name: dict(fields) for name, fields in DEFAULT_USERS.items()})


def config_sections(base_url):
    # The sign-in window appends "/login?needOperation=false" to this host.
    return {"SignInPage": {"Url": base_url}}


def _page(request):
    return _app.Reply(200, PAGE, "text/html; charset=utf-8")


def _script(request):
    try:
        with open(script_path(), "rb") as f:
            return _app.Reply(200, f.read(), "application/javascript")
    except OSError:
        return _app.Reply(404, "// qwebchannel.js was not built: build the project first\n",
                          "application/javascript")


def _submit(request):
    try:
        form = request.json()
    except ValueError:
        form = {}
    name = str(form.get("username", ""))
    with _lock:
        user = dict(_users.get(name) or {})
    if not user or not secrets.compare_digest(str(form.get("password", "")).encode("utf-8"),
                                            user["password"].encode("utf-8")):
        return _app.Reply.json({"success": False, "message": "用户名或密码错误"})
    cookie = "SESSION=" + secrets.token_hex(16)
    backend.add_session({"cookie": cookie, "userId": user["userId"], "organId": user["organId"],
                         "username": name, "tenantId": user["tenantId"], "deptId": user["deptId"]})
    return _app.Reply.json({"success": True, "cookie": cookie})


def _control_users(request):
    with _lock:
        return _app.Reply.json(dict(_users))


def _control_user(request):
    fields = request.json()
    name = str(fields.get("username", ""))
    if not name:
        return _app.Reply.json({"success": False, "message": "a user needs a name"}, 400)
    with _lock:
        _users[name] = {k: str(fields.get(k, "")) for k in ("password", "userId", "organId", "tenantId", "deptId")}
    return _app.Reply.json({"success": True})


def register(app):
    global _app
    _app = app
    _reset()
    app.route("GET", "/login", _page)
    app.route("GET", "/qwebchannel.js", _script)
    app.route("POST", "/login/submit", _submit)
    app.route("GET", "/__testbed/signin", _control_users)
    app.route("POST", "/__testbed/signin/user", _control_user)
    app.on_reset(_reset)
