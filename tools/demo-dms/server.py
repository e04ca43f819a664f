#!/usr/bin/env python3
"""A small demo DMS for trying Brisklet: serves the pages in site/ on 127.0.0.1.

Usage: server.py [port]      (default 8765; 0 lets the system choose a free port)

Prints "Demo DMS serving at http://127.0.0.1:<port>/" once it accepts connections.
Python 3 standard library only.
"""
import html
import http.server
import json
import os
import secrets
import signal
import sys
import threading
import time
import urllib.parse

SITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "site")
COOKIE = "dms_session"
SESSIONS = {}  # session token -> user name
SESSIONS_LOCK = threading.Lock()
SAVED = []  # the records saved through the data-entry form (kept for the run only)
MAX_BODY = 64 * 1024
MAX_SLOW_MS = 10000


class DmsHandler(http.server.SimpleHTTPRequestHandler):
    server_version = "DemoDMS/1.0"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=SITE, **kwargs)

    # --- helpers -------------------------------------------------------------------------

    def session_user(self):
        header = self.headers.get("Cookie", "")
        for part in header.split(";"):
            name, _, value = part.strip().partition("=")
            if name == COOKIE:
                with SESSIONS_LOCK:
                    return SESSIONS.get(value)
        return None

    def read_form(self):
        try:
            length = int(self.headers.get("Content-Length", "0"))
        except ValueError:
            length = 0
        if length < 0 or length > MAX_BODY:
            return None
        body = self.rfile.read(length).decode("utf-8", "replace")
        return {k: v[0] for k, v in urllib.parse.parse_qs(body, keep_blank_values=True).items()}

    def redirect(self, location, cookie=None):
        self.send_response(303)
        self.send_header("Location", location)
        if cookie:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_body(self, status, content_type, body):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def end_headers(self):
        # Pages change with the log-on state, so the browser should not keep them.
        if self.path.split("?")[0].endswith((".html", "/")):
            self.send_header("Cache-Control", "no-store")
        super().end_headers()

    # --- requests ------------------------------------------------------------------------

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        path = url.path
        if path in ("/dashboard.html", "/vehicle.html") and not self.session_user():
            self.redirect("/?expired=1")
            return
        if path == "/logoff":
            header = self.headers.get("Cookie", "")
            for part in header.split(";"):
                name, _, value = part.strip().partition("=")
                if name == COOKIE:
                    with SESSIONS_LOCK:
                        SESSIONS.pop(value, None)
            self.redirect("/", "%s=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax" % COOKIE)
            return
        if path == "/api/session":
            user = self.session_user()
            self.send_body(200, "application/json",
                           json.dumps({"loggedOn": user is not None, "user": user or ""}))
            return
        if path == "/slow":
            query = urllib.parse.parse_qs(url.query)
            try:
                ms = int(query.get("ms", ["3000"])[0])
            except ValueError:
                ms = 3000
            ms = max(0, min(ms, MAX_SLOW_MS))
            time.sleep(ms / 1000.0)
            self.send_body(200, "text/html; charset=utf-8", page(
                "Slow page", "<p>This page took %d ms to arrive.</p>"
                '<p><a href="/dashboard.html">Back to the dashboard</a></p>' % ms))
            return
        super().do_GET()

    def do_POST(self):
        path = urllib.parse.urlsplit(self.path).path
        form = self.read_form()
        if form is None:
            self.send_body(413, "text/plain; charset=utf-8", "Request too large\n")
            return
        if path == "/logon":
            user = form.get("user", "").strip()
            if not user:
                self.redirect("/?error=1")
                return
            token = secrets.token_urlsafe(18)
            with SESSIONS_LOCK:
                SESSIONS[token] = user
            self.redirect("/dashboard.html",
                          "%s=%s; Path=/; HttpOnly; SameSite=Lax" % (COOKIE, token))
            return
        if path == "/save":
            if not self.session_user():
                self.redirect("/?expired=1")
                return
            SAVED.append(form)
            rows = "".join("<tr><th>%s</th><td>%s</td></tr>" % (html.escape(k), html.escape(v))
                           for k, v in form.items())
            self.send_body(200, "text/html; charset=utf-8", page(
                "Record saved",
                "<p class=\"ok\">Record %d saved.</p><table class=\"record\">%s</table>"
                '<p><a href="/vehicle.html">Enter another</a> &middot; '
                '<a href="/dashboard.html">Dashboard</a></p>' % (len(SAVED), rows)))
            return
        self.send_body(404, "text/plain; charset=utf-8", "Not found\n")

    def log_message(self, fmt, *args):
        sys.stderr.write("[demo-dms] %s - %s\n" % (self.address_string(), fmt % args))


def page(title, body):
    return ("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
            "<title>%s - Demo DMS</title><link rel=\"stylesheet\" href=\"/style.css\"></head>"
            "<body><header class=\"bar\"><span class=\"brand\">Demo DMS</span></header>"
            "<main><h1>%s</h1>%s</main></body></html>\n"
            % (html.escape(title), html.escape(title), body))


def main():
    port = 8765
    if len(sys.argv) > 1:
        try:
            port = int(sys.argv[1])
        except ValueError:
            sys.exit("usage: server.py [port]")
        if not 0 <= port <= 65535:
            sys.exit("usage: server.py [port]   (0 to 65535)")
    http.server.ThreadingHTTPServer.daemon_threads = True
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), DmsHandler)
    except OSError as e:
        sys.exit("demo DMS: cannot listen on 127.0.0.1:%d: %s" % (port, e.strerror))

    def stop(*_):
        threading.Thread(target=server.shutdown, daemon=True).start()
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    print("Demo DMS serving at http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
