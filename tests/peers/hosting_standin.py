#!/usr/bin/env python3
"""A stand-in of the Zentra hosting service for the hosting client's tests.

The service itself cannot be reached from the test machines, so this server
answers its protocol as the client's documentation describes it: JSON
requests posted as the form field "message" with basic authentication, JSON
replies under "response" whose id is the request's id plus 100 (100100 and
100101 for the two requests of the sign-in), file uploads
by PUT at the address a manifest reply hands out (answered with id 300200),
file downloads as attachments, and the published-form check file uid.php.
Everything it does is pinned in tests/peers/README.md.

Started by the test fixtures on a free loopback port:

    hosting_standin.py --log FILE --store DIR --user NAME --password TEXT
                       [--config FILE] [--cert PEM --key PEM]

Its first output line, once it listens, is "PORT <number>". Every request
adds one JSON line to the log: method, path, the user of its basic
credentials, the decoded request and what the stand-in answered. Passwords
never reach the log. The configuration file (JSON, optional) is read again
for every request, so a test changes the behaviour between two requests by
replacing it.
"""

import argparse
import base64
import hashlib
import http.server
import json
import os
import re
import secrets
import shutil
import socket
import ssl
import struct
import sys
import threading
import time
import urllib.parse

# Request id -> action path below the API address. The connect request (100)
# goes to index.json before the client knows the others.
ACTIONS = {
    100: "index.json",
    100000: "user/info.json",
    200000: "transaction/manifest.json",
    210000: "files/download.json",
    300000: "transaction/upload.json",
    400000: "transaction/close.json",
    500000: "user/create.json",
    600000: "files/list.json",
    700000: "files/get.json",
    800000: "files/delete.json",
    810000: "files/move.json",
    820000: "files/mkdir.json",
}

# Request id -> reply id: the id plus 100, except for the two requests of the
# sign-in, whose replies share the 100100 family.
REPLIES = dict((i, i + 100) for i in ACTIONS)
REPLIES[100] = 100100
REPLIES[100000] = 100101
UPLOAD_REPLY = 300200

API_PREFIX = "/api/zentra/"
ACCOUNT_PREFIX = "/api/account/"
UPLOAD_PREFIX = "/upload/"
FORMS_PREFIX = "/forms/"


def safe_parts(path):
    """The components of a remote path, or None when it leaves its root."""
    parts = [p for p in path.replace("\\", "/").split("/") if p not in ("", ".")]
    if any(p == ".." for p in parts):
        return None
    return parts


def md5_of(path):
    digest = hashlib.md5()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(65536), b""):
            digest.update(block)
    return digest.hexdigest()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ZentraStandIn/1.0"

    def log_message(self, fmt, *args):  # keep stderr quiet
        pass

    # -- plumbing -----------------------------------------------------------

    def _config(self):
        path = self.server.config_path
        if not path or not os.path.exists(path):
            return {}
        try:
            with open(path, encoding="utf-8") as f:
                value = json.load(f)
            return value if isinstance(value, dict) else {}
        except (OSError, ValueError):
            return {}

    def _record(self, entry):
        line = json.dumps(entry, sort_keys=True, ensure_ascii=False)
        with self.server.lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(line + "\n")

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
        length = int(self.headers.get("Content-Length", "0") or "0")
        data = bytearray()
        while len(data) < length:
            chunk = self.rfile.read(min(65536, length - len(data)))
            if not chunk:
                break
            data += chunk
        return bytes(data)

    def _send(self, status, body, content_type="application/json", headers=()):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _drop(self):
        # A reset instead of an answer: the client sees a failed receive.
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.close_connection = True
        self.connection.close()

    def _base(self):
        scheme = "https" if self.server.tls else "http"
        return "%s://127.0.0.1:%d" % (scheme, self.server.server_address[1])

    def _credentials(self):
        """(user, password) of the Basic header, or (None, None)."""
        header = self.headers.get("Authorization", "")
        if not header.lower().startswith("basic "):
            return None, None
        try:
            decoded = base64.b64decode(header[6:].strip()).decode("utf-8")
        except (ValueError, UnicodeDecodeError):
            return None, None
        user, _, password = decoded.partition(":")
        return user, password

    def _valid(self, config, user, password):
        if (user == config.get("user", self.server.user) and
                password == config.get("password", self.server.password)):
            return True
        with self.server.lock:
            created = self.server.created.get(user)
        return created is not None and created["password"] == password

    def _reply(self, request_id, members=None, status="success", errors=None):
        response = {"message_id": REPLIES.get(request_id, request_id),
                    "status": status, "session_id": self.server.session_id}
        if errors is not None:
            response["errors"] = errors
        if members:
            response.update(members)
        return {"response": response}

    def _error_reply(self, code, description, message_id=None):
        """A failure without message id, as the service gives for a request
        it cannot place (bad credentials among them)."""
        response = {"status": "failed", "session_id": self.server.session_id,
                    "errors": [{"error_code": code, "error_description": description,
                                "error_severity": 2}]}
        if message_id is not None:
            response["message_id"] = message_id
        return {"response": response}

    # -- accounts -----------------------------------------------------------

    def _accounts(self, config):
        base = self._base()
        if "accounts" in config:
            text = json.dumps(config["accounts"]).replace("{base}", base)
            return json.loads(text)
        return [{
            "id": 7, "slug": "acme", "status": "active", "type": "pro",
            "expires_on": 2000000000, "stream_activated": "n",
            "forms_activated": "y", "has_reached_forms_limit": "n",
            "publish_url": base + "/sites/acme/",
            "stream_url": "", "site_url": base + "/sites/acme/", "shop_url": "",
            "storage_url": "", "albums_url": "",
            "forms_url": base + FORMS_PREFIX + "acme/",
            "form_tab_url": base + "/tabs/acme/",
            "api_url": base + ACCOUNT_PREFIX + "7/",
        }]

    def _account_root(self, account):
        root = os.path.join(self.server.store, str(account))
        os.makedirs(root, exist_ok=True)
        return root

    def _local(self, account, remote):
        parts = safe_parts(remote)
        if parts is None:
            return None
        return os.path.join(self._account_root(account), *parts)

    # -- the API ------------------------------------------------------------

    def _api(self, entry, config):
        body = self._read_body()
        fields = urllib.parse.parse_qs(body.decode("latin-1"), keep_blank_values=True)
        raw = fields.get("message", [None])[0]
        entry["fields"] = sorted(fields.keys())
        message = None
        if raw is not None:
            raw = raw.encode("latin-1").decode("utf-8", "replace")
            try:
                message = json.loads(raw)
            except ValueError:
                message = None
        entry["message"] = message if message is not None else raw
        request_id = message.get("message_id") if isinstance(message, dict) else None
        key = str(request_id)

        user, password = self._credentials()
        entry["user"] = user
        # Someone without an account yet may open a session and ask for a
        # new account; everything else needs credentials.
        anonymous = user is None and request_id in (100, 500000)
        if user is None and not anonymous:
            entry["answer"] = "challenge"
            self._send(401, "authentication required", "text/plain",
                       [("WWW-Authenticate", 'Basic realm="Zentra"')])
            return
        if not anonymous and not self._valid(config, user, password):
            if config.get("bad_credentials", "error") == "html":
                entry["answer"] = "html login page"
                self._send(200, "<!DOCTYPE html>\n<html><head><title>Sign in</title></head>"
                                "<body><form>Sign in to Zentra</form></body></html>\n",
                           "text/html")
            else:
                entry["answer"] = "error 401"
                self._send(200, json.dumps(self._error_reply(401, "Invalid user name or password.")))
            return

        if key in config.get("drop", []):
            entry["answer"] = "dropped"
            self._record(entry)
            entry.clear()
            self._drop()
            return
        if key in config.get("delay", {}):
            time.sleep(float(config["delay"][key]))
        if key in config.get("hold", []):
            # Logged when the hold begins, so that a test knows the client
            # waits on this answer; then held while the configuration names
            # the id (at most a minute), and answered as it says then.
            self._record({"method": self.command, "path": self.path, "user": user,
                          "message": entry["message"], "answer": "holding"})
            end = time.monotonic() + 60
            while key in self._config().get("hold", []) and time.monotonic() < end:
                time.sleep(0.05)
            config = self._config()
        if key in config.get("html", {}):
            entry["answer"] = "html error page"
            self._send(int(config["html"][key]),
                       "<html><head><title>Error</title></head><body><h1>Internal error</h1>"
                       "</body></html>\n", "text/html")
            return
        if key in config.get("raw_reply", {}):
            entry["answer"] = "raw reply"
            self._send(200, config["raw_reply"][key])
            return
        if key in config.get("failures", {}):
            error = dict(config["failures"][key])
            entry["answer"] = "failure %s" % error.get("error_code")
            failure = {"response": {"status": "failed", "session_id": self.server.session_id,
                                    "errors": [error]}}
            self._send(200, json.dumps(failure))
            return
        if key in config.get("errors", {}):
            error = dict(config["errors"][key])
            entry["answer"] = "error %s" % error.get("error_code")
            reply = self._reply(request_id, status="failed", errors=[error])
            self._send(200, json.dumps(reply))
            return

        if not isinstance(request_id, int) or request_id not in ACTIONS:
            entry["answer"] = "unknown message"
            self._send(200, json.dumps(self._error_reply(404, "Unknown message.")))
            return
        expected = ACTIONS[request_id]
        action = self.path.split("?")[0].rstrip("/")
        if request_id in (100, 100000, 500000):
            pattern = re.escape(API_PREFIX + expected)
        elif "zentra_account" in message:
            pattern = re.escape(ACCOUNT_PREFIX + "%s/" % message["zentra_account"] + expected)
        else:
            # A request without an account (the close) goes to the API
            # address of the account whose transaction it closes.
            pattern = re.escape(ACCOUNT_PREFIX) + r"\d+/" + re.escape(expected)
        if not re.fullmatch(pattern, action) and not (
                request_id == 100000 and action.endswith("/" + expected)):
            entry["answer"] = "wrong action path"
            self._send(200, json.dumps(self._error_reply(404, "No action at " + action,
                                                         REPLIES[request_id])))
            return

        # The session id the service handed out comes back with every
        # request after the connect.
        if request_id != 100 and message.get("session_id") != self.server.session_id:
            entry["answer"] = "unknown session"
            self._send(200, json.dumps(self._reply(request_id, status="failed", errors=[
                {"error_code": 440, "error_description": "Unknown session.",
                 "error_severity": 2}])))
            return

        handler = getattr(self, "_msg_%d" % request_id)
        reply = handler(message, config, entry)
        if reply is None:
            return
        if key in config.get("reply_id", {}):
            reply["response"]["message_id"] = config["reply_id"][key]
        entry.setdefault("answer", "reply %d" % reply["response"]["message_id"])
        self._send(200, json.dumps(reply))

    def _msg_100(self, message, config, entry):
        actions = [{"id": i, "url": u} for i, u in sorted(ACTIONS.items())]
        urls = [{"id": "dashboard", "path": self._base() + "/dashboard/"},
                {"id": "home", "path": self._base() + "/"},
                {"id": "settings", "path": self._base() + "/settings/"}]
        return self._reply(100, {"actions": actions, "urls": urls})

    def _msg_100000(self, message, config, entry):
        user, _ = self._credentials()
        with self.server.lock:
            created = self.server.created.get(user)
        accounts = [self._new_account(created["id"])] if created else self._accounts(config)
        if config.get("accounts_not_array"):
            accounts = {"first": accounts[0] if accounts else {}}
        return self._reply(100000, {"user_account": {"group_id": 3, "email_address":
                                                     config.get("user", self.server.user)},
                                    "zentra_accounts": accounts})

    def _new_account(self, account):
        base = self._base()
        return {"id": account, "slug": "new%d" % account, "status": "active", "type": "free",
                "expires_on": 0, "stream_activated": "n", "forms_activated": "y",
                "has_reached_forms_limit": "n", "publish_url": "", "stream_url": "",
                "site_url": "", "shop_url": "", "storage_url": "", "albums_url": "",
                "forms_url": base + FORMS_PREFIX + "new%d/" % account,
                "api_url": base + ACCOUNT_PREFIX + "%d/" % account}

    def _msg_500000(self, message, config, entry):
        # A new user with a fresh password and one account, taken as valid
        # credentials from here on.
        with self.server.lock:
            account = 8 + len(self.server.created)
            user = "new%d@example.com" % account
            password = secrets.token_hex(8)
            self.server.created[user] = {"password": password, "id": account}
        entry["created"] = user
        return self._reply(500000, {"user_account": {"email_address": user,
                                                     "password": password},
                                    "zentra_account": {"id": account}})

    def _decide(self, account, item, config):
        """The manifest's answer for one file item."""
        name = item.get("name", "")
        folder = item.get("path", "/")
        answer = {"id": item.get("id")}
        local = self._local(account, folder + "/" + name)
        kind = item.get("type")
        if local is None:
            answer.update({"upload_code": 0, "reason_severity": 2, "reason_code": 9,
                           "reason_description": "The path leaves the account."})
        elif kind == "folder":
            os.makedirs(local, exist_ok=True)
            answer.update({"upload_code": 0, "reason_code": 2})
        else:
            stored = os.path.isfile(local)
            same = stored and kind != "resource" and md5_of(local) == item.get("hash")
            if same or (kind == "resource" and stored):
                answer["upload_code"] = 0
            else:
                token = secrets.token_hex(12)
                with self.server.lock:
                    self.server.uploads[token] = (account, local, name)
                answer.update({"upload_code": 1, "upload_name": name,
                               "upload_url": self._base() + UPLOAD_PREFIX + token})
        overrides = config.get("manifest_items", {})
        for key in (name, (folder.rstrip("/") + "/" + name)):
            if key in overrides:
                answer.update(overrides[key])
        return answer

    def _manifest_problem(self, message):
        """What is wrong with a manifest in its transaction, or None. A
        transaction runs from its first manifest to the close; its batches
        carry one bytes_total, the sum of its files' sizes, and only the last
        batch (never one of a full 15 items before the end) says last 1."""
        total = message.get("bytes_total")
        last = message.get("last")
        files = message.get("files", [])
        if not isinstance(total, str) or not total.isdigit():
            return "bytes_total is no decimal text"
        if last not in (0, 1) or isinstance(last, bool):
            return "last is neither 0 nor 1"
        if not isinstance(files, list) or len(files) > 15 or (last == 0 and len(files) != 15):
            return "a batch of %s items with last %s" % (
                len(files) if isinstance(files, list) else "no", last)
        with self.server.lock:
            running = self.server.transaction
            if running is None:
                running = self.server.transaction = {"bytes_total": total, "sum": 0,
                                                     "ended": False}
            if running["ended"]:
                return "a batch after the last one"
            if running["bytes_total"] != total:
                return "bytes_total %s after %s" % (total, running["bytes_total"])
            running["sum"] += sum(int(f.get("size", 0)) for f in files
                                  if isinstance(f, dict) and f.get("type") == "file")
            if last == 1:
                running["ended"] = True
                if running["sum"] != int(total):
                    return "bytes_total %s for files of %d bytes" % (total, running["sum"])
        return None

    def _msg_200000(self, message, config, entry):
        account = message.get("zentra_account")
        if "refuse_last" in config and message.get("last") == 1:
            error = dict(config["refuse_last"])
            entry["answer"] = "error %s" % error.get("error_code")
            return self._reply(200000, status="failed", errors=[error])
        problem = self._manifest_problem(message)
        if problem:
            entry["answer"] = "bad manifest: " + problem
            return self._failed(200000, 400, "Bad manifest: " + problem)
        omit = config.get("manifest_omit", [])
        files = [self._decide(account, item, config) for item in message.get("files", [])
                 if item.get("name") not in omit]
        return self._reply(200000, {"files": files})

    def _msg_300000(self, message, config, entry):
        # The request names no account: it is the one whose address it was
        # sent to. It is answered like one element of a manifest reply.
        item = message.get("file", {})
        account = int(self.path.split("?")[0][len(ACCOUNT_PREFIX):].split("/")[0])
        return self._reply(300000, self._decide(account, item, config))

    def _msg_400000(self, message, config, entry):
        entry["reason_code"] = message.get("reason_code")
        with self.server.lock:
            self.server.transaction = None
        return self._reply(400000)

    def _listing(self, root, with_hash):
        entries = []
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            rel = os.path.relpath(folder, root)
            prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
            for d in dirs:
                entries.append({"name": prefix + d, "type": "dir", "size": 0, "mtime": -1,
                                "permissions": "0755"})
            for f in sorted(files):
                path = os.path.join(folder, f)
                entry = {"name": prefix + f, "type": "file", "size": os.path.getsize(path),
                         "mtime": int(os.path.getmtime(path)), "permissions": "0644"}
                if with_hash:
                    entry["hash"] = md5_of(path)
                entries.append(entry)
        return entries

    def _msg_210000(self, message, config, entry):
        account = message.get("zentra_account")
        root = self._local(account, message.get("path", "/"))
        if root is None or not os.path.isdir(root):
            return self._reply(210000, status="failed", errors=[
                {"error_code": 404, "error_description": "No such folder."}])
        entries = self._listing(root, bool(message.get("hash")))
        if config.get("download_rooted"):
            entries = [dict(e, name="/" + e["name"]) for e in entries]
        entries += config.get("download_extra_entries", [])
        generated = int(config.get("generated_entries", 0))
        entries += [{"name": "gen%06d.txt" % i, "type": "file", "size": 0, "mtime": 0,
                     "permissions": "0644"} for i in range(generated)]
        size = int(config.get("page_size", 0))
        page = int(message.get("page", 1))
        members = {}
        if size > 0:
            pages = max(1, (len(entries) + size - 1) // size)
            members["pagination"] = {"page": page, "total_pages": pages}
            entries = entries[(page - 1) * size: page * size]
        if "pagination" in config:
            members["pagination"] = config["pagination"]
        members["files"] = entries
        return self._reply(210000, members)

    def _msg_600000(self, message, config, entry):
        account = message.get("zentra_account")
        root = self._local(account, message.get("path", "/"))
        if root is None or not os.path.isdir(root):
            return self._reply(600000, status="failed", errors=[
                {"error_code": 404, "error_description": "No such folder."}])
        files = [{"name": n, "type": "dir" if os.path.isdir(os.path.join(root, n)) else "file"}
                 for n in sorted(os.listdir(root))]
        return self._reply(600000, {"files": files})

    def _msg_700000(self, message, config, entry):
        account = message.get("zentra_account")
        local = self._local(account, message.get("path", ""))
        if local is None or not os.path.isfile(local):
            return self._reply(700000, status="failed", errors=[
                {"error_code": 404, "error_description": "No such file."}])
        with open(local, "rb") as f:
            data = f.read()
        # More (or less) than the file holds, and than its listing said.
        size = config.get("attachment_size", {}).get(message.get("path", ""))
        if size is not None:
            data = (data or b"y") * (int(size) // max(1, len(data or b"y")) + 1)
            data = data[:int(size)]
        entry["answer"] = "attachment %d bytes" % len(data)
        name = os.path.basename(local)
        self._send(200, data, "application/octet-stream",
                   [("Content-Disposition", 'attachment; filename="%s"' % name)])
        return None

    def _simple(self, request_id, message):
        account = message.get("zentra_account")
        local = self._local(account, message.get("path", ""))
        if local is None:
            return self._reply(request_id, status="failed", errors=[
                {"error_code": 9, "error_description": "The path leaves the account."}])
        return local

    def _failed(self, request_id, code, description):
        return self._reply(request_id, status="failed", errors=[
            {"error_code": code, "error_description": description, "error_severity": 2}])

    def _msg_800000(self, message, config, entry):
        local = self._simple(800000, message)
        if isinstance(local, dict):
            return local
        recursive = message.get("recursive") == 1
        if local == self._account_root(message.get("zentra_account")):
            return self._failed(800000, 403, "The account's own folder stays.")
        if os.path.isfile(local):
            os.remove(local)
        elif os.path.isdir(local):
            if os.listdir(local) and not recursive:
                return self._failed(800000, 409, "The folder is not empty.")
            shutil.rmtree(local)
        else:
            return self._failed(800000, 404, "No such file or folder.")
        return self._reply(800000)

    def _msg_810000(self, message, config, entry):
        local = self._simple(810000, message)
        if isinstance(local, dict):
            return local
        target = self._local(message.get("zentra_account"), message.get("new_path", ""))
        if target is None:
            return self._failed(810000, 9, "The path leaves the account.")
        if not os.path.exists(local):
            return self._failed(810000, 404, "No such file or folder.")
        if os.path.exists(target):
            return self._failed(810000, 409, "The new path is taken.")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        os.replace(local, target)
        return self._reply(810000)

    def _msg_820000(self, message, config, entry):
        local = self._simple(820000, message)
        if isinstance(local, dict):
            return local
        entry["mode"] = message.get("mode")
        if os.path.exists(local):
            return self._failed(820000, 409, "The folder exists.")
        if message.get("recursive") == 1:
            os.makedirs(local)
        elif os.path.isdir(os.path.dirname(local)):
            os.mkdir(local)
        else:
            return self._failed(820000, 404, "The parent folder does not exist.")
        return self._reply(820000)

    # -- uploads and published forms -----------------------------------------

    def _put(self, entry, config):
        user, password = self._credentials()
        entry["user"] = user
        if user is None:
            entry["answer"] = "challenge"
            self._read_body()
            self._send(401, "authentication required", "text/plain",
                       [("WWW-Authenticate", 'Basic realm="Zentra"')])
            return
        token = self.path.split("?")[0][len(UPLOAD_PREFIX):].strip("/")
        with self.server.lock:
            target = self.server.uploads.get(token)
        if "put" in config.get("drop", []):
            entry["answer"] = "dropped"
            self._record(entry)
            entry.clear()
            self._drop()
            return
        body = self._read_body()
        entry["size"] = len(body)
        if not self._valid(config, user, password) or target is None:
            entry["answer"] = "refused"
            self._send(200, json.dumps(self._error_reply(403, "Unknown upload.", UPLOAD_REPLY)))
            return
        account, local, name = target
        entry["stored"] = os.path.relpath(local, self.server.store).replace(os.sep, "/")
        delay = float(config.get("put_delay", 0))
        failure = config.get("put_fail", {}).get(name)
        if failure:
            entry["answer"] = "upload failed"
            reply = self._reply(UPLOAD_REPLY, status="failed", errors=[failure])
        else:
            os.makedirs(os.path.dirname(local), exist_ok=True)
            partial = local + ".part"
            with open(partial, "wb") as f:
                f.write(body)
            os.replace(partial, local)
            with self.server.lock:
                self.server.uploads.pop(token, None)
            entry["answer"] = "stored"
            reply = self._reply(UPLOAD_REPLY)
        if delay:
            time.sleep(delay)
        # Held until the configuration lets it go (or a minute has passed):
        # keeps a transaction open while a test does something in it.
        end = time.monotonic() + 60
        while name in self._config().get("put_hold", []) and time.monotonic() < end:
            time.sleep(0.05)
        self._send(200, json.dumps(reply))

    def _forms_get(self, entry, config):
        # The client encodes the project's name in the address ("My%20Form");
        # the store and the configuration name it as it is. Each component
        # is decoded on its own, so an encoded "/" or ".." cannot leave it.
        parts = safe_parts(self.path.split("?")[0][len(FORMS_PREFIX):])
        if parts is not None:
            parts = [urllib.parse.unquote(p) for p in parts]
            if any(p in ("", ".", "..") or "/" in p or "\\" in p for p in parts):
                parts = None
        if parts and len(parts) >= 3 and parts[-1] != "uid.php":
            self._form_file(entry, config, parts)
            return
        if not parts or len(parts) < 3:
            entry["answer"] = "not found"
            self._send(404, "<html><body>Not found</body></html>", "text/html")
            return
        slug, project = parts[0], "/".join(parts[1:-1])
        if config.get("uid_hold"):
            # Logged when the hold begins, so that a test knows the client
            # is waiting on this answer; then held like an upload.
            self._record({"method": "GET", "path": self.path, "user": None,
                          "answer": "holding"})
            end = time.monotonic() + 60
            while self._config().get("uid_hold") and time.monotonic() < end:
                time.sleep(0.05)
            config = self._config()
        published = config.get("published", {})
        if project in published:
            entry["answer"] = "uid"
            self._send(200, published[project], "text/plain")
            return
        accounts = [a for a in self._accounts(config) if a.get("slug") == slug]
        local = None
        if accounts:
            local = self._local(accounts[0].get("id"), project + "/uid.php")
        if local and os.path.isfile(local):
            with open(local, encoding="utf-8", errors="replace") as f:
                text = f.read()
            found = re.search(r"echo\s*['\"]([^'\"]*)['\"]", text)
            uid = found.group(1) if found else self._configured_uid(os.path.dirname(local))
            if uid is not None:
                entry["answer"] = "uid"
                self._send(200, uid, "text/plain")
                return
        entry["answer"] = "not found"
        self._send(404, "<html><body>No form here (text/html)</body></html>", "text/html")

    def _form_file(self, entry, config, parts):
        """A published form's file as a web server serves it: the stored
        bytes of <slug>/<folder...>/<name>, found by the decoded names
        exactly as they were uploaded. Server scripts are run, not shown,
        on the service: here they are not found."""
        accounts = [a for a in self._accounts(config) if a.get("slug") == parts[0]]
        local = None
        if accounts and not parts[-1].lower().endswith(".php"):
            local = self._local(accounts[0].get("id"), "/".join(parts[1:]))
        if not local or not os.path.isfile(local):
            entry["answer"] = "not found"
            self._send(404, "<html><body>No such file (text/html)</body></html>", "text/html")
            return
        with open(local, "rb") as f:
            body = f.read()
        kinds = {".html": "text/html; charset=utf-8", ".htm": "text/html; charset=utf-8",
                 ".js": "text/javascript", ".css": "text/css", ".png": "image/png"}
        kind = kinds.get(os.path.splitext(local)[1].lower(), "application/octet-stream")
        entry["answer"] = "file"
        self._send(200, body, kind)

    @staticmethod
    def _configured_uid(folder):
        """What the application's own uid.php answers in a form folder: the
        uid of the form's configuration beside it (the JSON after the first
        "?>" of form.cfg.php or form.cfg.dat), or None (it answers 404) when
        there is no readable configuration."""
        for name in ("form.cfg.php", "form.cfg.dat"):
            path = os.path.join(folder, name)
            if not os.path.isfile(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            end = text.find("?>")
            if end < 0:
                return None
            try:
                configuration = json.loads(text[end + 2:])
            except ValueError:
                return None
            settings = configuration.get("settings") if isinstance(configuration, dict) else None
            uid = settings.get("uid") if isinstance(settings, dict) else None
            return uid if isinstance(uid, str) else ""
        return None

    # -- dispatch -----------------------------------------------------------

    def _handle(self):
        entry = {"method": self.command, "path": self.path, "user": None}
        config = self._config()
        try:
            if self.command == "POST" and (self.path.startswith(API_PREFIX) or
                                           self.path.startswith(ACCOUNT_PREFIX)):
                self._api(entry, config)
            elif self.command == "PUT" and self.path.startswith(UPLOAD_PREFIX):
                self._put(entry, config)
            elif self.command == "GET" and self.path.startswith(FORMS_PREFIX):
                self._forms_get(entry, config)
            else:
                self._read_body()
                entry["answer"] = "not found"
                self._send(404, "<html><body>Not found</body></html>", "text/html")
        finally:
            if entry:
                self._record(entry)

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = _handle


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, args, tls_context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.log_path = args.log
        self.store = args.store
        self.user = args.user
        self.password = args.password
        self.config_path = args.config
        self.lock = threading.Lock()
        self.uploads = {}
        self.created = {}  # user -> {"password", "id"} of accounts made by 500000
        self.transaction = None  # the upload transaction between manifest and close
        self.session_id = secrets.token_hex(8)
        self.tls = tls_context is not None
        self.tls_context = tls_context

    def get_request(self):
        sock, address = self.socket.accept()
        if self.tls_context:
            sock = self.tls_context.wrap_socket(sock, server_side=True,
                                                do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass  # clients that give up are part of the tests


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--store", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--config")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)

    os.makedirs(args.store, exist_ok=True)
    server = Server(args, context)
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
