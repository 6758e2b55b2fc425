#!/usr/bin/python3
"""Real servers on 127.0.0.1 for the alarm-message tests, driven one line at a
time on standard input:

  smtp start|stop     submission with STARTTLS and AUTH (aiosmtpd)
  smtps start|stop    TLS from the first byte, AUTH (aiosmtpd)
  https start|stop    a webhook receiver (http.server in TLS); POST /fail -> 500
  quit

Each command is answered by one line: "ok <port>" or "error <reason>". A
server that is stopped and started again keeps its port. Every message taken
is written to --out as NNNN.json: the envelope and the exact bytes received.
The certificate and key are given (made by the test with openssl); the login
is --user / --password. RCPT to a domain "refused.example" is answered 550.
"""
import argparse
import base64
import json
import os
import socket
import ssl
import sys
import logging
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

# aiosmtpd 1.4 logs a warning about its own use of Session.login_data at
# every login; the tests' output has no room for it.
logging.getLogger("mail.log").addFilter(lambda r: "login_data" not in r.getMessage())


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.count = 0
        os.makedirs(folder, exist_ok=True)

    def put(self, record):
        with self.lock:
            os.makedirs(self.folder, exist_ok=True)
            self.count += 1
            name = os.path.join(self.folder, "%04d.json" % self.count)
            with open(name + ".tmp", "w") as f:
                json.dump(record, f)
            os.rename(name + ".tmp", name)


class Handler:
    def __init__(self, store, kind):
        self.store = store
        self.kind = kind

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().endswith("@refused.example"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.store.put({
            "channel": self.kind,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": base64.b64encode(envelope.original_content).decode(),
            "login": session.auth_data.login.decode() if session.auth_data else None,
        })
        return "250 2.0.0 Message accepted"


class Auth:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == self.user
              and auth_data.password == self.password)
        return AuthResult(success=ok, handled=False)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class MailServer:
    def __init__(self, args, store, implicit_tls):
        self.args = args
        self.store = store
        self.implicit = implicit_tls
        self.port = free_port()
        self.controller = None

    def context(self):
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(self.args.cert, self.args.key)
        return ctx

    def start(self):
        if self.controller:
            return
        kind = "smtps" if self.implicit else "smtp"
        handler = Handler(self.store, kind)
        auth = Auth(self.args.user, self.args.password)
        if self.implicit:
            self.controller = Controller(
                handler, hostname="127.0.0.1", port=self.port, ssl_context=self.context(),
                server_hostname="localhost", authenticator=auth, auth_required=True,
                # The connection is TLS from its first byte; aiosmtpd only
                # counts STARTTLS as TLS, and would then offer no AUTH.
                auth_require_tls=False)
        else:
            self.controller = Controller(
                handler, hostname="127.0.0.1", port=self.port, tls_context=self.context(),
                require_starttls=True, authenticator=auth, auth_required=True,
                auth_require_tls=True)
        try:
            self.controller.start()
        except Exception:
            # The port went to someone else since it was picked: once more,
            # on a new one (a restart keeps its port; that one is ours).
            self.controller = None
            self.port = free_port()
            return self.start()

    def stop(self):
        if self.controller:
            self.controller.stop()
            self.controller = None


class WebhookServer:
    def __init__(self, args, store):
        self.args = args
        self.store = store
        self.port = free_port()
        self.httpd = None
        self.thread = None

    def start(self):
        if self.httpd:
            return
        store = self.store

        class Receive(BaseHTTPRequestHandler):
            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if self.path.startswith("/fail"):
                    self.send_response(500)
                    self.end_headers()
                    self.wfile.write(b"receiver broken on purpose\n")
                    return
                store.put({
                    "channel": "https",
                    "path": self.path,
                    "content_type": self.headers.get("Content-Type"),
                    "data": base64.b64encode(body).decode(),
                })
                self.send_response(204)
                self.end_headers()

            def log_message(self, *a):
                pass

        ThreadingHTTPServer.allow_reuse_address = True
        self.httpd = ThreadingHTTPServer(("127.0.0.1", self.port), Receive)
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(self.args.cert, self.args.key)
        self.httpd.socket = ctx.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None


def main():
    p = argparse.ArgumentParser()
    for name in ("--cert", "--key", "--out", "--user", "--password"):
        p.add_argument(name, required=True)
    args = p.parse_args()
    store = Store(args.out)
    servers = {"smtp": MailServer(args, store, False), "smtps": MailServer(args, store, True),
               "https": WebhookServer(args, store)}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        try:
            server = servers[words[0]]
            getattr(server, words[1])()
            print("ok %d" % server.port, flush=True)
        except Exception as e:  # noqa: BLE001 - the test shows the reason
            print("error %s" % str(e).replace("\n", " "), flush=True)
    for s in servers.values():
        s.stop()
    print("ok 0", flush=True)


if __name__ == "__main__":
    main()
