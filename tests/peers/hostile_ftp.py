#!/usr/bin/env python3
"""A hostile FTP server for the transfer engine's tests, written from RFC 959:
it answers what real servers never do (a download of unknown size that sends
far more than its listing said, a "530" reply that repeats the password, a
listing line megabytes long, a "550" refusal of a rename that names the full
path, a reply lost after the command was carried out, an upload cut short or
kept only in part) and records what it saw, so that a test can tell what
reached it.

Started by the test fixtures on a free loopback port:

    hostile_ftp.py --log FILE --config FILE --store DIR

Its first output line, once it listens, is "PORT <number>". Any user name and
password log in, unless the configuration says otherwise. Passive mode only
(PASV); the data connection is on 127.0.0.1.

The log gets one line per command as it arrived ("PASS ***" for the
password, which is never written), and one line "! WHAT ..." per event worth
checking ("! sent NAME K" with the bytes a download sent before it ended or
the client left, "! listed FOLDER K" with the bytes of a listing, "! renamed
FROM TO" with the paths of a rename carried out, "! stored NAME K" with the
bytes an upload left, "! deleted NAME", and "! refused|lost|dropped|delayed|
held VERB PATH" when a rule of the configuration acted).

Two kinds of files stand below the login folder:
- the stored files: real files and folders in the --store folder, by their
  path below it ("dir/a.txt"). Uploads (STOR, APPE) write them, DELE removes
  them, RNFR and RNTO rename them (a file that is there is replaced), RETR,
  SIZE, MDTM and the listings read them. A listing leaves out names that
  begin with "." unless it is asked for with "-a" (as "LIST -a" or "NLST -a",
  which also name "." and "..").
- the made-up files of the configuration (below), which only downloads and
  listings read.

The configuration (JSON, read again for every command, all keys optional):
  files          {"path": {"listed": N, "sent": M}}: made-up files by path
                 ("site/a.txt"). A listing names each with its listed size
                 (its folders are made up from the paths); a download sends
                 M bytes (N when M is missing) and names no size in its 150
                 reply
  size           "refuse" (the default): SIZE of a made-up file is answered
                 "502"; "listed": "213" with the listed size
  echo_password  true: PASS is answered "530 Login incorrect for user U with
                 password P." (P as it arrived); "split": the same reply over
                 two lines, "530-... password <first half of P>" and
                 "530 <second half of P>."
  long_line      a number of bytes: every listing starts with a line of that
                 many "x" characters (no line end in between)
  rename_over    "refuse": RNTO onto a stored file or folder that is there is
                 answered "553 /PATH: File exists." and nothing changes
  refuse_dot_names  true: STOR and APPE of a name beginning with "." are
                 answered "550 Permission denied."
  keep           {"glob": N}: an upload whose path matches reads everything
                 sent, keeps the first N bytes only and answers "226"
  cut            {"glob": {"after": N, "reply": TEXT}}: an upload whose path
                 matches reads N bytes, keeps them, closes the data
                 connection and answers TEXT; an empty TEXT closes the
                 control connection too, without an answer
  rules          a list of {"verb", "path", "from", "action", "reply",
                 "seconds", "count"}: a command of that verb whose path
                 matches the glob "path" (and, for RNTO, whose pending RNFR
                 path matches "from"), at most "count" times over the
                 server's run (no count: every time; the first rule that
                 matches acts), is
                   "refuse": answered "reply" and not carried out;
                   "lose": carried out, then the control connection is
                     closed without an answer (the reply lost on its way);
                   "drop": not carried out, the control connection closed;
                   "delay": carried out after "seconds" seconds;
                   "hold": carried out once the configuration holds the
                     rule no longer (at most a minute later), and its
                     answer followed by "! answered VERB PATH".
  listed_twice   paths of files whose listing line comes twice

RNFR and RNTO of a made-up file rename it for the rest of the server's run
(the configuration itself stays as the test wrote it). A name that is no
file (RNFR), or a new name whose folder has no file (RNTO), is refused with
"550 /PATH: No such file or directory.", naming the full path as some
servers do.
"""

import argparse
import fnmatch
import json
import os
import socket
import socketserver
import threading
import time

LOG_LOCK = threading.Lock()


def load_config(path):
    try:
        with open(path, "r", encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.cwd = ""
        self.user = ""
        self.passive = None
        self.rename_from = None
        self.silent = False

    def log(self, line):
        with LOG_LOCK:
            with open(self.server.log_path, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def reply(self, text):
        if self.silent:
            return
        try:
            self.wfile.write((text + "\r\n").encode("utf-8", "surrogateescape"))
            self.wfile.flush()
        except OSError:
            pass

    def config(self):
        config = load_config(self.server.config_path)
        files = dict(config.get("files", {}))
        with self.server.renames_lock:
            for old, new in self.server.renames:
                if old in files:
                    files[new] = files.pop(old)
        config["files"] = files
        return config

    def resolve(self, name):
        name = name.strip()
        if name.startswith("/"):
            path = name.strip("/")
        elif self.cwd:
            path = self.cwd + "/" + name
        else:
            path = name
        return path.strip("/")

    def handle(self):
        self.reply("220 hostile FTP ready")
        while True:
            raw = self.rfile.readline()
            if not raw:
                break
            line = raw.decode("utf-8", "surrogateescape").rstrip("\r\n")
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            self.log("PASS ***" if verb == "PASS" else line)
            handler = getattr(self, "cmd_" + verb, None)
            if handler is None:
                self.reply("502 Command not implemented.")
                continue
            rule = self.matching_rule(verb, arg)
            action = rule.get("action") if rule else None
            if action == "refuse":
                self.event("refused", verb, arg)
                if verb == "RNTO":
                    self.rename_from = None
                self.reply(rule.get("reply", "550 Refused."))
                continue
            if action == "drop":
                self.event("dropped", verb, arg)
                break
            if action == "delay":
                self.event("delayed", verb, arg)
                time.sleep(float(rule.get("seconds", 1)))
            if action == "hold":
                self.event("held", verb, arg)
                end = time.monotonic() + 60
                while rule in self.config().get("rules", []) and time.monotonic() < end:
                    time.sleep(0.02)
            if action == "lose":
                self.silent = True
            if handler(arg) is False:
                break
            if action == "hold":
                self.event("answered", verb, arg)
            if action == "lose":
                self.event("lost", verb, arg)
                break
        self.close_passive()

    def event(self, what, verb, arg):
        self.log("! %s %s %s" % (what, verb, self.resolve(arg) if arg else ""))

    def matching_rule(self, verb, arg):
        """The first rule of the configuration that acts on this command
        (its use counted), or None."""
        for rule in self.config().get("rules", []):
            if rule.get("verb", "").upper() != verb:
                continue
            if "path" in rule and not fnmatch.fnmatchcase(self.resolve(arg), rule["path"]):
                continue
            if "from" in rule and not (self.rename_from and
                                       fnmatch.fnmatchcase(self.rename_from, rule["from"])):
                continue
            # Counted by the rule itself: a test may replace the
            # configuration between its cases.
            key = json.dumps(rule, sort_keys=True)
            with self.server.renames_lock:
                used = self.server.rule_uses.get(key, 0)
                if "count" in rule and used >= int(rule["count"]):
                    continue
                self.server.rule_uses[key] = used + 1
            return rule
        return None

    # -- the stored files ---------------------------------------------------

    def stored(self, path):
        """The place in the store of a path below the login folder; None for
        a path that would leave it."""
        parts = [part for part in path.split("/") if part]
        if any(part in (".", "..") for part in parts):
            return None
        return os.path.join(self.server.store, *parts) if parts else self.server.store

    def stored_file(self, path):
        place = self.stored(path)
        return place if place and os.path.isfile(place) else None

    # -- session ---------------------------------------------------------

    def cmd_USER(self, arg):
        self.user = arg
        self.reply("331 Password required.")

    def cmd_PASS(self, arg):
        echo = self.config().get("echo_password")
        if echo == "split":
            half = max(1, len(arg) // 2)
            self.reply("530-Login incorrect for user %s with password %s\r\n530 %s."
                       % (self.user, arg[:half], arg[half:]))
            return
        if echo:
            self.reply("530 Login incorrect for user %s with password %s." % (self.user, arg))
            return
        self.reply("230 Logged in.")

    def cmd_PWD(self, arg):
        self.reply('257 "/%s" is the current folder.' % self.cwd)

    def cmd_CWD(self, arg):
        self.cwd = self.resolve(arg)
        self.reply("250 OK.")

    def cmd_TYPE(self, arg):
        self.reply("200 Type set.")

    def cmd_NOOP(self, arg):
        self.reply("200 OK.")

    def cmd_SYST(self, arg):
        self.reply("215 UNIX Type: L8")

    def cmd_QUIT(self, arg):
        self.reply("221 Goodbye.")
        return False

    def cmd_REST(self, arg):
        self.reply("350 Restarting.")

    def cmd_SIZE(self, arg):
        place = self.stored_file(self.resolve(arg))
        if place:
            self.reply("213 %d" % os.path.getsize(place))
            return
        config = self.config()
        entry = config.get("files", {}).get(self.resolve(arg))
        if config.get("size", "refuse") == "listed" and entry is not None:
            self.reply("213 %d" % entry.get("listed", 0))
        else:
            self.reply("502 SIZE not available.")

    def cmd_MDTM(self, arg):
        place = self.stored_file(self.resolve(arg))
        if not place:
            self.reply("550 No such file.")
            return
        self.reply("213 " + time.strftime("%Y%m%d%H%M%S", time.gmtime(os.path.getmtime(place))))

    def cmd_DELE(self, arg):
        path = self.resolve(arg)
        place = self.stored_file(path)
        if not place:
            self.reply("550 /%s: No such file." % path)
            return
        os.remove(place)
        self.log("! deleted %s" % path)
        self.reply("250 Deleted.")

    def cmd_STOR(self, arg):
        self.store_upload(arg, "wb")

    def cmd_APPE(self, arg):
        self.store_upload(arg, "ab")

    def store_upload(self, arg, mode):
        path = self.resolve(arg)
        place = self.stored(path)
        config = self.config()
        name = path.rpartition("/")[2]
        if place is None or os.path.isdir(place) or (
                config.get("refuse_dot_names") and name.startswith(".")):
            self.reply("550 Permission denied.")
            return
        keep = None
        for pattern, count in config.get("keep", {}).items():
            if fnmatch.fnmatchcase(path, pattern):
                keep = int(count)
        cut = None
        for pattern, rule in config.get("cut", {}).items():
            if fnmatch.fnmatchcase(path, pattern):
                cut = rule
        self.reply("150 Ok to send data.")
        conn = self.data_connection()
        if conn is None:
            return
        os.makedirs(os.path.dirname(place), exist_ok=True)
        written = 0
        limit = int(cut["after"]) if cut else None
        with open(place, mode) as f:
            try:
                while limit is None or written < limit:
                    want = 65536 if limit is None else min(65536, limit - written)
                    chunk = conn.recv(want)
                    if not chunk:
                        break
                    if keep is not None:
                        chunk = chunk[: max(0, keep - written)] if written < keep else b""
                        written += len(chunk)
                        f.write(chunk)
                        # Everything sent is read; only the first bytes stay.
                        if written >= keep:
                            while conn.recv(65536):
                                pass
                            break
                        continue
                    f.write(chunk)
                    written += len(chunk)
            except OSError:
                pass
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()
        self.log("! stored %s %d" % (path, os.path.getsize(place)))
        if cut is not None:
            if not cut.get("reply"):
                return False
            self.reply(cut["reply"])
            return
        self.reply("226 Transfer complete.")

    # -- data ------------------------------------------------------------

    def close_passive(self):
        if self.passive is not None:
            try:
                self.passive.close()
            except OSError:
                pass
            self.passive = None

    def cmd_PASV(self, arg):
        self.close_passive()
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        listener.settimeout(30)
        self.passive = listener
        port = listener.getsockname()[1]
        self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)." % (port // 256, port % 256))

    def data_connection(self):
        if self.passive is None:
            self.reply("425 Use PASV first.")
            return None
        try:
            conn, _ = self.passive.accept()
        except OSError:
            self.reply("425 No data connection.")
            return None
        finally:
            self.close_passive()
        return conn

    def send_data(self, conn, data, total):
        """Sends total bytes (repeating data) and returns how many went."""
        sent = 0
        try:
            while sent < total:
                chunk = data[: min(len(data), total - sent)]
                conn.sendall(chunk)
                sent += len(chunk)
        except OSError:
            pass
        finally:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            conn.close()
        return sent

    def cmd_RETR(self, arg):
        path = self.resolve(arg)
        place = self.stored_file(path)
        if place:
            with open(place, "rb") as f:
                content = f.read()
            self.reply("150 Opening BINARY mode data connection (%d bytes)." % len(content))
            conn = self.data_connection()
            if conn is None:
                return
            sent = self.send_data(conn, content, len(content))
            self.log("! sent %s %d" % (path, sent))
            self.reply("226 Transfer complete.")
            return
        entry = self.config().get("files", {}).get(path)
        if entry is None:
            self.reply("550 No such file.")
            return
        total = entry.get("sent", entry.get("listed", 0))
        self.reply("150 Opening BINARY mode data connection.")
        conn = self.data_connection()
        if conn is None:
            return
        sent = self.send_data(conn, b"y" * 65536, total)
        self.log("! sent %s %d" % (path, sent))
        self.reply("226 Transfer complete." if sent == total else "426 Connection closed.")

    def listing(self, folder, hidden=False, names_only=False):
        config = self.config()
        lines = []
        long_line = int(config.get("long_line", 0))
        if long_line > 0:
            lines.append("x" * long_line)
        folders = set()
        prefix = folder + "/" if folder else ""
        for path, entry in sorted(config.get("files", {}).items()):
            if not path.startswith(prefix):
                continue
            rest = path[len(prefix):]
            if "/" in rest:
                folders.add(rest.split("/", 1)[0])
                continue
            line = (rest if names_only else
                    "-rw-r--r--    1 1000     1000     %8d Jan 02  2024 %s"
                    % (entry.get("listed", 0), rest))
            lines.append(line)
            if path in config.get("listed_twice", []):
                lines.append(line)
        for name in sorted(folders):
            lines.append(name if names_only else
                         "drwxr-xr-x    2 1000     1000         4096 Jan 02  2024 %s" % name)
        place = self.stored(folder)
        if place and os.path.isdir(place):
            names = sorted(os.listdir(place))
            if hidden:
                names = [".", ".."] + names
            for name in names:
                if name.startswith(".") and not hidden:
                    continue
                full = os.path.join(place, name)
                if names_only:
                    lines.append(name)
                elif os.path.isdir(full):
                    lines.append("drwxr-xr-x    2 1000     1000         4096 Jan 02  2024 %s"
                                 % name)
                else:
                    lines.append("-rw-r--r--    1 1000     1000     %8d Jan 02  2024 %s"
                                 % (os.path.getsize(full), name))
        return "".join(line + "\r\n" for line in lines).encode("utf-8", "surrogateescape")

    def list_folder(self, arg, names_only):
        # Options first ("-a", "-la"), then the path, which may hold blanks.
        options = ""
        rest = arg.strip()
        while rest.startswith("-"):
            option, _, rest = rest.partition(" ")
            options += option[1:]
            rest = rest.strip()
        folder = self.resolve(rest) if rest else self.cwd
        body = self.listing(folder, "a" in options, names_only)
        self.reply("150 Here comes the directory listing.")
        conn = self.data_connection()
        if conn is None:
            return
        sent = self.send_data(conn, body, len(body))
        self.log("! listed %s %d" % (folder, sent))
        self.reply("226 Directory send OK.")

    def cmd_LIST(self, arg):
        self.list_folder(arg, False)

    def cmd_NLST(self, arg):
        self.list_folder(arg, True)

    # -- renames ---------------------------------------------------------

    def cmd_RNFR(self, arg):
        path = self.resolve(arg)
        place = self.stored(path)
        if path not in self.config().get("files", {}) and not (place and os.path.exists(place)):
            self.reply("550 /%s: No such file or directory." % path)
            return
        self.rename_from = path
        self.reply("350 Ready for RNTO.")

    def cmd_RNTO(self, arg):
        source, self.rename_from = self.rename_from, None
        if source is None:
            self.reply("503 RNFR first.")
            return
        path = self.resolve(arg)
        source_place = self.stored(source)
        if source_place and os.path.exists(source_place):
            place = self.stored(path)
            if place is None or not os.path.isdir(os.path.dirname(place)):
                self.reply("550 /%s: No such file or directory." % path)
                return
            if os.path.exists(place) and self.config().get("rename_over") == "refuse":
                self.reply("553 /%s: File exists." % path)
                return
            if os.path.isdir(place) and not os.path.isdir(source_place):
                self.reply("550 /%s: Is a folder." % path)
                return
            os.replace(source_place, place)
            self.log("! renamed %s %s" % (source, path))
            self.reply("250 Rename successful.")
            return
        folder = path.rpartition("/")[0]
        files = self.config().get("files", {})
        if folder and not any(name.startswith(folder + "/") for name in files):
            self.reply("550 /%s: No such file or directory." % path)
            return
        with self.server.renames_lock:
            self.server.renames.append((source, path))
        self.log("! renamed %s %s" % (source, path))
        self.reply("250 Rename successful.")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--store", required=True)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Session)
    server.log_path = args.log
    server.config_path = args.config
    server.renames = []
    server.renames_lock = threading.Lock()
    server.rule_uses = {}
    server.store = os.path.abspath(args.store)
    os.makedirs(server.store, exist_ok=True)
    open(args.log, "a").close()
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    os.umask(0o077)
    main()
