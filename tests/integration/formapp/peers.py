"""The real servers the form application runs on, each started by the tests
on a free loopback port with its configuration and data in a temporary
folder, and stopped by its own process id:

- MariaDB (mariadb-install-db, then mariadbd),
- PHP's built-in server (php -S),
- nginx in front of PHP-FPM,
- Apache with mod_php, with the folders' .htaccess files ignored (Debian's
  stock AllowOverride None, with Options Indexes) or read (AllowOverride All),
- the mailing-list service's stand-in (tests/peers) over HTTPS with a
  certificate of a test CA made at start.

PHP's mail function hands each message to a capture script that keeps it as
one file in a folder (the tests read the messages from there).
"""

import json
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import time

# How long a server may take to start or stop before the tests give up.
START_LIMIT = 60.0
STOP_LIMIT = 20.0

IS_ROOT = os.geteuid() == 0
# Apache refuses to serve as root, so under root every server runs PHP as
# this user, as hosts do: the site and the folders PHP writes to are handed
# to it (hand_to_php_user), and what one server's PHP writes the others can
# go on with.
PHP_USER = "www-data" if IS_ROOT else None


def hand_to_php_user(*paths):
    """Makes the folders (with all they hold) the PHP user's; under root
    only, since otherwise every server runs as the user of the tests."""
    if not PHP_USER:
        return
    for path in paths:
        subprocess.run(["chown", "-R", "%s:%s" % (PHP_USER, PHP_USER), path], check=True,
                       stdin=subprocess.DEVNULL, timeout=120)


def hand_to_owner(folder, but=()):
    """Makes the folder, with all it holds but the folders `but`, the form
    owner's, as the owner's upload over FTP leaves it where PHP runs as a
    user of its own: the owner's account may write it, PHP may only read
    it. Under root the owner is root (PHP runs as PHP_USER); otherwise PHP
    runs as the tests' user, from whom the right to write is taken instead.
    Returns how to give everything back as it was."""
    kept = {}
    for root, folders, files in os.walk(folder):
        folders[:] = [n for n in folders if os.path.join(root, n) not in but]
        # Each folder comes once as an entry and once as the walk's root.
        for path in [root] + [os.path.join(root, n) for n in folders + files]:
            if os.path.islink(path) or path in kept:
                continue
            state = os.lstat(path)
            kept[path] = state
            if IS_ROOT:
                os.chown(path, 0, 0)
                os.chmod(path, 0o755 if os.path.isdir(path) else 0o644)
            else:
                os.chmod(path, state.st_mode & 0o7555)

    def restore():
        for path, state in kept.items():
            if not os.path.lexists(path):
                continue
            if IS_ROOT:
                os.chown(path, state.st_uid, state.st_gid)
            os.chmod(path, state.st_mode & 0o7777)
    return restore


def php_user_name():
    """The name of the user the servers' PHP runs as."""
    return PHP_USER or pwd.getpwuid(os.geteuid()).pw_name


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def accepts(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def find_program(*candidates):
    for candidate in candidates:
        if os.path.isabs(candidate):
            if os.access(candidate, os.X_OK):
                return candidate
        else:
            found = shutil.which(candidate)
            if found:
                return found
    raise RuntimeError("missing program: " + " or ".join(candidates))


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""


class Process:
    """One child process with its output in a file."""

    def __init__(self, argv, log_path, env=None, user=None):
        self.argv = argv
        self.log_path = log_path
        as_user = {"user": user, "group": user, "extra_groups": []} if user else {}
        with open(log_path, "ab") as log:
            self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log,
                                         stderr=subprocess.STDOUT, env=env,
                                         start_new_session=True, **as_user)

    def running(self):
        return self.proc.poll() is None

    def stop(self):
        if not self.running():
            return
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=STOP_LIMIT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(timeout=STOP_LIMIT)


def wait_until_listening(process, port, what):
    end = time.monotonic() + START_LIMIT
    while time.monotonic() < end:
        if not process.running():
            raise RuntimeError(what + " exited: " + read(process.log_path))
        if accepts(port):
            return
        time.sleep(0.05)
    process.stop()
    raise RuntimeError(what + " does not answer: " + read(process.log_path))


def start_on_a_free_port(start, what):
    """`start(port)` starts a server on a free port and returns its Process;
    tried again on another port when the server exits (something took the
    port between the choice and the start). Returns (port, process), or
    (0, None) when it never listened."""
    for _ in range(5):
        port = free_port()
        process = start(port)
        try:
            wait_until_listening(process, port, what)
            return port, process
        except RuntimeError:
            if process.running():
                raise
    return 0, None


def write_capture_script(folder):
    """A sendmail stand-in: each message PHP hands it becomes one file in
    `folder`/mail, written under a temporary name first so that a reader
    never sees half a message."""
    mail = os.path.join(folder, "mail")
    os.makedirs(mail, exist_ok=True)
    script = os.path.join(folder, "capture-mail.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n"
                "set -e\n"
                "part=$(mktemp \"$1/.part-XXXXXXXX\")\n"
                "cat > \"$part\"\n"
                "mv \"$part\" \"$1/mail-${part##*/.part-}.eml\"\n")
    return "/bin/sh " + script + " " + mail, mail


def php_settings(folder, sendmail):
    """What both PHP servers run with: every message logged to a file the
    tests read, none shown in a page, mail captured, and upload limits small
    enough to reach in a test."""
    return {
        "error_reporting": "E_ALL",
        "display_errors": "0",
        "log_errors": "1",
        "error_log": os.path.join(folder, "php-errors.log"),
        "sendmail_path": sendmail,
        "upload_max_filesize": "2M",
        "post_max_size": "4M",
        # A test changes an owner's user.cfg.php while the servers run:
        # PHP's script cache looks at every request whether it changed.
        "opcache.revalidate_freq": "0",
    }


class MariaDb:
    def __init__(self, folder):
        self.folder = folder
        self.data = os.path.join(folder, "data")
        self.socket = os.path.join(folder, "mariadb.sock")
        self.port = 0
        self.process = None
        self.client = find_program("/usr/bin/mariadb", "mariadb")

    def start(self):
        install = find_program("/usr/bin/mariadb-install-db", "mariadb-install-db")
        server = find_program("/usr/sbin/mariadbd", "mariadbd")
        user = ["--user=root"] if IS_ROOT else []
        # A root account with an empty password, reached only through the
        # socket in our folder.
        result = subprocess.run(
            [install, "--no-defaults", "--datadir=" + self.data,
             "--auth-root-authentication-method=normal", "--skip-test-db"] + user,
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            raise RuntimeError("mariadb-install-db failed: " + result.stdout + result.stderr)
        # Its temporary tables in a folder of its own: in the machine's /tmp
        # one of them was taken away under it while other runs of the tests
        # worked there ("Error on delete of '/tmp/#sql-temptable-…'"), and
        # the submission was refused.
        tmpdir = os.path.join(self.folder, "tmp")
        os.makedirs(tmpdir, exist_ok=True)
        self.port, self.process = start_on_a_free_port(lambda port: Process(
            [server, "--no-defaults", "--datadir=" + self.data, "--socket=" + self.socket,
             "--tmpdir=" + tmpdir,
             "--port=%d" % port, "--bind-address=127.0.0.1",
             "--pid-file=" + os.path.join(self.folder, "mariadb.pid"),
             "--log-error=" + os.path.join(self.folder, "mariadb.err"),
             "--skip-log-bin", "--innodb-buffer-pool-size=16M"] + user,
            os.path.join(self.folder, "mariadb.out")), "mariadbd")
        if not self.process:
            raise RuntimeError("mariadbd did not start: " +
                               read(os.path.join(self.folder, "mariadb.err")))

    def sql(self, statement, database=None):
        """The rows of a statement, as lists of texts (NULL as None)."""
        argv = [self.client, "--no-defaults", "--socket=" + self.socket, "-uroot", "-N", "-B"]
        if database:
            argv.append("--database=" + database)
        result = subprocess.run(argv + ["-e", statement], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
        if result.returncode != 0:
            raise RuntimeError("SQL failed: " + statement + ": " +
                               result.stderr.decode("utf-8", "replace"))
        # Batch output escapes tab, line feed, NUL and backslash in values.
        escapes = {"n": "\n", "t": "\t", "0": "\0", "\\": "\\"}

        def value(cell):
            if cell == "NULL":
                return None
            return re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(0)), cell)

        return [[value(cell) for cell in line.split("\t")]
                for line in result.stdout.decode("utf-8").split("\n") if line]

    def stop(self):
        if self.process:
            self.process.stop()


class PhpBuiltin:
    name = "php -S"
    sapi = "cli-server"

    def __init__(self, folder, root, settings):
        self.folder = folder
        self.root = root
        self.settings = settings
        self.port = 0
        self.process = None

    def start(self):
        php = find_program("/usr/bin/php", "php")
        ini = []
        for key, value in self.settings.items():
            ini += ["-d", key + "=" + value]
        self.port, self.process = start_on_a_free_port(lambda port: Process(
            [php] + ini + ["-S", "127.0.0.1:%d" % port, "-t", self.root],
            os.path.join(self.folder, "php-builtin.log"), user=PHP_USER), "php -S")
        if not self.process:
            raise RuntimeError("php -S did not start")

    def stop(self):
        if self.process:
            self.process.stop()


class NginxFpm:
    name = "nginx + PHP-FPM"
    sapi = "fpm-fcgi"

    def __init__(self, folder, root, settings, guidance, name=None):
        """`guidance`: the lines of the server block before the one that
        hands ".php" files to PHP-FPM (the export's README asks a user to
        put its lines there)."""
        self.folder = folder
        self.root = root
        self.settings = settings
        self.guidance = guidance
        if name:
            self.name = name
        self.port = 0
        self.fpm = None
        self.nginx = None

    def start(self):
        fpm = find_program("/usr/sbin/php-fpm8.2", "php-fpm8.2", "php-fpm")
        nginx = find_program("/usr/sbin/nginx", "nginx")
        d = self.folder
        for sub in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"):
            os.makedirs(os.path.join(d, sub), exist_ok=True)
        sock = os.path.join(d, "fpm.sock")
        # PHP runs as the user that runs the tests, like php -S (under root:
        # the PHP user); nginx reads the site as that user too.
        lines = ["[global]", "pid = " + os.path.join(d, "fpm.pid"),
                 "error_log = " + os.path.join(d, "fpm.log"), "daemonize = no", "",
                 "[formapp]", "listen = " + sock, "listen.mode = 0600", "pm = static",
                 "pm.max_children = 4", "catch_workers_output = yes",
                 "decorate_workers_output = no"]
        if IS_ROOT:
            lines += ["user = " + PHP_USER, "group = " + PHP_USER]
        for key, value in self.settings.items():
            lines.append("php_admin_value[%s] = %s" % (key, value))
        with open(os.path.join(d, "fpm.conf"), "w") as f:
            f.write("\n".join(lines) + "\n")
        argv = [fpm, "--nodaemonize", "--fpm-config", os.path.join(d, "fpm.conf"), "--prefix", d]
        self.fpm = Process(argv, os.path.join(d, "fpm.out"))
        end = time.monotonic() + START_LIMIT
        while not os.path.exists(sock):
            if not self.fpm.running() or time.monotonic() > end:
                raise RuntimeError("php-fpm did not start: " + read(os.path.join(d, "fpm.out")) +
                                   read(os.path.join(d, "fpm.log")))
            time.sleep(0.05)

        for _ in range(5):
            self.port = free_port()
            conf = "\n".join([
                "daemon off;", "master_process on;", "worker_processes 1;",
                "user root root;" if IS_ROOT else "",
                "pid %s/nginx.pid;" % d, "error_log %s/nginx-error.log info;" % d,
                "events { worker_connections 64; }",
                "http {",
                "  include /etc/nginx/mime.types;",
                "  default_type application/octet-stream;",
                "  access_log %s/access.log;" % d,
                "  client_body_temp_path %s/client_body;" % d,
                "  proxy_temp_path %s/proxy;" % d,
                "  fastcgi_temp_path %s/fastcgi;" % d,
                "  uwsgi_temp_path %s/uwsgi;" % d,
                "  scgi_temp_path %s/scgi;" % d,
                "  client_max_body_size 32m;",
                "  server {",
                "    listen 127.0.0.1:%d;" % self.port,
                "    root %s;" % self.root,
                self.guidance,
                "    location ~ \\.php$ {",
                "      try_files $uri =404;",
                "      include /etc/nginx/fastcgi_params;",
                "      fastcgi_param SCRIPT_FILENAME $document_root$fastcgi_script_name;",
                "      fastcgi_pass unix:%s;" % sock,
                "    }",
                "  }",
                "}", ""])
            with open(os.path.join(d, "nginx.conf"), "w") as f:
                f.write(conf)
            self.nginx = Process([nginx, "-p", d + "/", "-e", d + "/nginx-error.log",
                                  "-c", d + "/nginx.conf"], os.path.join(d, "nginx.out"))
            try:
                wait_until_listening(self.nginx, self.port, "nginx")
                return
            except RuntimeError:
                if self.nginx.running():
                    raise
        raise RuntimeError("nginx did not start: " + read(os.path.join(d, "nginx-error.log")))

    def stop(self):
        if self.nginx:
            self.nginx.stop()
        if self.fpm:
            self.fpm.stop()


class ApacheModPhp:
    """Debian's Apache 2.4 with mod_php (the prefork MPM it needs), set up as
    Debian's own configuration sets up a site: the folder's options
    `Indexes` and `FollowSymLinks`, the modules Debian enables, PHP for
    ".php" files. `override` is the site's AllowOverride: "None" (Debian's
    default, which ignores every .htaccess file) or "All"."""

    MODULES = ["mpm_prefork", "authz_core", "authz_host", "authn_core", "access_compat",
               "alias", "dir", "autoindex", "env", "mime", "negotiation", "setenvif",
               "filter", "deflate", "reqtimeout"]
    sapi = "apache2handler"

    def __init__(self, folder, root, settings, override):
        self.folder = folder
        self.root = root
        self.settings = settings
        self.override = override
        self.name = "Apache + mod_php (AllowOverride %s)" % override
        self.port = 0
        self.process = None

    def start(self):
        apache = find_program("/usr/sbin/apache2", "apache2")
        modules = "/usr/lib/apache2/modules"
        php = os.path.join(modules, "libphp8.2.so")
        if not os.path.exists(php):
            raise RuntimeError("missing mod_php: " + php)
        d = self.folder

        def start(port):
            conf = ["ServerRoot " + d, "DefaultRuntimeDir " + d, "PidFile %s/apache.pid" % d,
                    "Listen 127.0.0.1:%d" % port, "ServerName 127.0.0.1",
                    "ErrorLog %s/apache-error.log" % d, "LogLevel warn",
                    "StartServers 2", "MinSpareServers 2", "MaxSpareServers 4",
                    "MaxRequestWorkers 12"]
            conf += ["LoadModule %s_module %s/mod_%s.so" % (m, modules, m) for m in self.MODULES]
            conf += ["LoadModule php_module " + php]
            if PHP_USER:
                conf += ["User " + PHP_USER, "Group " + PHP_USER]
            conf += [
                "TypesConfig /etc/mime.types",
                "DirectoryIndex index.html index.cgi index.pl index.php index.xhtml index.htm",
                "AccessFileName .htaccess",
                "<FilesMatch \"^\\.ht\">", "  Require all denied", "</FilesMatch>",
                "<Directory />", "  Options FollowSymLinks", "  AllowOverride None",
                "  Require all denied", "</Directory>",
                "DocumentRoot " + self.root,
                "<Directory %s>" % self.root, "  Options Indexes FollowSymLinks",
                "  AllowOverride " + self.override, "  Require all granted", "</Directory>",
                "<FilesMatch \".+\\.ph(ar|p|tml)$\">", "  SetHandler application/x-httpd-php",
                "</FilesMatch>"]
            for key, value in self.settings.items():
                conf.append("php_admin_value %s \"%s\"" % (key, value))
            with open(os.path.join(d, "apache.conf"), "w") as f:
                f.write("\n".join(conf) + "\n")
            return Process([apache, "-f", os.path.join(d, "apache.conf"), "-DFOREGROUND"],
                           os.path.join(d, "apache.out"))

        self.port, self.process = start_on_a_free_port(start, "apache2")
        if self.process:
            return
        raise RuntimeError("apache2 did not start: " + read(os.path.join(d, "apache-error.log")) +
                           read(os.path.join(d, "apache.out")))

    def stop(self):
        if self.process:
            self.process.stop()


def run_openssl(*args):
    result = subprocess.run([find_program("/usr/bin/openssl", "openssl")] + list(args),
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError("openssl %s failed: %s" % (args[0], result.stderr))


def make_certificates(folder, hosts):
    """A test CA made now, and a server certificate of it for `hosts`.
    Returns (CA certificate, server certificate, server key)."""
    ca_key, ca_pem = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, pem = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    run_openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", ca_key, "-out", ca_pem, "-days", "2", "-subj", "/CN=Form app test CA")
    with open(ext, "w") as f:
        f.write("basicConstraints = CA:FALSE\nkeyUsage = critical,digitalSignature\n"
                "extendedKeyUsage = serverAuth\nsubjectAltName = %s\n"
                % ",".join("DNS:" + h for h in hosts))
    run_openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-keyout", key, "-out", csr, "-subj", "/CN=" + hosts[0])
    run_openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-set_serial",
                str(4000 + os.getpid()), "-out", pem, "-days", "2", "-extfile", ext)
    return ca_pem, pem, key


class MailingListStandIn:
    """tests/peers/mailchimp_standin.py over HTTPS with a certificate of the
    test CA for the data-centre host "us6.localhost"."""

    def __init__(self, folder, account, api_key, stall):
        self.folder = folder
        self.account = account
        self.api_key = api_key
        self.stall = stall
        self.port = 0
        self.process = None
        self.log = os.path.join(folder, "requests.log")
        self.ca = ""

    def start(self):
        self.ca, cert, key = make_certificates(self.folder, ["us6.localhost"])
        with open(os.path.join(self.folder, "account.json"), "w") as f:
            json.dump(self.account, f)
        with open(os.path.join(self.folder, "key.txt"), "w") as f:
            f.write(self.api_key)
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "peers",
                              "mailchimp_standin.py")
        self.process = subprocess.Popen(
            [sys.executable, "-u", script, "--log", self.log,
             "--data", os.path.join(self.folder, "account.json"),
             "--api-key-file", os.path.join(self.folder, "key.txt"),
             "--stall", self.stall, "--cert", cert, "--key", key],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            start_new_session=True, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            self.stop()
            raise RuntimeError("the mailing-list stand-in did not start: " + line)
        self.port = int(line.split()[1])

    def requests(self):
        return read(self.log).splitlines()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=STOP_LIMIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=STOP_LIMIT)
        if self.process and self.process.stdout:
            self.process.stdout.close()
