#!/usr/bin/env python3
"""The exported form's server application against real servers.

Starts MariaDB in a temporary folder, has formapp_exporter (the real editor
page and desktop code) export the fixture form once per configuration, serves
the exports with PHP's built-in server, with nginx + PHP-FPM (with the
README's lines, without them, and after a block for static files) and with
Apache + mod_php (.htaccess files ignored, and read), and posts to them as a
browser does: valid and invalid submissions, uploads, bots, a
database that is down, stopped or not strict, a page opened before an
export again, the emails (caught by a sendmail stand-in, refused
by one, and only the auto-responses refused by another), payments through the three gateways, the mailing-list
subscription against the service's stand-in, and what a visitor can fetch of
the stored submissions on each server. Run by CTest (label integration) under a display:

    run_formapp_tests.py --exporter build/tests/integration/formapp/formapp_exporter
"""

import argparse
import csv
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402
from formapp_support import (ACCOUNT, API_KEY, CLIENT_FRONT, COPIES, DB_NAME, DB_PASSWORD, DB_USER,  # noqa: E402
                             EARLIER_LOG, EARLIER_MANY, EARLIER_ROWS, EARLIER_STORAGE, EARLIER_UPLOAD, ENV, HAND_EDITED,
                             FORMS, LISTS, OWNER_SETTINGS, STALL, earlier_uploads, form_folder, read_text,
                             storage_folder)
from csv_columns import CsvColumnsTests  # noqa: E402
from kept_and_confirmed import (EarlierPagesTests, PlainTextMailTests, StoresTests,  # noqa: E402
                                UnpayableOrderTests)
from limits_and_abuse import (AutoResponseKeysTests, AutoResponseThrottleTests, PaymentRecordsTests,  # noqa: E402
                              VisitorAimedMailTests)
from served_form import ExportTests, MailTransportFailsTests, ServedForm  # noqa: E402
from storage_on_every_server import EarlierStorageMergedTests, StorageOnEveryServer  # noqa: E402
from stored_data_privacy import (OwnerStorageOutsideTheSite, StorageRefusedWithTheReadmeLines,  # noqa: E402
                                 StoredDataStaysPrivate)

# ------------------------------------------------------------------ tests
# The test cases are made here, in the module unittest runs: each puts tests
# of the modules beside this one on the peer main() started for it.


class BuiltinServer(ServedForm, StoredDataStaysPrivate, StorageOnEveryServer, OwnerStorageOutsideTheSite,
                    unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = ENV["builtin"]


class NginxWithoutTheReadmeLines(StoredDataStaysPrivate, StorageOnEveryServer, unittest.TestCase):
    """nginx as a host sets it up for PHP, without the README's lines."""

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["nginx-bare"]


class NginxWithAnEarlierStaticFileLocation(StoredDataStaysPrivate, StorageOnEveryServer,
                                           StorageRefusedWithTheReadmeLines, unittest.TestCase):
    """The README's lines after a block for static files that matches the
    CSV file, the log and pages: nginx takes the first regular expression
    that matches, so only the README's prefix line keeps the storage."""

    refuses_storage = True

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["nginx-static"]


class ApacheIgnoringHtaccess(StoredDataStaysPrivate, StorageOnEveryServer, unittest.TestCase):
    """Debian's stock site: AllowOverride None, Options Indexes. PHP runs
    there as in the set-up below, which runs every test of a served form."""

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["apache-none"]


class ApacheReadingHtaccess(ServedForm, StoredDataStaysPrivate, StorageOnEveryServer, unittest.TestCase):
    refuses_storage = True

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["apache-all"]


class MailTransportFails(MailTransportFailsTests, unittest.TestCase):
    pass


class NginxFpmServer(ServedForm, StoredDataStaysPrivate, StorageOnEveryServer, StorageRefusedWithTheReadmeLines,
                     unittest.TestCase):
    """nginx with the lines the export's README gives for it."""

    refuses_storage = True

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["nginx"]


class Export(ExportTests, unittest.TestCase):
    pass


class EarlierStorageMerged(EarlierStorageMergedTests, unittest.TestCase):
    pass


class AutoResponseThrottle(AutoResponseThrottleTests, unittest.TestCase):
    pass


class AutoResponseKeys(AutoResponseKeysTests, unittest.TestCase):
    pass


class PaymentRecords(PaymentRecordsTests, unittest.TestCase):
    pass


class VisitorAimedMail(VisitorAimedMailTests, unittest.TestCase):
    pass


class CsvColumns(CsvColumnsTests, unittest.TestCase):
    pass


class EarlierPages(EarlierPagesTests, unittest.TestCase):
    pass


class Stores(StoresTests, unittest.TestCase):
    pass


class UnpayableOrder(UnpayableOrderTests, unittest.TestCase):
    pass


class PlainTextMail(PlainTextMailTests, unittest.TestCase):
    pass


# ------------------------------------------------------------------ setup

MAIL_CHECK = """<?php
// The capture of PHP's mail function, checked from inside each server.
$to = isset($_GET['to']) ? $_GET['to'] : '';
echo mail($to, 'Capture check ' . PHP_SAPI,
          "Body line\\n", array('From' => 'form@example.com')) ? 'sent' : 'failed';
"""


# A block for static files as many sites have one, before the README's
# lines: it matches the CSV file, the log and pages.
STATIC_FILES = "    location ~* \\.(css|js|png|jpe?g|gif|ico|svg|html?|csv|txt|log)$ { expires 7d; }\n"


def nginx_guidance():
    """The README's nginx lines as an owner fills them in: its lines for
    one form once for each form, with the form's real addresses."""
    readme = read_text(os.path.join(form_folder("Inline"), "qvapp", "README.txt"))
    block = re.search(r"^# nginx: begin\n(.*?)^# nginx: end$", readme, re.S | re.M)
    if not block:
        raise RuntimeError("the export's README has no nginx lines")
    projects = [form["project"] for form in FORMS] + sorted(COPIES)
    lines = []
    for line in block.group(1).splitlines(True):
        if "/path/to/form/" in line:
            lines += [line.replace("/path/to/form/", "/%s_exported/%s/" % (project, project)) for project in projects]
        else:
            lines.append(line)
    if len(lines) == len(block.group(1).splitlines()):
        raise RuntimeError("the README's nginx lines name no form")
    return "".join(lines)


CLIENT_FRONT_FILE = """<?php
// The tests' own front file: the client's address comes from a request
// header, so that one test client posts as many.
$_SERVER['REMOTE_ADDR'] = isset($_SERVER['HTTP_X_TEST_CLIENT']) ? (string) $_SERVER['HTTP_X_TEST_CLIENT'] : '';
require __DIR__ . '/%s/qvapp/index.php';
"""


def make_copies():
    """The copies of exports (COPIES), with their owner's settings, the
    tests' front file where they take one, and the storage folder an
    earlier version's export left, as it left it, where they hold one."""
    for name, (source, settings) in sorted(COPIES.items()):
        folder = os.path.join(ENV["site"], name + "_exported")
        shutil.copytree(os.path.join(ENV["site"], source + "_exported"), folder, symlinks=True)
        os.rename(os.path.join(folder, source), os.path.join(folder, name))
        os.rename(os.path.join(folder, source + ".php"), os.path.join(folder, name + ".php"))
        os.rename(os.path.join(folder, name, source + ".html"), os.path.join(folder, name, name + ".html"))
        set_owner_settings(name, settings)
        if name in CLIENT_FRONT:
            with open(os.path.join(folder, "as-client.php"), "w") as f:
                f.write(CLIENT_FRONT_FILE % name)
        if name.startswith(EARLIER_STORAGE):
            lay_earlier_storage(name, source)


def lay_earlier_storage(project, source):
    """The folder "storage" as an earlier version's export of the source
    form left it, its deny rules and an empty index page in every folder;
    for "Linked-" copies a link of that name to such a folder of the
    owner's outside the site. "Owned-" copies hold its log too, "Rushed-"
    copies many uploads (EARLIER_MANY)."""
    earlier = os.path.join(form_folder(project), "storage")
    if project.startswith("Linked-"):
        earlier = os.path.join(ENV["owner"], project)
        os.symlink(earlier, os.path.join(form_folder(project), "storage"))
    htaccess = read_text(os.path.join(storage_folder(project), ".htaccess"))
    index = read_text(os.path.join(storage_folder(project), "index.html"))
    for sub in ("", "csv", "files", "db"):
        os.makedirs(os.path.join(earlier, sub), exist_ok=True)
        for name, text in ((".htaccess", htaccess), ("index.html", index)):
            with open(os.path.join(earlier, sub, name), "w") as f:
                f.write(text)
    more = earlier_uploads(EARLIER_MANY if project.startswith("Rushed-") else 0)
    csv_name = [form["csv"] for form in FORMS if form["project"] == source][0]
    with open(os.path.join(earlier, "csv", csv_name), "w", encoding="utf-8-sig", newline="") as f:
        csv.writer(f).writerows(EARLIER_ROWS + [row for row, _, _ in more])
    for name, data in [(EARLIER_UPLOAD, b"%PDF earlier upload")] + [(name, data) for _, name, data in more]:
        with open(os.path.join(earlier, "files", name), "wb") as f:
            f.write(data)
    if project.startswith("Owned-"):
        with open(os.path.join(earlier, "qvapp.log"), "w") as f:
            f.write(EARLIER_LOG)


def make_exports(exporter, work, db_port, dead_port):
    ENV["versions"] = os.path.join(work, "versions")
    plan = {"destination": ENV["site"], "work": os.path.join(work, "projects"), "versions": ENV["versions"],
            "forms": []}
    for form in FORMS:
        entry = {"project": form["project"], "redirect": form["redirect"],
                 "address": form.get("address", ""), "csv": form["csv"]}
        if form["table"]:
            entry["database"] = {"server": "127.0.0.1",
                                 "port": dead_port if form["project"] == "DbDown" else db_port,
                                 "username": DB_USER, "password": DB_PASSWORD,
                                 "database": DB_NAME, "tablename": form["table"]}
        for member in ("email", "payment", "extensions", "again", "elements", "versions", "removed", "changes"):
            if member in form:
                entry[member] = form[member]
        if "mailchimp" in form:
            entry["mailchimp"] = {"key": API_KEY, "lists": LISTS[form["mailchimp"]]}
        plan["forms"].append(entry)
    plan_path = os.path.join(work, "plan.json")
    with open(plan_path, "w") as f:
        json.dump(plan, f)
    env = dict(os.environ, QV_FORMAPP_PLAN=plan_path)
    result = subprocess.run([exporter], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, timeout=300)
    if result.returncode != 0:
        raise RuntimeError("the export failed:\n" + result.stdout[-8000:] + result.stderr[-8000:])
    os.remove(os.path.join(form_folder("Embedded"), "Embedded.html"))
    edit_patterns_by_hand()


def edit_patterns_by_hand():
    """The patterns of HAND_EDITED, put into the Limits form's form.cfg.php
    as an owner edits it: the editor refuses them."""
    path = os.path.join(form_folder("Limits"), "form.cfg.php")
    text = read_text(path)
    end = text.index("?>") + 2
    configuration = json.loads(text[end:])
    for name, pattern in HAND_EDITED.items():
        configuration["rules"][name]["pattern"] = pattern
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:end] + " " + json.dumps(configuration))


def set_owner_settings(project, settings):
    """Settings added to the end of a form's user.cfg.php, as an owner
    edits it: later entries of the array replace the defaults."""
    path = os.path.join(form_folder(project), "user.cfg.php")
    text = read_text(path)
    lines = "".join("    %s => %s,\n" % (json.dumps(k), json.dumps(v)) for k, v in settings.items())
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace(");", lines + ");", 1) if text.rstrip().endswith(");") else text)


def point_at_the_stand_in(lists):
    """The owner's settings of the forms that subscribe: the stand-in's
    domain, the test CA (except where the certificate must fail) and a short
    time-out."""
    for form in FORMS:
        if "mailchimp" not in form:
            continue
        set_owner_settings(form["project"], {"mailing_list_domain": "localhost:%d" % lists.port,
                                             "mailing_list_ca_file": lists.ca if form.get("trust", True) else "",
                                             "mailing_list_timeout": 3})


def report_servers(work):
    """The tail of every log the servers and stand-ins wrote, for a failure
    that shows only once in many runs: its output is all there is."""
    for folder, _, files in sorted(os.walk(work)):
        if os.path.relpath(folder, work).split(os.sep)[0] == "site":
            continue
        for name in sorted(files):
            if not name.endswith((".log", ".err")):
                continue
            lines = peers.read(os.path.join(folder, name)).splitlines()
            if lines:
                print("---- %s (last %d of %d lines)" % (os.path.relpath(os.path.join(folder, name), work),
                                                        min(len(lines), 40), len(lines)))
                print("\n".join(lines[-40:]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exporter", required=True)
    parser.add_argument("--keep", action="store_true", help="leave the temporary folder also after a pass")
    args, rest = parser.parse_known_args()

    work = tempfile.mkdtemp(prefix="qv-formapp-")
    ENV["site"] = os.path.join(work, "site")
    started = []
    ok = False
    # A port that refuses connections for as long as the tests run: bound,
    # never listening.
    dead = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    dead.bind(("127.0.0.1", 0))
    try:
        os.makedirs(os.path.join(work, "mariadb"))
        mariadb = peers.MariaDb(os.path.join(work, "mariadb"))
        mariadb.start()
        started.append(mariadb)
        ENV["mariadb"] = mariadb
        quoted = DB_PASSWORD.replace("\\", "\\\\").replace("'", "\\'")
        mariadb.sql("CREATE DATABASE %s CHARACTER SET utf8mb4; "
                    "CREATE USER '%s'@'127.0.0.1' IDENTIFIED BY '%s'; "
                    "GRANT ALL ON %s.* TO '%s'@'127.0.0.1';" % (DB_NAME, DB_USER, quoted, DB_NAME, DB_USER))

        make_exports(args.exporter, work, mariadb.port, dead.getsockname()[1])
        with open(os.path.join(ENV["site"], "mail-check.php"), "w") as f:
            f.write(MAIL_CHECK)
        # A storage folder an owner chose outside the site.
        ENV["outside"] = os.path.join(work, "outside", "private")
        os.makedirs(ENV["outside"])

        os.makedirs(os.path.join(work, "lists"))
        lists = peers.MailingListStandIn(os.path.join(work, "lists"), ACCOUNT, API_KEY, STALL)
        lists.start()
        started.append(lists)
        ENV["lists"] = lists
        point_at_the_stand_in(lists)
        for project, settings in OWNER_SETTINGS.items():
            set_owner_settings(project, settings)
        # Folders of the owners' own outside the site, which PHP may read.
        ENV["owner"] = os.path.join(work, "owner")
        os.makedirs(ENV["owner"])
        make_copies()

        sendmail, ENV["mail"] = peers.write_capture_script(work)
        refusing = os.path.join(work, "refuse-mail.sh")
        with open(refusing, "w") as f:
            f.write("#!/bin/sh\ncat > /dev/null\nexit 1\n")
        # Refuses the auto-responses, which say what they are in their
        # headers, and hands the rest to the capture.
        no_replies = os.path.join(work, "refuse-replies.sh")
        with open(no_replies, "w") as f:
            f.write("#!/bin/sh\n"
                    "message=$(cat)\n"
                    "if printf '%s\\n' \"$message\" | sed '/^\\r\\{0,1\\}$/q' | grep -qi '^Auto-Submitted:'; then\n"
                    "    exit 1\n"
                    "fi\n"
                    "printf '%s\\n' \"$message\" | exec \"$@\"\n")
        guidance = nginx_guidance()

        def settings(name, mail=sendmail):
            return peers.php_settings(os.path.join(work, name), mail)

        servers = {
            "builtin": lambda: peers.PhpBuiltin(os.path.join(work, "builtin"), ENV["site"], settings("builtin")),
            "nginx": lambda: peers.NginxFpm(os.path.join(work, "nginx"), ENV["site"], settings("nginx"),
                                            guidance),
            "nginx-bare": lambda: peers.NginxFpm(os.path.join(work, "nginx-bare"), ENV["site"],
                                                 settings("nginx-bare"), "", "nginx + PHP-FPM, no README lines"),
            "nginx-static": lambda: peers.NginxFpm(os.path.join(work, "nginx-static"), ENV["site"],
                                                   settings("nginx-static"), STATIC_FILES + guidance,
                                                   "nginx + PHP-FPM, static files first"),
            "apache-none": lambda: peers.ApacheModPhp(os.path.join(work, "apache-none"), ENV["site"],
                                                      settings("apache-none"), "None"),
            "apache-all": lambda: peers.ApacheModPhp(os.path.join(work, "apache-all"), ENV["site"],
                                                     settings("apache-all"), "All"),
            "nomail": lambda: peers.PhpBuiltin(os.path.join(work, "nomail"), ENV["site"],
                                               settings("nomail", "/bin/sh " + refusing)),
            "noreply": lambda: peers.PhpBuiltin(os.path.join(work, "noreply"), ENV["site"],
                                                settings("noreply", "/bin/sh %s %s" % (no_replies, sendmail))),
        }
        for name in servers:
            os.makedirs(os.path.join(work, name))
        # The servers' PHP writes the site's storage, the caught mail and its
        # own log; it reaches them through the work folder.
        os.chmod(work, 0o711)
        peers.hand_to_php_user(ENV["site"], ENV["mail"], os.path.join(work, "outside"),
                               *(os.path.join(work, name) for name in servers))
        for name, make in servers.items():
            server = make()
            server.start()
            started.append(server)
            ENV[name] = server

        program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
        ok = program.result.wasSuccessful()
        # Every notice and warning of PHP is a fault of the application,
        # except PHP's own word on the bodies the size tests send on purpose.
        # The application's own failure lines land there too where its
        # storage folder takes none.
        for name in servers:
            errors = "".join(
                line for line in peers.read(os.path.join(work, name, "php-errors.log")).splitlines(True)
                if not re.search(r"PHP Warning:  (POST Content-Length of \d+ bytes exceeds the limit|"
                                 r"Actual POST length does not match Content-Length|"
                                 r"Maximum number of allowable file uploads has been exceeded)|"
                                 r"\] Form application: ", line))
            if errors:
                print("PHP reported problems (%s):\n%s" % (name, errors))
                ok = False
        return 0 if ok else 1
    finally:
        for peer in reversed(started):
            peer.stop()
        dead.close()
        # A failure keeps the work folder (the servers' logs and
        # configuration, the site with its storage) and names it.
        if not ok:
            report_servers(work)
            print("work folder, kept: " + work)
        elif not args.keep:
            subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    sys.exit(main())
