#!/usr/bin/env python3
"""A hostile HTTP/1.1 server for the transfer engine's tests: it answers
badly on purpose (any status with any headers, huge or trickling bodies,
requests read at a trickle, connections dropped after the body) and records
what it saw, so that a test can tell what reached it.

Started by the test fixtures on free loopback ports:

    hostile_http.py --log FILE

Its first output line, once both ports listen, is "PORT <http> STALL <port>":
the second port never accepts a connection (its queue is kept full), so a
client's connect waits until it gives up.

The log gets one line "METHOD PATH" per request and one line "! WHAT ..." per
event worth checking (how much of a body was sent before the client left, an
Authorization header, the body length of a request and the bytes that came
after it).

Paths (chosen by their first segment; the query selects variants):
  /echo                     200 with the request body
  /status/NNN               status NNN; ?header=Name:%20value (repeatable)
                            adds headers, ?body=TEXT a body. A redirect
                            (301, 302, 303, 307, 308) says "Location: /echo"
                            unless told otherwise. 1xx, 204 and 304 have no
                            body; after a 101 come the body's bytes raw, then
                            the connection closes
  /huge/N or /huge?bytes=N  200 with N bytes; "! huge sent K of N"
  /trickle?bytes=N&every=S  200 announcing N bytes, one byte every S seconds;
                            "! trickle sent K of N"
  /steady?chunk=C&every=S&count=K
                            200 announcing C*K bytes, C bytes every S seconds;
                            "! steady sent K of N"
  /slowread?bytes=N&every=S reads N bytes of the request body as they come
                            (40 by default, chunk framing and all), one byte
                            every S seconds (0.9), then answers 201 without
                            waiting for the rest; "! slowread got K"
  /drop?keep=K              the first K requests of a connection get 200 with
                            their body, later ones are read whole and the
                            connection is reset without a word; "! dropped"
  /attachment?status=NNN&name=F&body=TEXT&bytes=N
                            status NNN (200 by default) with
                            "Content-Disposition: attachment; filename=F";
                            bytes=N: N bytes of body instead of TEXT
  /redirect?to=URL&code=NNN redirect (302 by default) that also carries an
                            attachment disposition
  /auth                     "! auth USER:PASSWORD" with the Basic credentials
                            (control characters as \\xNN), then 200
  /hold/X or /hold?name=X   reads the headers, waits until /_release?name=X
                            (30 s at most), reads the announced body, then
                            looks 0.5 s for anything more on the connection;
                            "! hold body B extra E", then 201
  /_release?name=X          opens the gate X (not logged as a request)
  /stall                    reads the request, then never answers
  /echoheaders?status=NNN   status NNN (401 by default) with an error page that
                            repeats every request header as it arrived, the
                            Authorization header too
Anything else is 404. A path may go on after its first segment (an upload
adds its file name): /status/301/form.txt answers like /status/301.
"""

import argparse
import base64
import http.server
import socket
import struct
import sys
import threading
import time
import urllib.parse

# Small receive buffers (inherited by accepted connections from the
# listening socket) so that a request body read at a trickle really holds the
# client back instead of vanishing into the kernel's buffers.
RECEIVE_BUFFER = 16 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "Hostile/1.0"

    def log_message(self, fmt, *args):  # keep stderr quiet
        pass

    def setup(self):
        super().setup()
        self.served = 0  # requests answered on this connection

    def _write_log(self, line):
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(line + "\n")

    def _event(self, text):
        self._write_log("! " + text)

    def _length(self):
        return int(self.headers.get("Content-Length", "0") or "0")

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = bytearray()
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return bytes(body)
                body += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(self._length())

    def _send(self, data):
        """Sends bytes; False once the client has gone."""
        try:
            self.wfile.write(data)
            self.wfile.flush()
            return True
        except OSError:
            return False

    def _head(self, status, headers, length):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if length is not None:
            self.send_header("Content-Length", str(length))
        self.end_headers()

    def _reply(self, status, body=b"", headers=()):
        self._head(status, headers, len(body))
        self._send(body)

    def _reset(self):
        # A reset instead of an answer: the client sees the connection die.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.close_connection = True
        self.connection.close()

    def _handle(self):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        segments = url.path.split("/")
        path = "/" + segments[1] if len(segments) > 1 else url.path
        if path == "/_release":
            gate = self.server.gate(query.get("name", ""))
            gate.set()
            self._read_body()
            self._reply(200, b"released")
            return
        self._write_log("%s %s" % (self.command, self.path))
        self.served += 1
        handler = getattr(self, "_path_" + path.strip("/").replace("-", "_"), None)
        if handler:
            handler(url, query, segments)
        else:
            self._read_body()
            self._reply(404, b"not here")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _handle

    # -- paths ---------------------------------------------------------------

    def _path_echo(self, url, query, segments):
        self._reply(200, self._read_body(), [("Content-Type", "application/octet-stream")])

    def _path_status(self, url, query, segments):
        self._read_body()
        status = int(segments[2]) if len(segments) > 2 and segments[2].isdigit() else 200
        headers = []
        for name, value in urllib.parse.parse_qsl(url.query):
            if name == "header" and ":" in value:
                key, _, val = value.partition(":")
                headers.append((key.strip(), val.strip()))
        if status in (301, 302, 303, 307, 308) and not any(key.lower() == "location" for key, _ in headers):
            headers.append(("Location", "/echo"))
        if status < 200 or status in (204, 304):
            self._head(status, headers, None)
            if status == 101:
                # Whatever the server switched to, it says a few bytes of it
                # and goes.
                self._send(query.get("body", "switched").encode())
                self.close_connection = True
            return
        self._reply(status, query.get("body", "status %d body" % status).encode(), headers)

    def _path_huge(self, url, query, segments):
        self._read_body()
        given = segments[2] if len(segments) > 2 and segments[2].isdigit() else "0"
        total = int(query.get("bytes", given))
        self._head(200, [("Content-Type", "application/json")], total)
        block = b"x" * 65536
        sent = 0
        while sent < total:
            step = min(len(block), total - sent)
            if not self._send(block[:step]):
                break
            sent += step
        self._event("huge sent %d of %d" % (sent, total))
        self.close_connection = True

    def _path_trickle(self, url, query, segments):
        self._read_body()
        total = int(query.get("bytes", "40"))
        every = float(query.get("every", "0.9"))
        self._head(200, [("Content-Type", "application/json")], total)
        sent = 0
        while sent < total:
            if not self._send(b"x"):
                break
            sent += 1
            time.sleep(every)
        self._event("trickle sent %d of %d" % (sent, total))
        self.close_connection = True

    def _path_steady(self, url, query, segments):
        self._read_body()
        chunk = int(query.get("chunk", "4096"))
        every = float(query.get("every", "0.25"))
        count = int(query.get("count", "240"))
        total = chunk * count
        self._head(200, [("Content-Type", "application/json")], total)
        sent = 0
        while sent < total:
            if not self._send(b"y" * chunk):
                break
            sent += chunk
            time.sleep(every)
        self._event("steady sent %d of %d" % (sent, total))
        self.close_connection = True

    def _path_slowread(self, url, query, segments):
        # Bytes of the body as they come (chunk framing and all).
        wanted = int(query.get("bytes", "40"))
        every = float(query.get("every", "0.9"))
        got = 0
        while got < wanted:
            data = self.rfile.read(1)
            if not data:
                break
            got += 1
            time.sleep(every)
        self._event("slowread got %d" % got)
        # Whatever is left of the body is not waited for.
        self.close_connection = True
        if got == wanted:
            self._reply(201, b"stored slowly")

    def _path_drop(self, url, query, segments):
        body = self._read_body()
        if self.served <= int(query.get("keep", "0")):
            self._reply(200, body)
            return
        self._event("dropped")
        self._reset()

    def _path_attachment(self, url, query, segments):
        self._read_body()
        status = int(query.get("status", "200"))
        name = query.get("name", "reply.bin")
        body = query.get("body", "attachment body %d" % status).encode()
        if "bytes" in query:
            body = b"a" * int(query["bytes"])
        self._reply(status, body, [("Content-Disposition", 'attachment; filename="%s"' % name),
                                   ("Content-Type", "application/octet-stream")])

    def _path_redirect(self, url, query, segments):
        self._read_body()
        self._reply(int(query.get("code", "302")), b"moved",
                    [("Location", query.get("to", "/echo")),
                     ("Content-Disposition", 'attachment; filename="redirect.bin"')])

    def _path_auth(self, url, query, segments):
        self._read_body()
        value = self.headers.get("Authorization", "")
        decoded = ""
        if value.startswith("Basic "):
            raw = base64.b64decode(value[6:])
            decoded = "".join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else "\\x%02x" % b for b in raw)
        self._event("auth " + decoded)
        self._reply(200, b"ok")

    def _path_hold(self, url, query, segments):
        gate = self.server.gate(query.get("name", segments[2] if len(segments) > 2 else ""))
        gate.wait(30)
        body = self.rfile.read(self._length())
        # Anything after the announced body is not part of the request (the
        # reader's buffer may hold the first of it already).
        self.connection.settimeout(0.5)
        extra = 0
        try:
            while True:
                data = self.rfile.read1(65536)
                if not data:
                    break
                extra += len(data)
        except OSError:
            pass
        self.connection.settimeout(None)
        self._event("hold body %d extra %d" % (len(body), extra))
        self.close_connection = True
        self._reply(201, b"held and stored")

    def _path_echoheaders(self, url, query, segments):
        self._read_body()
        lines = ["%s: %s" % (name, value) for name, value in self.headers.items()]
        page = "<html><body><h1>Refused</h1><pre>%s</pre></body></html>" % "\n".join(lines)
        self._reply(int(query.get("status", "401")), page.encode("utf-8", "surrogateescape"),
                    [("Content-Type", "text/html")])

    def _path_stall(self, url, query, segments):
        self._read_body()
        self.close_connection = True
        self.connection.settimeout(0.2)
        while True:
            try:
                if not self.connection.recv(1):
                    return  # the client gave up
            except socket.timeout:
                continue
            except OSError:
                return


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, log_path):
        self.log_path = log_path
        self.log_lock = threading.Lock()
        self.gates = {}
        super().__init__(address, Handler)

    def server_bind(self):
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
        super().server_bind()

    def gate(self, name):
        with self.log_lock:
            return self.gates.setdefault(name, threading.Event())

    def handle_error(self, request, client_address):
        pass  # clients that give up are part of the tests


def closed_door():
    """A listening socket whose accept queue is full: connects to it wait."""
    door = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    door.bind(("127.0.0.1", 0))
    door.listen(0)
    port = door.getsockname()[1]
    fillers = []
    # The kernel queues backlog + 1 connections; later handshakes are dropped.
    for _ in range(2):
        filler = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        filler.setblocking(False)
        try:
            filler.connect(("127.0.0.1", port))
        except BlockingIOError:
            pass
        fillers.append(filler)
    time.sleep(0.05)
    return door, fillers, port


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    open(args.log, "a").close()
    server = Server(("127.0.0.1", 0), args.log)
    door, fillers, stall_port = closed_door()
    sys.stdout.write("PORT %d STALL %d\n" % (server.server_address[1], stall_port))
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    door.close()
    for filler in fillers:
        filler.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
