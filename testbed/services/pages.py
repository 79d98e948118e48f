"""The web pages the title bar opens: customer service and the launcher's download page.

  GET /help       the customer-service page (the program appends its query)
  GET /download   the launcher's download page
"""

_app = None

PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>%s</title></head>
<body><h1>%s</h1><p>TarnwickCAD local platform</p></body></html>"""


def config_sections(base_url):
    return {"Help": {"Url": base_url + "/help"}, "AppLoad": {"Url": base_url + "/download"}}


def _page(title):
    def handler(request):
        return _app.Reply(200, (PAGE % (title, title)).encode("utf-8"), "text/html; charset=utf-8")
    return handler


def register(app):
    global _app
    _app = app
    app.route("GET", "/help", _page("客服"))
    app.route("GET", "/download", _page("登陆器下载"))
