#!/usr/bin/env python3
"""The mailing-list service's API 3.0, standing in for the service in the
mailing-list reader's tests (its lists, fields and groups) and in the form
application's (the subscription of a member).

Started by the test fixtures on a free loopback port:

    mailchimp_standin.py --log FILE --data FILE --api-key-file FILE
                         [--stall TEXT] [--hold FILE] [--cert PEM --key PEM]

It prints "PORT <number>" on its first output line once it listens, and
appends one line per request to the log file:

    GET <path> host=<Host header> user=<basic user name> auth=<ok|bad|none>

and for a request that writes, its JSON body after " body=" on the same
line (compact, keys in name order). The key itself is never written anywhere: the tests look for it in the log.

The account (--data, JSON) is
    {"lists": [{"id", "name", "merge_fields": [...],
                "categories": [{"id", "title", "type",
                                "interests": [{"id", "name"}]}]}]}
and is answered as the service does:
  /3.0/lists                                    {"lists": [{"id", "name"}]}
  /3.0/lists/<id>/merge-fields                  {"merge_fields": [...]}
  /3.0/lists/<id>/interest-categories           {"categories": [{"id", "title", "type"}]}
  /3.0/lists/<id>/interest-categories/<id>/interests
                                                {"interests": [{"id", "name"}]}
Collections page with ?count (default 10) and ?offset, and carry
"total_items". Ids in paths are percent-decoded before they are looked up.

Members, kept in memory while the stand-in runs:
  PUT   /3.0/lists/<id>/members/<hash>   add or update ("status_if_new" for
                                         a new member, "status" replaces)
  POST  /3.0/lists/<id>/members          add; 400 "Member Exists" if known
  PATCH /3.0/lists/<id>/members/<hash>   update a known member, else 404
  GET   /3.0/lists/<id>/members/<hash>   the member, else 404
<hash> is the MD5 of the lower-case address, as the service has it; another
one gets 400. A member's status tells where the person stands, as at the
service: "pending" has been sent the service's confirmation mail and joins
once the person answers it, "subscribed" receives the list's mail,
"unsubscribed" left it. A member who becomes "pending" (new, or asked to
join again) is sent the confirmation: the log gets the line

    CONFIRMATION list=<id> member=<hash>

An unsubscribed member cannot be made "subscribed" again without the
person's confirmation: 400 "Member In Compliance State", as the service
answers (making it "pending" asks the person). "email_address" must be an address, a status one of
"subscribed", "unsubscribed", "cleaned", "pending", "transactional", and
every key of "merge_fields" a tag of the list's merge fields: otherwise 400
"Invalid Resource" with the offending part in "detail". Answers are the
member: {"id", "email_address", "status", "merge_fields", "interests",
"list_id"}.

Requests are checked for HTTP basic authentication whose password is the key
read from --api-key-file; any other (or none) gets 401 with the service's
error document. An unknown list or category gets 404 with an error document.
A list of the account may carry "fails": [status, title, detail]: every
write of its members is answered with that error document, as the service
answers one it refuses (400) or one it cannot serve (500).
A request whose path contains the --stall text is read and never answered.
A request that arrives while the --hold file exists is logged and answered
once the file is gone (at most a minute later), for a client that must be
kept waiting until the test has done something meanwhile.
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import re
import ssl
import sys
import threading
import time
import urllib.parse

DEFAULT_PAGE = 10
STATUSES = ("subscribed", "unsubscribed", "cleaned", "pending", "transactional")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ListStandIn/1.0"

    def log_message(self, fmt, *args):  # keep stderr quiet
        pass

    def _credentials(self):
        header = self.headers.get("Authorization", "")
        if not header.startswith("Basic "):
            return "", None
        try:
            decoded = base64.b64decode(header[6:].strip()).decode("utf-8")
        except (ValueError, UnicodeDecodeError):
            return "", None
        user, _, password = decoded.partition(":")
        return user, password

    def _record(self, user, auth, body=None):
        line = "%s %s host=%s user=%s auth=%s" % (
            self.command, self.path, self.headers.get("Host", ""), user, auth)
        if body is not None:
            line += " body=" + json.dumps(body, sort_keys=True, separators=(",", ":"),
                                         ensure_ascii=False)
        line += "\n"
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(line)

    def _reply(self, status, document):
        body = json.dumps(document).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _error(self, status, title, detail):
        self._reply(status, {"type": "about:blank", "title": title, "status": status,
                             "detail": detail, "instance": ""})

    def _page(self, name, items, query):
        count = int(query.get("count", [DEFAULT_PAGE])[0])
        offset = int(query.get("offset", ["0"])[0])
        self._reply(200, {name: items[offset:offset + count], "total_items": len(items)})

    def _read_body(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        raw = self.rfile.read(length) if length > 0 else b""
        try:
            return json.loads(raw.decode("utf-8")) if raw else {}
        except (ValueError, UnicodeDecodeError):
            return raw.decode("utf-8", "replace")

    def _begin(self, body=None):
        """Records the request; the path's segments when it may go on,
        None when it was answered (stalled, refused)."""
        user, password = self._credentials()
        auth = "none" if password is None else (
            "ok" if password == self.server.api_key else "bad")
        self._record(user, auth, body)
        if self.server.hold and os.path.exists(self.server.hold):
            waited = 0
            while os.path.exists(self.server.hold) and waited < 300 and not self.server.stopping:
                time.sleep(0.2)
                waited += 1
        if self.server.stall and self.server.stall in self.path:
            while not self.server.stopping:
                time.sleep(0.2)
            return None
        if auth != "ok":
            self._error(401, "API Key Invalid", "Your API key may be invalid.")
            return None
        return [urllib.parse.unquote(s) for s in urllib.parse.urlsplit(self.path).path.split("/")[1:]]

    def _write(self):
        body = self._read_body()
        segments = self._begin(body)
        if segments is None:
            return
        if segments[:2] != ["3.0", "lists"] or len(segments) < 4 or segments[3] != "members":
            self._error(404, "Resource Not Found", "Unknown path.")
            return
        found = [l for l in self.server.data.get("lists", []) if l["id"] == segments[2]]
        if not found:
            self._error(404, "Resource Not Found", "The requested list was not found.")
            return
        the_list = found[0]
        if "fails" in the_list:
            self._error(*the_list["fails"])
            return
        if not isinstance(body, dict):
            self._error(400, "Invalid Resource", "The body is no JSON object.")
            return
        members = self.server.members.setdefault(the_list["id"], {})
        if self.command == "POST" and len(segments) == 4:
            address = body.get("email_address", "")
            key = hashlib.md5(str(address).lower().encode("utf-8")).hexdigest()
            if key in members:
                self._error(400, "Member Exists", "%s is already a list member." % address)
                return
        elif len(segments) == 5 and self.command in ("PUT", "PATCH"):
            key = segments[4]
            if self.command == "PATCH" and key not in members:
                self._error(404, "Resource Not Found", "The requested member was not found.")
                return
            address = body.get("email_address", members.get(key, {}).get("email_address", ""))
            if hashlib.md5(str(address).lower().encode("utf-8")).hexdigest() != key:
                self._error(400, "Invalid Resource", "The member hash does not match the address.")
                return
        else:
            self._error(405, "Method Not Allowed", "Not for this resource.")
            return
        problem = self._member_problem(the_list, body)
        if problem:
            self._error(400, "Invalid Resource", problem)
            return
        member = members.get(key, {"id": key, "email_address": address, "status": "",
                                   "merge_fields": {}, "interests": {}, "list_id": the_list["id"]})
        before = member["status"]
        if before == "unsubscribed" and body.get("status") == "subscribed":
            self._error(400, "Member In Compliance State",
                        "%s is in a compliance state: they must confirm to join again." % address)
            return
        if not before:
            member["status"] = body.get("status") or body.get("status_if_new") or "subscribed"
        elif body.get("status"):
            member["status"] = body["status"]
        member["merge_fields"].update(body.get("merge_fields", {}))
        member["interests"].update(body.get("interests", {}))
        members[key] = member
        if member["status"] == "pending" and before != "pending":
            with self.server.log_lock:
                with open(self.server.log_path, "a", encoding="utf-8") as log:
                    log.write("CONFIRMATION list=%s member=%s\n" % (the_list["id"], key))
        self._reply(200, member)

    def _member_problem(self, the_list, body):
        address = body.get("email_address")
        if address is not None and (not isinstance(address, str) or
                                    not re.match(r"^[^@\s]+@[^@\s]+\.[^@\s]+$", address)):
            return "Please provide a valid email address."
        for key in ("status", "status_if_new"):
            if key in body and body[key] not in STATUSES:
                return "Invalid %s: %s" % (key, body[key])
        tags = {f.get("tag") for f in the_list.get("merge_fields", [])}
        fields = body.get("merge_fields", {})
        if not isinstance(fields, dict):
            return "merge_fields must be an object"
        for tag in fields:
            if tag not in tags:
                return "Your merge fields were invalid: %s is unknown" % tag
        interests = body.get("interests", {})
        known = {i["id"] for c in the_list.get("categories", []) for i in c.get("interests", [])}
        if not isinstance(interests, dict) or any(i not in known or not isinstance(v, bool)
                                                  for i, v in interests.items()):
            return "Invalid interest ids"
        return ""

    do_PUT = _write
    do_POST = _write
    do_PATCH = _write

    def do_GET(self):
        segments = self._begin()
        if segments is None:
            return
        parsed = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parsed.query)
        lists = self.server.data.get("lists", [])
        if segments[:2] != ["3.0", "lists"]:
            self._error(404, "Resource Not Found", "Unknown path.")
            return
        if len(segments) == 2:
            self._page("lists", [{"id": l["id"], "name": l["name"]} for l in lists], query)
            return
        found = [l for l in lists if l["id"] == segments[2]]
        if not found:
            self._error(404, "Resource Not Found", "The requested list was not found.")
            return
        the_list = found[0]
        rest = segments[3:]
        if len(rest) == 2 and rest[0] == "members":
            member = self.server.members.get(the_list["id"], {}).get(rest[1])
            if member is None:
                self._error(404, "Resource Not Found", "The requested member was not found.")
            else:
                self._reply(200, member)
            return
        categories = the_list.get("categories", [])
        if rest == ["merge-fields"]:
            self._page("merge_fields", the_list.get("merge_fields", []), query)
        elif rest == ["interest-categories"]:
            self._page("categories", [{"id": c["id"], "title": c["title"], "type": c["type"]}
                                      for c in categories], query)
        elif len(rest) == 3 and rest[0] == "interest-categories" and rest[2] == "interests":
            category = [c for c in categories if c["id"] == rest[1]]
            if not category:
                self._error(404, "Resource Not Found", "The requested category was not found.")
                return
            self._page("interests", category[0].get("interests", []), query)
        else:
            self._error(404, "Resource Not Found", "Unknown path.")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, args, tls_context):
        super().__init__(address, Handler)
        self.log_path = args.log
        self.log_lock = threading.Lock()
        with open(args.data, encoding="utf-8") as data:
            self.data = json.load(data)
        with open(args.api_key_file, encoding="utf-8") as key:
            self.api_key = key.read().strip()
        self.stall = args.stall
        self.hold = args.hold
        self.stopping = False
        self.members = {}
        self.tls_context = tls_context

    def get_request(self):
        sock, address = self.socket.accept()
        if self.tls_context:
            # The handshake happens in the connection's own thread, so a
            # client that refuses the certificate holds up nobody.
            sock = self.tls_context.wrap_socket(sock, server_side=True,
                                                do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass  # clients that give up are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--api-key-file", required=True)
    parser.add_argument("--stall")
    parser.add_argument("--hold")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    server = Server(("127.0.0.1", 0), args, context)
    open(args.log, "a").close()
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    server.stopping = True
    return 0


if __name__ == "__main__":
    sys.exit(main())
