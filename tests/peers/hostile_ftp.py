#!/usr/bin/env python3
"""A hostile FTP server for the transfer engine's tests, written from RFC 959:
it answers what real servers never do (a download of unknown size that sends
far more than its listing said, a "530" reply that repeats the password, a
listing line megabytes long, a "550" refusal of a rename that names the full
path) and records what it saw, so that a test can tell what reached it.

Started by the test fixtures on a free loopback port:

    hostile_ftp.py --log FILE --config FILE

Its first output line, once it listens, is "PORT <number>". Any user name and
password log in, unless the configuration says otherwise. Passive mode only
(PASV); the data connection is on 127.0.0.1.

The log gets one line per command as it arrived ("PASS ***" for the
password, which is never written), and one line "! WHAT ..." per event worth
checking ("! sent NAME K" with the bytes a download sent before it ended or
the client left, "! listed FOLDER K" with the bytes of a listing, "! renamed
FROM TO" with the paths of a rename carried out).

The configuration (JSON, read again for every command, all keys optional):
  files          {"path": {"listed": N, "sent": M}}: the files below the
                 login folder, by path ("site/a.txt"). A listing names each
                 with its listed size (its folders are made up from the
                 paths); a download sends M bytes (N when M is missing) and
                 names no size in its 150 reply
  size           "refuse" (the default): SIZE is answered "502"; "listed":
                 "213" with the listed size
  echo_password  true: PASS is answered "530 Login incorrect for user U with
                 password P." (P as it arrived)
  long_line      a number of bytes: every listing starts with a line of that
                 many "x" characters (no line end in between)
  listed_twice   paths of files whose listing line comes twice

RNFR and RNTO rename the files of the configuration for the rest of the
server's run (the configuration itself stays as the test wrote it). A name
that is no file (RNFR), or a new name whose folder has no file (RNTO), is
refused with "550 /PATH: No such file or directory.", naming the full path
as some servers do.
"""

import argparse
import json
import os
import socket
import socketserver
import threading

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

    def log(self, line):
        with LOG_LOCK:
            with open(self.server.log_path, "a", encoding="utf-8") as f:
                f.write(line + "\n")

    def reply(self, text):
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
            if handler(arg) is False:
                break
        self.close_passive()

    # -- session ---------------------------------------------------------

    def cmd_USER(self, arg):
        self.user = arg
        self.reply("331 Password required.")

    def cmd_PASS(self, arg):
        if self.config().get("echo_password"):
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
        config = self.config()
        entry = config.get("files", {}).get(self.resolve(arg))
        if config.get("size", "refuse") == "listed" and entry is not None:
            self.reply("213 %d" % entry.get("listed", 0))
        else:
            self.reply("502 SIZE not available.")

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

    def listing(self, folder):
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
            line = ("-rw-r--r--    1 1000     1000     %8d Jan 02  2024 %s"
                    % (entry.get("listed", 0), rest))
            lines.append(line)
            if path in config.get("listed_twice", []):
                lines.append(line)
        for name in sorted(folders):
            lines.append("drwxr-xr-x    2 1000     1000         4096 Jan 02  2024 %s" % name)
        return "".join(line + "\r\n" for line in lines).encode("utf-8", "surrogateescape")

    def cmd_LIST(self, arg):
        args = [a for a in arg.split() if not a.startswith("-")]
        folder = self.resolve(args[0]) if args else self.cwd
        body = self.listing(folder)
        self.reply("150 Here comes the directory listing.")
        conn = self.data_connection()
        if conn is None:
            return
        sent = self.send_data(conn, body, len(body))
        self.log("! listed %s %d" % (folder, sent))
        self.reply("226 Directory send OK.")

    cmd_NLST = cmd_LIST

    # -- renames ---------------------------------------------------------

    def cmd_RNFR(self, arg):
        path = self.resolve(arg)
        if path not in self.config().get("files", {}):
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
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Session)
    server.log_path = args.log
    server.config_path = args.config
    server.renames = []
    server.renames_lock = threading.Lock()
    open(args.log, "a").close()
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    os.umask(0o077)
    main()
