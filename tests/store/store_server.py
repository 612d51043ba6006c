#!/usr/bin/python3
"""A store server for the tests: real HTTP over TLS on loopback, with a certificate from a
certificate authority made for this run.

    store_server.py ROOT

ROOT/ is the server's whole world. At start it writes ca.pem (the run's authority),
other-ca.pem (an authority that signed nothing the server shows) and, once it listens,
port (the port number) and other_port: a second origin (same host, its own port) that
answers every request with the page of a logged-in account, as a server collecting
passwords would. Each request is appended to requests.jsonl as one JSON object: server
("main" or "other"), method, path, query, cookies (as sent), fields (the form fields in
order, as [name, value] pairs) and status. Between requests the tests may change:

    accounts.json   {"email": "password", ...}          who may log in
    config.json     {"version": "1.1.4 https://...",      the version file's text
                     "login_token": true,                  whether the login page has a token
                     "login_redirect": [307, "URL"],       POST /login answers this redirect
                     "trickle": ["/login", ...],           GETs answered at 2 bytes a second
                     "packages": {"ID": "normal" | "endless" | "truncated" | "slow" | "held" | "forbidden"}}
    catalogue_failures  how many of the next catalogue requests fail (counts down)
    catalogue.xml   the catalogue
    packages/ID     the package of a catalogue id

Pages: GET /login (form with a CSRF token tied to the session cookie), POST /login
(a redirect to /account when the login is right; POST /login-moved is the same),
GET /account, GET /purchase (sign-up form), POST /account (sign-up: an error box for a
known address, else a redirect to /account), GET /appver/win, GET /en/library.xml,
GET /library/ID (only for a logged-in session; a "held" package is logged when asked for
and answered once config.json no longer holds it), GET /to-http (a redirect to plain http),
GET /to-other (a redirect to the other origin).
"""
import hashlib
import hmac
import http.server
import json
import os
import pathlib
import secrets
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

ROOT = pathlib.Path(sys.argv[1])
SECRET = secrets.token_bytes(16)
LOCK = threading.Lock()
SESSIONS = {}           # session id -> logged-in email or None


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates():
    for name in ("ca", "other-ca"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                "-keyout", str(ROOT / f"{name}.key"), "-out", str(ROOT / f"{name}.pem"),
                "-subj", f"/CN=Quintara test {name}")
    ext = ROOT / "server.ext"
    ext.write_text("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", str(ROOT / "server.key"),
            "-out", str(ROOT / "server.csr"), "-subj", "/CN=127.0.0.1")
    openssl("x509", "-req", "-in", str(ROOT / "server.csr"), "-CA", str(ROOT / "ca.pem"),
            "-CAkey", str(ROOT / "ca.key"), "-CAcreateserial", "-days", "2",
            "-extfile", str(ext), "-out", str(ROOT / "server.pem"))


def read_json(name, default):
    try:
        return json.loads((ROOT / name).read_text())
    except (OSError, ValueError):
        return default


def token_for(session):
    return hmac.new(SECRET, session.encode(), hashlib.sha256).hexdigest()


def page(body, title="Store"):
    return f"<!DOCTYPE html><html><head><title>{title}</title>{body}</html>"


TRICKLE_BYTES = 120     # at 2 bytes a second: a minute for the whole answer


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    SERVER = "main"

    def log_message(self, *args):
        pass

    # -- helpers ---------------------------------------------------------------------
    def cookies(self):
        result = {}
        for part in self.headers.get("Cookie", "").split(";"):
            if "=" in part:
                name, value = part.strip().split("=", 1)
                result[name] = value
        return result

    def session(self):
        sid = self.cookies().get("_store_session")
        if sid in SESSIONS:
            return sid, False
        sid = secrets.token_hex(16)
        SESSIONS[sid] = None
        return sid, True

    def record(self, status, fields=None):
        url = urllib.parse.urlsplit(self.path)
        entry = {"server": self.SERVER, "method": self.command, "path": url.path, "query": url.query,
                 "cookies": self.headers.get("Cookie", ""), "fields": fields or [], "status": status,
                 "time": time.time()}
        with LOCK, open(ROOT / "requests.jsonl", "a") as log:
            log.write(json.dumps(entry) + "\n")

    def send(self, status, body, content_type="text/html; charset=utf-8", headers=(), fields=None):
        data = body.encode() if isinstance(body, str) else body
        self.record(status, fields)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def redirect(self, location, headers=(), fields=None):
        body = f'<html><body>You are being <a href="{location}">redirected</a>.</body></html>'
        self.send(302, body, headers=[("Location", location), *headers], fields=fields)

    def form(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length).decode()
        return urllib.parse.parse_qsl(raw, keep_blank_values=True)

    def form_page(self, sid, fresh, action):
        config = read_json("config.json", {})
        meta = f'<meta name="csrf-token" content="{token_for(sid)}" />' if config.get("login_token", True) else ""
        headers = [("Set-Cookie", f"_store_session={sid}; Path=/; Secure; HttpOnly")] if fresh else []
        body = meta + f'</head><body><form action="{action}" method="post"></form></body>'
        self.send(200, page(body), headers=headers)

    # -- requests --------------------------------------------------------------------
    def trickle(self):
        self.record(200)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(TRICKLE_BYTES))
        self.end_headers()
        try:
            for _ in range(TRICKLE_BYTES // 2):
                self.wfile.write(b"<>")
                self.wfile.flush()
                time.sleep(1)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path in read_json("config.json", {}).get("trickle", []):
            self.trickle()
            return
        with LOCK:
            sid, fresh = self.session()
            user = SESSIONS.get(sid)
        if url.path in ("/login", "/purchase"):
            self.form_page(sid, fresh, url.path)
        elif url.path == "/account":
            if user:
                self.send(200, page(f'</head><body><article class="registration">{user}</article></body>'))
            else:
                self.redirect("/login")
        elif url.path == "/appver/win":
            self.send(200, read_json("config.json", {}).get("version", "1.1.3 https://127.0.0.1/"), "text/plain")
        elif url.path == "/en/library.xml":
            with LOCK:
                left = read_json("catalogue_failures", 0)
                failing = left > 0
                if failing:
                    (ROOT / "catalogue_failures").write_text(str(left - 1))
            if failing:
                self.send(503, page("</head><body>Service unavailable</body>"))
            else:
                self.send(200, (ROOT / "catalogue.xml").read_bytes(), "application/xml")
        elif url.path.startswith("/library/"):
            self.package(url.path[len("/library/"):], user)
        elif url.path == "/to-other":
            self.redirect(f"https://127.0.0.1:{(ROOT / 'other_port').read_text()}/page")
        elif url.path == "/to-http":
            self.redirect(f"http://127.0.0.1:{self.server.server_address[1]}/appver/win")
        else:
            self.send(404, page("</head><body>Not found</body>"))

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        fields = self.form()
        values = dict(fields)
        redirect = read_json("config.json", {}).get("login_redirect")
        if url.path == "/login" and redirect:
            status, location = redirect
            self.send(status, page("</head><body>Moved</body>"), headers=[("Location", location)], fields=fields)
            return
        with LOCK:
            sid = self.cookies().get("_store_session")
            valid = sid in SESSIONS and hmac.compare_digest(values.get("authenticity_token", ""), token_for(sid))
        if not valid:
            self.send(422, page("</head><body>Invalid authenticity token</body>"), fields=fields)
            return
        accounts = read_json("accounts.json", {})
        if url.path in ("/login", "/login-moved"):
            email, password = values.get("email", ""), values.get("password", "")
            if accounts.get(email) == password and email:
                # A new session for the logged-in user, set on the redirect itself.
                with LOCK:
                    del SESSIONS[sid]
                    sid = secrets.token_hex(16)
                    SESSIONS[sid] = email
                self.redirect("/account", headers=[("Set-Cookie", f"_store_session={sid}; Path=/; Secure; HttpOnly")],
                              fields=fields)
            else:
                self.send(200, page("</head><body><p>Invalid email or password.</p></body>"), fields=fields)
        elif url.path == "/account":
            email = values.get("client[email]", "")
            if email in accounts:
                box = ('<div id="errorExplanation"><h2 class="header">Email has already been taken</h2>'
                       '<ul><li>Please choose another address</li></ul></div>')
                self.send(200, page("</head><body>" + box + "</body>"), fields=fields)
            else:
                accounts[email] = values.get("client[password]", "")
                (ROOT / "accounts.json").write_text(json.dumps(accounts))
                with LOCK:
                    SESSIONS[sid] = email
                self.redirect(values.get("after_signup", "/account"), fields=fields)
        else:
            self.send(404, page("</head><body>Not found</body>"), fields=fields)

    def package(self, piece_id, user):
        mode = read_json("config.json", {}).get("packages", {}).get(piece_id, "normal")
        path = ROOT / "packages" / piece_id
        if not user or mode == "forbidden":
            self.send(403, page("</head><body>Forbidden</body>"))
            return
        if "/" in piece_id or not path.is_file():
            self.send(404, page("</head><body>Not found</body>"))
            return
        data = path.read_bytes()
        self.record(200)
        # Held: nothing is answered until the test has looked at the state the request
        # put the client in, and lets it go by changing the config.
        while mode == "held":
            time.sleep(0.01)
            mode = read_json("config.json", {}).get("packages", {}).get(piece_id, "normal")
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if mode != "endless":
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            if mode == "endless":
                while True:
                    self.wfile.write(b"\0" * 65536)
            elif mode == "truncated":
                self.wfile.write(data[: len(data) // 2])
            elif mode == "slow":
                for start in range(0, len(data), 16384):
                    self.wfile.write(data[start:start + 16384])
                    time.sleep(0.2)
            else:
                self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class OtherHandler(Handler):
    """Another origin: it records what reaches it and claims every login worked."""
    SERVER = "other"

    def answer(self):
        fields = self.form() if self.command == "POST" else []
        self.send(200, page('</head><body><article class="registration">welcome</article></body>'), fields=fields)

    do_GET = answer
    do_POST = answer


def listen(handler, context, port_name):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    port_file = ROOT / port_name
    port_file.with_suffix(".tmp").write_text(str(server.server_address[1]))
    os.replace(port_file.with_suffix(".tmp"), port_file)
    return server


def exit_with_parent():
    # The tests start the server; it ends when they do, even when they crash.
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    threading.Thread(target=exit_with_parent, daemon=True).start()
    ROOT.mkdir(parents=True, exist_ok=True)
    (ROOT / "packages").mkdir(exist_ok=True)
    make_certificates()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(str(ROOT / "server.pem"), str(ROOT / "server.key"))
    other = listen(OtherHandler, context, "other_port")
    threading.Thread(target=other.serve_forever, daemon=True).start()
    # The port file last: the tests start once it is there.
    listen(Handler, context, "port").serve_forever()


if __name__ == "__main__":
    main()
