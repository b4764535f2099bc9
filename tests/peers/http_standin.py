#!/usr/bin/env python3
"""A small HTTP/1.1 server (optionally over TLS) standing in for web servers
in the transfer engine's tests, for replies nginx cannot give.

Started by the test fixtures on a free loopback port:

    http_standin.py --log FILE [--cert PEM --key PEM]

It prints "PORT <number>" on its first output line once it listens, and
appends one line "METHOD PATH" per request to the log file.

Paths (chosen by their first segment; the query selects variants):
  /echo                 replies 200 with the request body, byte for byte
  /attachment           replies 200 with the request body as an attachment:
                        ?name=a.zip         file name in the header value
                        ?header=NAME        header name (default Content-Disposition)
                        ?value=TEXT         whole header value instead
  /redirect?to=URL      replies with a redirect to URL (?code=307 by default)
  /status/NNN           replies with that status, a session cookie and a short body
  /stall                reads the request, then never answers
  /slow                 reads the request body slowly (1 KiB per 50 ms), then 201
  /flaky                the first request for a path: reads it, then resets the
                        connection; later ones: replies 200 with the request body
Anything else is 404.
"""

import argparse
import http.server
import socket
import struct
import ssl
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "StandIn/1.0"

    def log_message(self, fmt, *args):  # keep stderr quiet
        pass

    def _record(self):
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write("%s %s\n" % (self.command, self.path))

    def _read_body(self, slow=False):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = bytearray()
            while True:
                size_line = self.rfile.readline()
                size = int(size_line.split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    # trailers up to the empty line
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(body)
                body += self._read_exact(size, slow)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self._read_exact(length, slow)

    def _read_exact(self, length, slow):
        data = bytearray()
        while len(data) < length:
            step = min(1024 if slow else 65536, length - len(data))
            chunk = self.rfile.read(step)
            if not chunk:
                break
            data += chunk
            if slow:
                time.sleep(0.05)
        return bytes(data)

    def _reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _handle(self):
        self._record()
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        # The first segment chooses the reply: uploads add a file name.
        segments = url.path.split("/")
        path = "/" + segments[1] if len(segments) > 1 else url.path
        if path == "/status" and len(segments) > 2:
            path = "/status/" + segments[2]
        if path == "/slow":
            self._read_body(slow=True)
            self._reply(201, b"stored slowly")
            return
        body = self._read_body()
        if path == "/flaky":
            with self.server.log_lock:
                first = url.path not in self.server.seen
                self.server.seen.add(url.path)
            if first:
                # A reset instead of an answer: the client sees a receive failure.
                self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                self.close_connection = True
                self.connection.close()
                return
            self._reply(200, body)
        elif path == "/echo":
            self._reply(200, body, [("Content-Type", "application/octet-stream")])
        elif path == "/attachment":
            header = query.get("header", "Content-Disposition")
            value = query.get("value", 'attachment; filename="%s"' % query.get("name", "reply.bin"))
            self._reply(200, body, [(header, value), ("Content-Type", "application/octet-stream")])
        elif path == "/redirect":
            self._reply(int(query.get("code", "307")), b"", [("Location", query.get("to", "/echo"))])
        elif path.startswith("/status/"):
            status = int(path[len("/status/"):])
            self._reply(status, ("status %d body" % status).encode(),
                        [("Set-Cookie", "session=standin-session-secret; HttpOnly")])
        elif path == "/stall":
            # Holds the connection without a byte of answer until the client
            # gives up (or the server is stopped).
            self.close_connection = True
            while True:
                time.sleep(1)
        else:
            self._reply(404, b"not here")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _handle


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, log_path, tls_context):
        super().__init__(address, Handler)
        self.log_path = log_path
        self.log_lock = threading.Lock()
        self.seen = set()
        self.tls_context = tls_context

    def get_request(self):
        sock, address = self.socket.accept()
        if self.tls_context:
            # The handshake happens in the connection's own thread, so a
            # client that refuses the certificate holds up nobody.
            sock = self.tls_context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass  # clients that give up are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    server = Server(("127.0.0.1", 0), args.log, context)
    open(args.log, "a").close()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
