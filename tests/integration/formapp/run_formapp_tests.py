#!/usr/bin/env python3
"""The exported form's server application against real servers.

Starts MariaDB in a temporary folder, has formapp_exporter (the real editor
page and desktop code) export the fixture form once per configuration, serves
the exports with PHP's built-in server, with nginx + PHP-FPM (with the
README's lines, without them, and after a block for static files) and with
Apache + mod_php (.htaccess files ignored, and read), and posts to them as a
browser does: valid and invalid submissions, uploads, bots, a
database that is down, the emails (caught by a sendmail stand-in, and
refused by one), payments through the three gateways, the mailing-list
subscription against the service's stand-in, and what a visitor can fetch of
the stored submissions on each server. Run by CTest (label integration) under a display:

    run_formapp_tests.py --exporter build/tests/integration/formapp/formapp_exporter
"""

import argparse
import concurrent.futures
import csv
import email
import email.policy
import hashlib
import hmac
import html
import html.parser
import http.client
import json
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peers  # noqa: E402

DB_USER = "qvform"
# Quotes and a semicolon: the password goes through PDO as it is.
DB_PASSWORD = "S3cret'\";pw"
DB_NAME = "qvforms"

# The exports: project name, confirmation, where submissions go.
FORMS = [
    {"project": "Inline", "redirect": "inline", "csv": "inline-results.csv", "table": "inline_results"},
    {"project": "Confirm", "redirect": "confirmpage", "csv": "confirm.csv", "table": "confirm_results"},
    {"project": "Goto", "redirect": "gotopage", "address": "https://www.example.com/thanks.html?from=form",
     "csv": "goto.csv", "table": "goto_results"},
    # The owner embedded the form in a page of their own and removed the
    # exported page: errors come on a page of the application's.
    {"project": "Embedded", "redirect": "inline", "csv": "embedded.csv", "table": "embedded_results"},
    # The database server named in the settings does not answer.
    {"project": "DbDown", "redirect": "inline", "csv": "dbdown.csv", "table": "dbdown_results"},
    # Both emails, and the subscription to the stand-in's list.
    {"project": "Mailed", "redirect": "inline", "csv": "mailed.csv", "table": "mailed_results",
     "email": {"notification": {"to": "owner@example.com", "cc": "office@example.com",
                                "bcc": "archive@example.com", "from": "forms@example.com",
                                "replyto": "[email]", "subject": "Sign-up from [fullname]: [message]",
                                "template": "classic"},
               "autoresponse": {"to": "[email]", "from": "forms@example.com",
                                "subject": "Thanks, [fullname]", "template": "receipt"}},
     "mailchimp": "good"},
    # The service's certificate is not one this server trusts.
    {"project": "ListUntrusted", "redirect": "inline", "csv": "untrusted.csv", "table": "untrusted_results",
     "mailchimp": "good", "trust": False},
    # The service takes the request and never answers.
    {"project": "ListStalls", "redirect": "inline", "csv": "stalls.csv", "table": "stalls_results",
     "mailchimp": "stalling"},
    {"project": "Paid", "redirect": "inline", "csv": "paid.csv", "table": "paid_results",
     "payment": {"fixedprice": "5.00", "invoicelabel": "Registration fee", "currency": "EUR",
                 "symbol": "\u20ac", "type": "redirect",
                 "paypal": {"business": "shop@example.com", "token": "pdt-Token_1"},
                 "authorizenet": {"login": "an-login", "key": "Tr4ns&Key~x", "test": True},
                 "2co": {"vendor": "901234", "secret": "s3cr3t", "test": False}}},
    {"project": "Invoiced", "redirect": "confirmpage", "csv": "invoiced.csv", "table": "invoiced_results",
     "payment": {"fixedprice": "1,000.00", "invoicelabel": "Membership", "currency": "USD",
                 "symbol": "$", "type": "invoice", "paypal": {"business": "shop@example.com", "token": "t"}}},
    # The owner takes pages and pictures as uploads; exported twice into the
    # same place, as an owner who changed the form does.
    {"project": "Private", "redirect": "inline", "csv": "private.csv", "table": "private_results",
     "extensions": "pdf, html, svg", "again": True},
    # Elements of its own: an owner's pattern, a field named like the CSV's
    # time column, an upload without a limit of its own, and more upload
    # fields than PHP takes files in one request.
    {"project": "Limits", "redirect": "inline", "csv": "limits.csv", "table": "limits_results",
     "elements": [{"type": "text", "name": "code", "label": "Code", "properties": {"pattern": "([A-Za-z]+ ?)+"}},
                  {"type": "text", "name": "Submitted", "label": "Submitted"},
                  {"type": "fileupload", "name": "document", "label": "Document"}] +
                 [{"type": "fileupload", "name": "file%d" % n, "label": "File %d" % n} for n in range(1, 20)]},
    # The auto-response under the owner's small bounds (OWNER_SETTINGS).
    {"project": "Throttled", "redirect": "inline", "csv": "throttled.csv", "table": "throttled_results",
     "email": {"notification": {"to": "owner@example.com", "from": "forms@example.com",
                                "subject": "Sign-up from [fullname]", "template": "classic"},
               "autoresponse": {"to": "[email]", "from": "forms@example.com",
                                "subject": "Thanks, [fullname]", "template": "receipt"}}},
    # Payments through the three gateways with the notification; its table
    # is made beforehand as an earlier version made it.
    {"project": "Ledger", "redirect": "inline", "csv": "ledger.csv", "table": "ledger_results",
     "email": {"notification": {"to": "ledger@example.com", "from": "forms@example.com",
                                "subject": "Order from [fullname]", "template": "classic"}},
     "payment": {"fixedprice": "5.00", "invoicelabel": "Registration fee", "currency": "EUR",
                 "symbol": "\u20ac", "type": "redirect",
                 "paypal": {"business": "shop@example.com", "token": "pdt-Token_1"},
                 "authorizenet": {"login": "an-login", "key": "Tr4ns&Key~x", "test": True},
                 "2co": {"vendor": "901234", "secret": "s3cr3t", "test": False}}},
]

# What owners set in user.cfg.php besides the mailing-list service: the
# form the tests mail most often has no bounds on its auto-responses, one
# form has small ones.
OWNER_SETTINGS = {
    "Mailed": {"auto_responses_per_address": 0, "auto_responses_per_client": 0},
    "Throttled": {"auto_responses_per_address": 2, "auto_responses_per_client": 4},
}

API_KEY = "0123456789abcdef0123456789abcdef-us6"
STALL = "slowlist"
LISTS = {
    "good": [{"id": "list1", "name": "Newsletter", "subscribe": "topic=Option 1",
              "unsubscribe": "topic=Option 3", "double_optin": True,
              "fields": {"EMAIL": "email", "FNAME": "fullname", "VISIT": "visit"}}],
    "stalling": [{"id": STALL, "name": "Slow", "subscribe": "Always", "unsubscribe": "Never",
                  "double_optin": False, "fields": {"EMAIL": "email"}}],
}
ACCOUNT = {"lists": [
    {"id": "list1", "name": "Newsletter",
     "merge_fields": [{"tag": "FNAME", "name": "First name", "type": "text"},
                      {"tag": "VISIT", "name": "Visit", "type": "date"}]},
    {"id": STALL, "name": "Slow", "merge_fields": []},
]}

ENV = {}


def form_folder(project):
    return os.path.join(ENV["site"], project + "_exported", project)


def front(project):
    return "/%s_exported/%s.php" % (project, project)


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


# ---------------------------------------------------------------- requests

def multipart(fields, files):
    boundary = "----qvformapp" + uuid.uuid4().hex
    out = bytearray()
    for name, value in fields:
        out += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"\r\n\r\n" % (boundary, name)).encode()
        out += value.encode("utf-8") + b"\r\n"
    for name, filename, data in files:
        out += ("--%s\r\nContent-Disposition: form-data; name=\"%s\"; filename=\"%s\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\n" % (boundary, name, filename)).encode()
        out += data + b"\r\n"
    out += ("--%s--\r\n" % boundary).encode()
    return bytes(out), "multipart/form-data; boundary=" + boundary


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body
        self.text = body.decode("utf-8", "replace")
        self.page = Page(self.text)


def request(server, method, path, body=None, content_type=None):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    try:
        headers = {"Content-Type": content_type} if content_type else {}
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        return Answer(response.status, {k.lower(): v for k, v in response.getheaders()}, response.read())
    finally:
        connection.close()


def post(server, project, fields, files=()):
    body, content_type = multipart(fields, files)
    return request(server, "POST", front(project), body, content_type)


def person(marker, **changes):
    """A submission as a person sends it from the page: every field, the
    trap for bots left empty and the time the page was open."""
    values = {
        "fullname": "Zo\u00eb <b>\u00d6berg</b> " + marker,
        "email": "zoe@example.com",
        "quantity": "3",
        "topic": "Option 1",
        "extras[]": ["Option 1", "Option 3"],
        "visit": "2025-03-14",
        "message": "Two\r\nlines",
        "_qv_website": "",
        "_qv_elapsed": "8000",
    }
    values.update(changes)
    fields = []
    for name, value in values.items():
        if value is None:
            continue
        for v in value if isinstance(value, list) else [value]:
            fields.append((name, v))
    return fields


class Page(html.parser.HTMLParser):
    """Elements of an answer with their attributes and text."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.elements = []
        self.open = []
        self.feed(text)

    def handle_starttag(self, tag, attrs):
        element = {"tag": tag, "attrs": dict(attrs), "text": ""}
        self.elements.append(element)
        if tag not in ("input", "meta", "link", "br", "img", "base", "hr"):
            self.open.append(element)

    def handle_endtag(self, tag):
        for i in range(len(self.open) - 1, -1, -1):
            if self.open[i]["tag"] == tag:
                del self.open[i:]
                break

    def handle_data(self, data):
        for element in self.open:
            element["text"] += data

    def by_id(self, ident):
        for element in self.elements:
            if element["attrs"].get("id") == ident:
                return element
        return None

    def by_class(self, cls):
        return [e for e in self.elements if cls in (e["attrs"].get("class") or "").split()]

    def named(self, name):
        return [e for e in self.elements if e["attrs"].get("name") == name]


# ---------------------------------------------------------------- storage

STORAGE_NAME = re.compile(r"storage-[0-9a-f]{32}")
# What the export and the application put into every folder besides what
# they keep there: the deny rules and an empty index page.
PROTECTION_FILES = (".htaccess", "index.html")


def storage_folder(project):
    """The form's storage folder: the one folder beside qvapp whose name the
    export made at random."""
    folder = form_folder(project)
    names = [n for n in os.listdir(folder) if STORAGE_NAME.fullmatch(n)]
    if len(names) != 1:
        raise AssertionError("%s has no single storage folder: %s" % (folder, sorted(os.listdir(folder))))
    return os.path.join(folder, names[0])


def storage_address(project):
    """The storage folder's address on the servers, with a final "/"."""
    return "/%s_exported/%s/%s/" % (project, project, os.path.basename(storage_folder(project)))


def csv_rows(project, name):
    path = os.path.join(storage_folder(project), "csv", name)
    if not os.path.exists(path):
        return []
    # The file starts with a byte-order mark, for spreadsheets.
    with open(path, encoding="utf-8-sig", newline="") as f:
        return list(csv.reader(f))


def csv_row(project, name, marker):
    rows = csv_rows(project, name)
    found = [r for r in rows[1:] if any(marker in cell for cell in r)]
    return dict(zip(rows[0], found[0])) if len(found) == 1 else None


def db_rows(table, marker):
    mariadb = ENV["mariadb"]
    columns = [r[0] for r in mariadb.sql(
        "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='%s' "
        "AND TABLE_NAME='%s' ORDER BY ORDINAL_POSITION" % (DB_NAME, table))]
    if not columns:
        return []
    wanted = [c for c in columns if not c.startswith("_qvf_")]
    rows = mariadb.sql("SELECT %s FROM `%s` WHERE fullname LIKE '%%%s'" % (
        ", ".join("`%s`" % c for c in wanted), table, marker), DB_NAME)
    return [dict(zip(wanted, r)) for r in rows]


def db_file(table, marker):
    rows = ENV["mariadb"].sql("SELECT HEX(`_qvf_attachment`) FROM `%s` WHERE fullname LIKE '%%%s'"
                              % (table, marker), DB_NAME)
    return bytes.fromhex(rows[0][0]) if rows and rows[0][0] else None


def stored_files(project):
    folder = os.path.join(storage_folder(project), "files")
    return sorted(n for n in os.listdir(folder) if n not in PROTECTION_FILES)


def stored_name(cell):
    """The name on disk of an upload in its CSV or database cell, which
    names the visitor's file after it: "<stored> (<visitor's name>)"."""
    return cell.split(" (", 1)[0]


def log_text(project):
    path = os.path.join(storage_folder(project), "qvapp.log")
    return read_text(path) if os.path.exists(path) else ""


def kept_file(project, name):
    """The one file of that name the application keeps for the form."""
    found = [os.path.join(root, name) for root, _, files in os.walk(form_folder(project)) if name in files]
    if len(found) != 1:
        raise AssertionError("%d files %s for %s" % (len(found), name, project))
    return found[0]


def language_texts(project):
    """The texts of the export's own language file, as PHP reads them."""
    path = os.path.join(form_folder(project), "qvapp", "inc", "language.dat.php")
    out = subprocess.run(["php", "-r", "echo json_encode(require $argv[1]);", path],
                         capture_output=True, text=True, check=True, timeout=60).stdout
    return json.loads(out)


def new_marker():
    return "m" + uuid.uuid4().hex[:12]


# ------------------------------------------------------------------ mail

def mails_since(before):
    """The messages caught since `before` (a set of file names), parsed."""
    out = []
    for name in sorted(set(os.listdir(ENV["mail"])) - before):
        if name.startswith("."):
            continue
        with open(os.path.join(ENV["mail"], name), "rb") as f:
            raw = f.read()
        out.append((raw, email.message_from_bytes(raw, policy=email.policy.default)))
    return out


def caught():
    return set(os.listdir(ENV["mail"]))


def header_block(raw):
    """The raw header lines of a message, unfolded."""
    end = re.search(rb"\r?\n\r?\n", raw)
    head = raw[:end.start() if end else len(raw)].decode("ascii", "replace")
    return re.sub(r"\r?\n[ \t]+", " ", head).splitlines()


def html_part(message):
    return message.get_body(preferencelist=("html",)).get_content()


def gateway_forms(text):
    """The payment page's forms: {gateway: (action, [(name, value)])}."""
    forms = {}
    for m in re.finditer(r'<form method="post" class="qv-gateway" data-gateway="([^"]+)" action="([^"]+)">'
                         r'(.*?)</form>', text, re.S):
        fields = [(html.unescape(n), html.unescape(v)) for n, v in
                  re.findall(r'<input type="hidden" name="([^"]*)" value="([^"]*)">', m.group(3))]
        forms[m.group(1)] = (html.unescape(m.group(2)), fields)
    return forms


def list_requests(address):
    digest = hashlib.md5(address.lower().encode()).hexdigest()
    return [l for l in ENV["lists"].requests() if ("/members/" + digest) in l]


# ------------------------------------------------------------------ tests

class ServedForm:
    """The tests every server runs; `server` is set by the subclass."""

    server = None

    def test_a_valid_submission_is_stored_in_csv_and_mariadb_and_confirmed_inline(self):
        marker = new_marker()
        upload = b"%PDF-1.4 plan " + marker.encode()
        before = stored_files("Inline")
        answer = post(self.server, "Inline", person(marker), [("attachment", "../../Plan \u00e9t\u00e9.pdf", upload)])
        self.assertEqual(200, answer.status, answer.text)
        self.assertEqual("no-store", answer.headers.get("cache-control"))
        # The form's own page, its form replaced by the inline message with
        # the submitted values, escaped.
        self.assertIsNone(answer.page.by_id("qv-form"))
        message = answer.page.by_class("qv-inline-message")
        self.assertEqual(1, len(message), answer.text)
        self.assertIn("Thank you!", message[0]["text"])
        self.assertIn("Zo\u00eb <b>\u00d6berg</b> " + marker, message[0]["text"])
        self.assertNotIn("<b>\u00d6berg", answer.text)
        self.assertIn("Plan \u00e9t\u00e9.pdf", message[0]["text"])
        self.assertEqual("Inline/", answer.page.elements[[e["tag"] for e in answer.page.elements].index("base")]["attrs"]["href"])
        self.assertIn("Workshop sign-up", answer.text)

        row = csv_row("Inline", "inline-results.csv", marker)
        self.assertIsNotNone(row, csv_rows("Inline", "inline-results.csv"))
        self.assertEqual("zoe@example.com", row["email"])
        self.assertEqual("Option 1, Option 3", row["extras"])
        self.assertEqual("Two\nlines", row["message"])
        self.assertEqual("", row["company"])
        self.assertRegex(row["Submitted"], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")

        # The upload: under a name of the application's with an extension
        # no server shows or runs, byte for byte, in the storage folder and
        # in the database; the records name the visitor's file after it.
        stored = stored_name(row["attachment"])
        self.assertRegex(stored, r"^\d{8}-\d{6}-[0-9a-f]{16}\.bin$")
        self.assertEqual(stored + " (Plan \u00e9t\u00e9.pdf)", row["attachment"])
        self.assertEqual(sorted(before + [stored]), stored_files("Inline"))
        with open(os.path.join(storage_folder("Inline"), "files", stored), "rb") as f:
            self.assertEqual(upload, f.read())

        rows = db_rows("inline_results", marker)
        self.assertEqual(1, len(rows))
        self.assertEqual("Zo\u00eb <b>\u00d6berg</b> " + marker, rows[0]["fullname"])
        self.assertEqual("3", rows[0]["quantity"])
        self.assertEqual(row["attachment"], rows[0]["attachment"])
        self.assertIsNone(rows[0]["company"])
        self.assertEqual(upload, db_file("inline_results", marker))

    def test_each_confirmation_type_answers_as_the_settings_say(self):
        marker = new_marker()
        answer = post(self.server, "Confirm", person(marker))
        self.assertEqual(200, answer.status, answer.text)
        self.assertIn("<title>Success!</title>", answer.text)
        self.assertIn("The form is on its way.", answer.text)
        results = answer.page.by_class("qv-results")
        self.assertEqual(1, len(results))
        self.assertIn(marker, results[0]["text"])
        self.assertIsNotNone(csv_row("Confirm", "confirm.csv", marker))
        self.assertEqual(1, len(db_rows("confirm_results", marker)))

        marker = new_marker()
        answer = post(self.server, "Goto", person(marker))
        self.assertEqual(303, answer.status, answer.text)
        self.assertEqual("https://www.example.com/thanks.html?from=form", answer.headers.get("location"))
        self.assertIsNotNone(csv_row("Goto", "goto.csv", marker))
        self.assertEqual(1, len(db_rows("goto_results", marker)))

    def test_an_invalid_submission_shows_its_errors_in_the_form_and_stores_nothing(self):
        marker = new_marker()
        texts = language_texts("Inline")
        csv_before = csv_rows("Inline", "inline-results.csv")
        files_before = stored_files("Inline")
        answer = post(self.server, "Inline", person(marker, fullname="Z", email="zoe@example",
                                                    quantity="11", topic="Option 9",
                                                    message="kept <i>as typed</i> " + marker))
        self.assertEqual(422, answer.status, answer.text)
        expected = {
            "fullname": texts["minlength"].replace("%s", "2"),
            "email": texts["email"],
            "quantity": texts["max"].replace("%s", "10"),
            "topic": texts["choice"],
        }
        shown = {e["attrs"]["id"][4:-6]: e["text"] for e in answer.page.by_class("qv-error")}
        self.assertEqual(expected, shown)
        for name in expected:
            self.assertIn("qv-has-error", answer.page.by_id("qv-field-" + name)["attrs"]["class"])
        self.assertEqual(1, len(answer.page.by_class("qv-error-summary")))
        # What the person typed is back in the form, as text.
        self.assertEqual("Z", answer.page.named("fullname")[0]["attrs"]["value"])
        self.assertEqual("11", answer.page.named("quantity")[0]["attrs"]["value"])
        self.assertEqual("kept <i>as typed</i> " + marker, answer.page.named("message")[0]["text"])
        self.assertNotIn("<i>as typed", answer.text)
        checked = [e["attrs"]["value"] for e in answer.page.named("extras[]") if "checked" in e["attrs"]]
        self.assertEqual(["Option 1", "Option 3"], checked)
        # Its page still posts where it did, and still has the traps.
        self.assertEqual("../Inline.php", answer.page.by_id("qv-form")["attrs"]["action"])
        self.assertEqual(1, len(answer.page.named("_qv_website")))

        self.assertEqual(csv_before, csv_rows("Inline", "inline-results.csv"))
        self.assertEqual(files_before, stored_files("Inline"))
        self.assertEqual([], db_rows("inline_results", marker))

    def test_without_the_form_page_the_errors_come_on_a_page_in_the_form_language(self):
        marker = new_marker()
        texts = language_texts("Embedded")
        answer = post(self.server, "Embedded", person(marker, fullname=None, email="no address"))
        self.assertEqual(422, answer.status, answer.text)
        self.assertEqual(texts["required"], answer.page.by_id("qv-error-fullname")["text"])
        self.assertEqual(texts["email"], answer.page.by_id("qv-error-email")["text"])
        self.assertIn(texts["errors_title"], answer.page.elements[[e["tag"] for e in answer.page.elements].index("h1")]["text"])
        labels = [e["text"] for e in answer.page.elements if e["tag"] == "dt"]
        self.assertEqual(["Full name", "Email address"], labels)
        self.assertEqual([], db_rows("embedded_results", marker))
        self.assertIsNone(csv_row("Embedded", "embedded.csv", marker))

    def test_a_field_hidden_by_its_rule_is_neither_checked_nor_stored(self):
        # Topic 1: the company is out of view; what a request sends for it
        # anyway is dropped, and its required check does not apply.
        marker = new_marker()
        answer = post(self.server, "Inline", person(marker, company="=ACME " + marker))
        self.assertEqual(200, answer.status, answer.text)
        self.assertNotIn("ACME", answer.text)
        self.assertEqual("", csv_row("Inline", "inline-results.csv", marker)["company"])
        self.assertIsNone(db_rows("inline_results", marker)[0]["company"])

        # Topic 2: the company is asked for, and required.
        marker = new_marker()
        answer = post(self.server, "Inline", person(marker, topic="Option 2"))
        self.assertEqual(422, answer.status, answer.text)
        self.assertEqual(language_texts("Inline")["required"], answer.page.by_id("qvf-company:error")["text"])
        marker = new_marker()
        answer = post(self.server, "Inline", person(marker, topic="Option 2", company="ACME"))
        self.assertEqual(200, answer.status, answer.text)
        self.assertEqual("ACME", csv_row("Inline", "inline-results.csv", marker)["company"])

    def test_cells_a_spreadsheet_would_run_are_neutralised(self):
        for formula in ("=HYPERLINK(\"http://x\")", "+SUM(A1:A9)", "-2+3", "@cmd", "\tTAB"):
            with self.subTest(formula=formula):
                marker = new_marker()
                answer = post(self.server, "Inline", person(marker, message=formula))
                self.assertEqual(200, answer.status, answer.text)
                self.assertEqual("'" + formula, csv_row("Inline", "inline-results.csv", marker)["message"])
                # The database is no spreadsheet: it keeps the text.
                self.assertEqual(formula, db_rows("inline_results", marker)[0]["message"])

    def test_uploads_too_large_or_of_an_executable_type_are_refused(self):
        texts = language_texts("Inline")
        cases = [
            # name, bytes, status, message
            ("big.pdf", b"x" * (1024 * 1024 + 10), 422, texts["filesize"].replace("%s", "1")),
            ("beyond-php-limit.pdf", b"x" * (2 * 1024 * 1024 + 10), 422, texts["filesize"].replace("%s", "1")),
            ("shell.php", b"<?php echo 'run'; ?>", 422, texts["filetype_refused"]),
            ("shell.PhTmL", b"<?php echo 'run'; ?>", 422, texts["filetype_refused"]),
            ("notes.exe", b"MZ", 422, texts["filetype_refused"]),
            ("notes.docx", b"PK", 422, texts["filetype"].replace("%s", "pdf, txt, png")),
        ]
        for name, data, status, message in cases:
            with self.subTest(name=name):
                marker = new_marker()
                before = stored_files("Inline")
                answer = post(self.server, "Inline", person(marker), [("attachment", name, data)])
                self.assertEqual(status, answer.status, answer.text)
                self.assertEqual(message, answer.page.by_id("qvf-attachment:error")["text"])
                self.assertEqual(before, stored_files("Inline"))
                self.assertIsNone(csv_row("Inline", "inline-results.csv", marker))

        # Past what PHP takes at all: the submission is refused as a whole.
        marker = new_marker()
        answer = post(self.server, "Inline", person(marker), [("attachment", "huge.pdf", b"x" * (5 * 1024 * 1024))])
        self.assertEqual(413, answer.status, answer.text)
        self.assertIn(texts["too_large"], answer.text)
        self.assertIsNone(csv_row("Inline", "inline-results.csv", marker))

        # A double extension is checked by its last, and the name on disk
        # is ours.
        marker = new_marker()
        answer = post(self.server, "Inline", person(marker), [("attachment", "shell.php.txt", b"<?php")])
        self.assertEqual(200, answer.status, answer.text)
        self.assertRegex(csv_row("Inline", "inline-results.csv", marker)["attachment"],
                         r"^\d{8}-\d{6}-[0-9a-f]{16}\.bin \(shell\.php\.txt\)$")

    def test_bots_are_turned_away_and_people_without_scripts_are_not(self):
        texts = language_texts("Inline")
        cases = [
            # changes, status, message or None when accepted
            ({"_qv_website": "http://spam.example"}, 400, texts["refused"]),
            ({"_qv_elapsed": "500"}, 400, texts["too_fast"]),
            ({"_qv_elapsed": "2999"}, 400, texts["too_fast"]),
            ({"_qv_elapsed": "soon"}, 400, texts["refused"]),
            ({"_qv_elapsed": "3000"}, 200, None),
            # No page script: no time to judge by, the hidden field only.
            ({"_qv_elapsed": None}, 200, None),
            ({"_qv_elapsed": None, "_qv_website": None}, 200, None),
        ]
        for changes, status, message in cases:
            with self.subTest(changes=changes):
                marker = new_marker()
                answer = post(self.server, "Inline", person(marker, **changes))
                self.assertEqual(status, answer.status, answer.text)
                row = csv_row("Inline", "inline-results.csv", marker)
                if message is None:
                    self.assertIsNotNone(row)
                else:
                    self.assertIn(message, answer.text)
                    self.assertIsNone(row)
                    self.assertEqual([], db_rows("inline_results", marker))
        self.assertIn("[bot] refused: the hidden field was filled in", log_text("Inline"))

    def test_a_database_that_is_down_leaves_the_csv_row_and_a_logged_failure(self):
        marker = new_marker()
        answer = post(self.server, "DbDown", person(marker))
        self.assertEqual(500, answer.status, answer.text)
        texts = language_texts("DbDown")
        self.assertIn(texts["failure"], answer.text)
        reference = re.search(r"[0-9a-f]{12}", answer.page.by_class("qv-reference")[0]["text"]).group(0)
        self.assertIsNotNone(csv_row("DbDown", "dbdown.csv", marker))
        lines = [l for l in log_text("DbDown").splitlines() if reference in l]
        self.assertEqual(1, len(lines), log_text("DbDown"))
        self.assertIn("[database]", lines[0])
        self.assertNotIn(DB_PASSWORD, log_text("DbDown"))
        # The submitter sees nothing of the cause.
        self.assertNotIn("database", answer.text.lower())

    def test_submissions_at_the_same_moment_each_get_one_whole_row(self):
        markers = [new_marker() for _ in range(8)]
        with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
            statuses = list(pool.map(lambda m: post(self.server, "Confirm", person(m, message="x" * 3000 + m)).status, markers))
        self.assertEqual([200] * 8, statuses)
        rows = csv_rows("Confirm", "confirm.csv")
        self.assertEqual(1, sum(1 for r in rows if r and r[0] == "Submitted"))
        for m in markers:
            row = csv_row("Confirm", "confirm.csv", m)
            self.assertIsNotNone(row, m)
            self.assertEqual("x" * 3000 + m, row["message"])
        self.assertTrue(all(len(r) == len(rows[0]) for r in rows))

    def test_the_front_file_takes_submissions_only(self):
        answer = request(self.server, "GET", front("Inline"))
        self.assertEqual(405, answer.status)
        self.assertEqual("POST", answer.headers.get("allow"))
        self.assertIn(language_texts("Inline")["post_only"], answer.text)
        # Nothing was sent, so the page must not thank anybody.
        self.assertIn("<title>%s</title>" % language_texts("Inline")["post_only_title"], answer.text)
        self.assertNotIn(language_texts("Inline")["thank_you"], answer.text)

    def test_mail_leaves_php_through_the_capture(self):
        before = set(os.listdir(ENV["mail"]))
        answer = request(self.server, "GET", "/mail-check.php?to=owner%40example.com")
        self.assertEqual(200, answer.status, answer.text)
        self.assertEqual("sent", answer.text.strip())
        new = sorted(set(os.listdir(ENV["mail"])) - before)
        self.assertEqual(1, len(new), new)
        message = read_text(os.path.join(ENV["mail"], new[0]))
        self.assertIn("To: owner@example.com", message)
        self.assertIn("Subject: Capture check " + self.server.sapi, message)

    # ---------------------------------------------------------- emails

    def test_a_valid_submission_sends_both_emails_filled_from_their_templates(self):
        marker = new_marker()
        address = "zoe+%s@example.com" % marker
        upload = b"%PDF-1.4 attached " + marker.encode()
        before = caught()
        answer = post(self.server, "Mailed", person(marker, email=address),
                      [("attachment", "Plan \u00e9t\u00e9.pdf", upload)])
        self.assertEqual(200, answer.status, answer.text)
        self.assertIsNotNone(csv_row("Mailed", "mailed.csv", marker))
        mails = mails_since(before)
        self.assertEqual(2, len(mails), [m.get("Subject") for _, m in mails])
        by_to = {m["To"]: (raw, m) for raw, m in mails}
        fullname = "Zo\u00eb <b>\u00d6berg</b> " + marker

        raw, notification = by_to["owner@example.com"]
        self.assertEqual("forms@example.com", notification["From"])
        self.assertEqual(address, notification["Reply-To"])
        self.assertEqual("office@example.com", notification["Cc"])
        self.assertEqual("archive@example.com", notification["Bcc"])
        # The message's two lines, as one line of the subject.
        self.assertEqual("Sign-up from %s: Two lines" % fullname, notification["Subject"])
        body = html_part(notification)
        self.assertIn("You have a new form submission", body)
        self.assertNotIn("[_form_results_]", body)
        self.assertIn(html.escape(fullname, quote=False), body)
        self.assertNotIn("<b>\u00d6berg", body)
        self.assertIn("Option 1, Option 3", body)
        self.assertIn(fullname, notification.get_body(preferencelist=("plain",)).get_content())
        attachments = list(notification.iter_attachments())
        self.assertEqual(1, len(attachments))
        self.assertEqual("Plan \u00e9t\u00e9.pdf", attachments[0].get_filename())
        self.assertEqual("application/pdf", attachments[0].get_content_type())
        self.assertEqual(upload, attachments[0].get_content())

        raw, response = by_to[address]
        self.assertEqual("forms@example.com", response["From"])
        self.assertEqual("Thanks, " + fullname, response["Subject"])
        self.assertEqual("auto-replied", response["Auto-Submitted"])
        self.assertIsNone(response["Reply-To"])
        self.assertIsNone(response["Cc"])
        self.assertIn("Thanks, the form is on its way.", html_part(response))
        self.assertIn(html.escape(fullname, quote=False), html_part(response))
        self.assertEqual([], list(response.iter_attachments()))

    def test_values_never_add_lines_to_a_mail_header(self):
        cases = [
            # changes, status: 200 sent (the value neutralised), 422 refused
            ({"message": "hi\r\nBcc: victim@example.com\r\n\r\nforged body"}, 200),
            ({"message": "hi\nTo: victim@example.com"}, 200),
            ({"message": "=?UTF-8?B?dmljdGlt?=\r\nCc: victim@example.com"}, 200),
            ({"fullname": "Eve\r\nCc: victim@example.com"}, 200),
            ({"email": "eve@example.com\r\nBcc: victim@example.com"}, 422),
            ({"email": "eve@example.com, victim@example.com"}, 422),
            ({"email": "Eve <victim@example.com>"}, 422),
        ]
        for changes, status in cases:
            with self.subTest(changes=changes):
                marker = new_marker()
                before = caught()
                answer = post(self.server, "Mailed", person(marker, **changes))
                self.assertEqual(status, answer.status, answer.text)
                mails = mails_since(before)
                self.assertEqual(2 if status == 200 else 0, len(mails))
                for raw, message in mails:
                    for line in header_block(raw):
                        self.assertNotIn("victim", line.lower().split(":", 1)[0])
                        if not line.startswith("Subject:"):
                            self.assertNotIn("victim", line)
                    self.assertIn(message["To"], ("owner@example.com", "zoe@example.com"))
                    self.assertNotIn("\n", str(message["Subject"]))
                    self.assertNotIn("\r", str(message["Subject"]))

    # ---------------------------------------------------- mailing list

    def test_the_subscription_reaches_the_service_when_the_rule_holds(self):
        marker = new_marker()
        address = "Zoe+%s@Example.com" % marker
        answer = post(self.server, "Mailed", person(marker, email=address))
        self.assertEqual(200, answer.status, answer.text)
        requests = list_requests(address)
        self.assertEqual(1, len(requests), ENV["lists"].requests()[-5:])
        line = requests[0]
        self.assertTrue(line.startswith("PUT /3.0/lists/list1/members/%s " % hashlib.md5(address.lower().encode()).hexdigest()), line)
        self.assertIn("host=us6.localhost:%d " % ENV["lists"].port, line)
        self.assertIn("auth=ok", line)
        body = json.loads(line.split(" body=", 1)[1])
        self.assertEqual({"email_address": address, "status_if_new": "pending", "email_type": "html",
                          "merge_fields": {"FNAME": "Zo\u00eb <b>\u00d6berg</b> " + marker, "VISIT": "2025-03-14"}},
                         body)
        self.assertNotIn(API_KEY.split("-")[0], read_text(ENV["lists"].log))

        # Another topic: the rule does not hold, nothing is sent.
        marker = new_marker()
        address = "zoe+%s@example.com" % marker
        answer = post(self.server, "Mailed", person(marker, email=address, topic="Option 2", company="ACME"))
        self.assertEqual(200, answer.status, answer.text)
        self.assertEqual([], list_requests(address))

        # The unsubscribe rule: the member is unsubscribed, and one who was
        # never subscribed is no failure.
        for subscribed in (True, False):
            marker = new_marker()
            address = "zoe+%s@example.com" % marker
            if subscribed:
                self.assertEqual(200, post(self.server, "Mailed", person(marker, email=address)).status)
            answer = post(self.server, "Mailed", person(marker, email=address, topic="Option 3"))
            self.assertEqual(200, answer.status, answer.text)
            patches = [l for l in list_requests(address) if l.startswith("PATCH ")]
            self.assertEqual(1, len(patches))
            self.assertEqual({"status": "unsubscribed"}, json.loads(patches[0].split(" body=", 1)[1]))

    def test_a_service_that_fails_leaves_the_submission_stored_and_logged(self):
        for project, csv_name, cause, reached in (("ListUntrusted", "untrusted.csv", "no secure connection", False),
                                                  ("ListStalls", "stalls.csv", "no answer", True)):
            with self.subTest(project=project):
                marker = new_marker()
                address = "zoe+%s@example.com" % marker
                answer = post(self.server, project, person(marker, email=address))
                self.assertEqual(500, answer.status, answer.text)
                self.assertIn(language_texts(project)["failure"], answer.text)
                self.assertNotIn("mailing", answer.text.lower())
                self.assertIsNotNone(csv_row(project, csv_name, marker))
                reference = re.search(r"[0-9a-f]{12}", answer.page.by_class("qv-reference")[0]["text"]).group(0)
                lines = [l for l in log_text(project).splitlines() if reference in l]
                self.assertEqual(1, len(lines), log_text(project))
                self.assertIn("[mailing list]", lines[0])
                self.assertIn(cause, lines[0])
                self.assertNotIn(API_KEY, log_text(project))
                # An untrusted service never sees the request: the
                # certificate is checked first.
                self.assertEqual(1 if reached else 0, len(list_requests(address)))

    # --------------------------------------------------------- payments

    def test_each_gateway_gets_the_totals_the_server_computed(self):
        marker = new_marker()
        # Prices, totals and gateway fields in the post are the browser's
        # word and change nothing.
        tampered = {"topic_price": "0.01", "amount_1": "0.01", "x_amount": "0.01", "li_0_price": "0.01",
                    "total": "0.01", "_cart_total_": "0.01"}
        fields = person(marker, topic="Option 2", company="ACME", quantity="3", donation="7,5") + \
            list(tampered.items())
        answer = post(self.server, "Paid", fields)
        self.assertEqual(200, answer.status, answer.text)
        self.assertEqual("no-store", answer.headers.get("cache-control"))
        self.assertIsNotNone(csv_row("Paid", "paid.csv", marker))
        summary = answer.page.by_class("qv-cart")
        self.assertEqual(1, len(summary), answer.text)
        self.assertIn("\u20ac72.50", answer.page.by_class("qv-cart-total")[0]["text"])
        self.assertIn("Almost done!", answer.text)
        forms = gateway_forms(answer.text)
        self.assertEqual({"paypalwps", "authorizenetsim", "2co"}, set(forms))
        items = [("Registration fee", "5.00", "1"), ("Workshop: Option 2", "20.00", "3"), ("Donation", "7.50", "1")]

        action, paypal = forms["paypalwps"]
        self.assertEqual("https://www.paypal.com/cgi-bin/webscr", action)
        values = dict(paypal)
        self.assertEqual(("_cart", "1", "shop@example.com", "EUR"),
                         (values["cmd"], values["upload"], values["business"], values["currency_code"]))
        for i, (name, price, quantity) in enumerate(items, 1):
            self.assertEqual((name, price, quantity),
                             (values["item_name_%d" % i], values["amount_%d" % i], values["quantity_%d" % i]))
        self.assertNotIn("item_name_4", values)
        self.assertTrue(values["return"].endswith("/Paid_exported/Paid/Paid.html"), values["return"])
        self.assertNotIn("pdt-Token_1", answer.text)

        action, authnet = forms["authorizenetsim"]
        self.assertEqual("https://test.authorize.net/gateway/transact.dll", action)
        values = dict(authnet)
        self.assertEqual(("an-login", "72.50", "EUR", "TRUE"),
                         (values["x_login"], values["x_amount"], values["x_currency_code"], values["x_test_request"]))
        signed = "^".join([values["x_login"], values["x_fp_sequence"], values["x_fp_timestamp"], "72.50", "EUR"])
        self.assertEqual(hmac.new(b"Tr4ns&Key~x", signed.encode(), hashlib.md5).hexdigest(), values["x_fp_hash"])
        self.assertEqual(["item1<|>Registration fee<|><|>1<|>5.00<|>N", "item2<|>Workshop: Option 2<|><|>3<|>20.00<|>N",
                          "item3<|>Donation<|><|>1<|>7.50<|>N"], [v for n, v in authnet if n == "x_line_item"])
        self.assertNotIn("Tr4ns", answer.text)

        action, twoco = forms["2co"]
        self.assertEqual("https://www.2checkout.com/checkout/purchase", action)
        values = dict(twoco)
        self.assertEqual(("901234", "2CO", "EUR"), (values["sid"], values["mode"], values["currency_code"]))
        for i, (name, price, quantity) in enumerate(items):
            self.assertEqual((name, price, quantity), (values["li_%d_name" % i], values["li_%d_price" % i],
                                                       values["li_%d_quantity" % i]))
        self.assertNotIn("demo", values)
        self.assertNotIn("s3cr3t", answer.text)

        # The same choices without a donation and with one workshop place.
        answer = post(self.server, "Paid", person(new_marker(), topic="Option 1", quantity="1"))
        self.assertEqual("17.50", dict(gateway_forms(answer.text)["authorizenetsim"][1])["x_amount"])

        # "Back to form" on the payment page leads to the form's page (the
        # page's <base> is the form folder), and the owner's own
        # "?action=back" address to the front file does too.
        self.assertEqual("Paid/", answer.page.elements[[e["tag"] for e in answer.page.elements].index("base")]["attrs"]["href"])
        self.assertEqual("Paid.html", answer.page.by_id("qv_goback")["attrs"]["href"])
        again = request(self.server, "GET", front("Paid") + "?action=back")
        self.assertEqual(303, again.status)
        self.assertEqual("Paid/Paid.html", again.headers.get("location"))

    def test_an_amount_that_is_no_price_is_an_error_and_stores_nothing(self):
        marker = new_marker()
        answer = post(self.server, "Paid", person(marker, donation="lots"))
        self.assertEqual(422, answer.status, answer.text)
        self.assertEqual(language_texts("Paid")["amount"], answer.page.by_id("qvf-donation:error")["text"])
        self.assertIsNone(csv_row("Paid", "paid.csv", marker))

    def test_an_email_invoice_confirms_with_the_order_and_no_gateway(self):
        marker = new_marker()
        answer = post(self.server, "Invoiced", person(marker, topic="Option 3", quantity="2"))
        self.assertEqual(200, answer.status, answer.text)
        self.assertEqual({}, gateway_forms(answer.text))
        self.assertIn("<title>Success!</title>", answer.text)
        self.assertIsNotNone(csv_row("Invoiced", "invoiced.csv", marker))

    # ------------------------------------------------ limits and edges

    def test_a_pattern_refuses_a_value_it_gives_up_on(self):
        texts = language_texts("Limits")
        # The owner's pattern backtracks without end on the last value; a
        # match PCRE gives up on is no match.
        for value, status in (("Abc def", 200), ("Abc1", 422), ("a" * 21 + "!", 422)):
            with self.subTest(value=value):
                marker = new_marker()
                answer = post(self.server, "Limits", person(marker, code=value))
                self.assertEqual(status, answer.status, answer.text)
                row = csv_row("Limits", "limits.csv", marker)
                if status == 200:
                    self.assertEqual(value, row["code"])
                else:
                    self.assertEqual(texts["pattern"], answer.page.by_id("qvf-code:error")["text"])
                    self.assertIsNone(row)

    def test_values_have_a_ceiling_that_people_stay_below(self):
        texts = language_texts("Limits")
        cases = [
            # field, value, the ceiling named or None when accepted
            ("fullname", "x" * 2000, None),
            ("fullname", "x" * 2001, "2000"),
            ("email", "a" * 2001 + "@example.com", "2000"),
            ("message", "Line\n" * 3200, None),
            ("message", "y" * 16001, "16000"),
        ]
        for name, value, ceiling in cases:
            with self.subTest(field=name, length=len(value)):
                marker = new_marker()
                changes = {name: value} if name != "fullname" else {name: value[:-len(marker)] + marker}
                answer = post(self.server, "Limits", person(marker, **changes))
                row = csv_row("Limits", "limits.csv", marker)
                if ceiling is None:
                    self.assertEqual(200, answer.status, answer.text)
                    self.assertIsNotNone(row)
                else:
                    self.assertEqual(422, answer.status, answer.text)
                    self.assertEqual(texts["maxlength"].replace("%s", ceiling),
                                     answer.page.by_id("qvf-%s:error" % name)["text"])
                    self.assertIsNone(row)

    def test_a_field_named_like_the_time_column_keeps_a_column_of_its_own(self):
        marker = new_marker()
        answer = post(self.server, "Limits", person(marker, Submitted="2020 " + marker))
        self.assertEqual(200, answer.status, answer.text)
        rows = csv_rows("Limits", "limits.csv")
        self.assertEqual(1, rows[0].count("Submitted"))
        self.assertTrue(all(len(r) == len(rows[0]) for r in rows))
        row = csv_row("Limits", "limits.csv", marker)
        self.assertRegex(row["Submitted"], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        self.assertEqual("2020 " + marker, row["Submitted (field)"])
        self.assertEqual("2020 " + marker, db_rows("limits_results", marker)[0]["submitted"])

    def test_addresses_a_mail_cannot_carry_are_refused_with_the_field_message(self):
        texts = language_texts("Mailed")
        for address in ("ev\u00e9@example.com", "zoe@b\u00fccher.example", "=?utf-8?b?dmljdGlt?=@example.com",
                        "zoe=?x?@example.com"):
            with self.subTest(address=address):
                marker = new_marker()
                before = caught()
                answer = post(self.server, "Mailed", person(marker, email=address))
                self.assertEqual(422, answer.status, answer.text)
                self.assertEqual(texts["email"], answer.page.by_id("qvf-email:error")["text"])
                self.assertEqual([], mails_since(before))
                self.assertIsNone(csv_row("Mailed", "mailed.csv", marker))

    def test_a_long_subject_is_folded_into_short_encoded_words(self):
        marker = new_marker()
        fullname = "\U0001F600" * 300 + marker
        before = caught()
        answer = post(self.server, "Mailed", person(marker, fullname=fullname, email="zoe+%s@example.com" % marker))
        self.assertEqual(200, answer.status, answer.text)
        mails = mails_since(before)
        self.assertEqual(2, len(mails))
        for raw, message in mails:
            head = raw[:re.search(rb"\r?\n\r?\n", raw).start()].decode("ascii")
            lines = re.split(r"\r?\n", head)
            self.assertLessEqual(max(len(l) for l in lines), 998)
            start = [i for i, l in enumerate(lines) if l.startswith("Subject:")][0]
            end = start + 1
            while end < len(lines) and lines[end][:1] in (" ", "\t"):
                end += 1
            self.assertGreater(end - start, 10)
            for line in lines[start:end]:
                self.assertLessEqual(len(line), 78, line)
            for word in re.findall(r"=\?[^?]+\?[BQbq]\?[^?]*\?=", " ".join(lines[start:end])):
                self.assertLessEqual(len(word), 75)
            # Cut at the application's 200 characters, between characters.
            self.assertEqual(200, len(message["Subject"]))
            self.assertTrue(message["Subject"].endswith("\U0001F600" * 10), message["Subject"])

    def test_an_upload_is_told_the_limit_that_applies(self):
        # The field names no limit, the owner's is 10 MB, PHP's 2 MB.
        marker = new_marker()
        answer = post(self.server, "Limits", person(marker), [("document", "scan.pdf", b"x" * (3 * 1024 * 1024))])
        self.assertEqual(422, answer.status, answer.text)
        self.assertEqual(language_texts("Limits")["filesize"].replace("%s", "2"),
                         answer.page.by_id("qvf-document:error")["text"])
        answer = post(self.server, "Limits", person(marker), [("document", "scan.pdf", b"x" * (1024 * 1024))])
        self.assertEqual(200, answer.status, answer.text)

    def test_a_request_that_lost_files_to_php_is_refused(self):
        marker = new_marker()
        names = ["attachment", "document"] + ["file%d" % n for n in range(1, 20)]
        before = stored_files("Limits")
        answer = post(self.server, "Limits", person(marker), [(n, n + ".txt", b"text") for n in names])
        self.assertEqual(413, answer.status, answer.text)
        self.assertIn(language_texts("Limits")["too_many_files"].replace("%s", "20"), answer.text)
        self.assertIsNone(csv_row("Limits", "limits.csv", marker))
        self.assertEqual(before, stored_files("Limits"))
        # Fewer files than PHP takes, the other fields sent empty as a
        # browser sends them, go through.
        marker = new_marker()
        answer = post(self.server, "Limits", person(marker),
                      [(n, n + ".txt", b"text") for n in names[:19]] + [(n, "", b"") for n in names[19:]])
        self.assertEqual(200, answer.status, answer.text)
        row = csv_row("Limits", "limits.csv", marker)
        self.assertEqual(19, len([n for n in names if row[n].endswith(".txt)")]))

    def test_a_body_in_chunks_beyond_what_php_takes_is_too_large(self):
        marker = new_marker()
        body, content_type = multipart(person(marker), [("attachment", "huge.pdf", b"x" * (5 * 1024 * 1024))])
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port, timeout=60)
        try:
            connection.request("POST", front("Limits"), body=(body[i:i + 65536] for i in range(0, len(body), 65536)),
                               headers={"Content-Type": content_type}, encode_chunked=True)
            response = connection.getresponse()
            status, text = response.status, response.read().decode("utf-8", "replace")
        finally:
            connection.close()
        self.assertEqual(413, status, text)
        self.assertIsNone(csv_row("Limits", "limits.csv", marker))


class StoredDataStaysPrivate:
    """What a visitor can see of what the application keeps, on one server.
    Where the server refuses the storage folder (`refuses_storage`: it reads
    the deny rules), nothing of it comes back at all; where it serves any
    file it is asked for, the folder's unguessable name is the protection:
    no listing and no page names it, and an upload it serves is never a
    page."""

    server = None
    refuses_storage = False

    def test_nothing_the_application_keeps_can_be_listed_or_fetched(self):
        markers = {}
        for name, data in (("page.html", b"<html><body><script>alert(document.cookie)</script>"),
                           ("picture.svg", b'<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)">'
                                           b"<script>alert(2)</script></svg>")):
            marker = new_marker()
            answer = post(self.server, "Private", person(marker), [("attachment", name, data + marker.encode())])
            self.assertEqual(200, answer.status, answer.text)
            row = csv_row("Private", "private.csv", marker)
            self.assertIsNotNone(row)
            self.assertTrue(row["attachment"].endswith(".bin (%s)" % name), row["attachment"])
            markers[stored_name(row["attachment"])] = marker
        self.assertEqual(400, post(self.server, "Private", person(new_marker(), _qv_website="spam")).status)

        form = "/Private_exported/Private/"
        storage = storage_address("Private")
        kept = {storage + "csv/private.csv": list(markers.values())[0],
                storage + "qvapp.log": "[bot]"}
        kept.update({storage + "files/" + name: marker for name, marker in markers.items()})
        self.assertIn("[bot]", log_text("Private"))
        # Every name the storage holds, and the storage folder's own.
        secrets = [os.path.basename(storage.rstrip("/")), "private.csv", "qvapp.log"] + list(markers)

        # Where the application kept everything before: nothing there.
        for path in ("storage/csv/private.csv", "storage/qvapp.log"):
            with self.subTest(old=path):
                self.assertIn(request(self.server, "GET", form + path).status, (403, 404))

        # No folder lists what it holds or names the storage folder (php -S
        # answers a folder that does not exist with the index page of the
        # nearest one above it that does).
        old = [form + "storage/", form + "storage/csv/", form + "storage/files/", form + "storage/db/"]
        folders = ["/", "/Private_exported/", form, form + "qvapp/", form + "qvapp/inc/", form + "common/",
                   form + "theme/", storage, storage + "csv/", storage + "files/", storage + "db/"]
        for path in old + folders:
            with self.subTest(folder=path):
                answer = request(self.server, "GET", path)
                if self.refuses_storage and path.startswith(storage):
                    self.assertIn(answer.status, (403, 404))
                for secret in secrets:
                    self.assertNotIn(secret, answer.text)
                self.assertIsNone(STORAGE_NAME.search(answer.text))

        # The files themselves: refused where the server reads the rules;
        # elsewhere an upload is never a page.
        for path, content in kept.items():
            with self.subTest(kept=path):
                answer = request(self.server, "GET", path)
                if self.refuses_storage:
                    self.assertIn(answer.status, (403, 404))
                    self.assertNotIn(content, answer.text)
                elif "/files/" in path and answer.status == 200:
                    self.assertEqual("application/octet-stream", answer.headers.get("content-type"))

        # The configuration and the application's own files execute to
        # nothing.
        for path in ("form.cfg.php", "user.cfg.php", "qvapp/inc/config.php", "qvapp/inc/language.dat.php",
                     "form.cfg.dat"):
            with self.subTest(configuration=path):
                answer = request(self.server, "GET", form + path)
                self.assertNotIn(DB_PASSWORD, answer.text)
                self.assertNotIn("settings", answer.text)
                self.assertNotIn("storage", answer.text)


class BuiltinServer(ServedForm, StoredDataStaysPrivate, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = ENV["builtin"]

    def test_the_owner_s_storage_folder_outside_the_site_takes_the_submissions(self):
        path = os.path.join(form_folder("Private"), "user.cfg.php")
        original = read_text(path)
        times = os.stat(path)
        outside = ENV["outside"]
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original.replace("'storage_folder' => ''", "'storage_folder' => %s" % json.dumps(outside)))
            marker = new_marker()
            answer = post(self.server, "Private", person(marker), [("attachment", "a.pdf", b"%PDF " + marker.encode())])
            self.assertEqual(200, answer.status, answer.text)
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)
            # Its own time again: the script cache tells the versions apart
            # by the second they were written.
            os.utime(path, ns=(times.st_atime_ns, times.st_mtime_ns))
        self.assertIsNone(csv_row("Private", "private.csv", marker))
        with open(os.path.join(outside, "csv", "private.csv"), encoding="utf-8-sig") as f:
            self.assertIn(marker, f.read())
        self.assertEqual(1, len([n for n in os.listdir(os.path.join(outside, "files")) if n.endswith(".bin")]))


class NginxWithoutTheReadmeLines(StoredDataStaysPrivate, unittest.TestCase):
    """nginx as a host sets it up for PHP, without the README's lines."""

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["nginx-bare"]


class NginxWithAnEarlierStaticFileLocation(StoredDataStaysPrivate, unittest.TestCase):
    """The README's lines after a block for static files that matches the
    CSV file, the log and pages: nginx takes the first regular expression
    that matches, so only the README's prefix line keeps the storage."""

    refuses_storage = True

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["nginx-static"]


class ApacheIgnoringHtaccess(StoredDataStaysPrivate, unittest.TestCase):
    """Debian's stock site: AllowOverride None, Options Indexes. PHP runs
    there as in the set-up below, which runs every test of a served form."""

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["apache-none"]


class ApacheReadingHtaccess(ServedForm, StoredDataStaysPrivate, unittest.TestCase):
    refuses_storage = True

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["apache-all"]


class MailTransportFails(unittest.TestCase):
    """PHP's built-in server whose sendmail refuses every message."""

    def test_a_failing_mail_transport_keeps_the_submission_and_logs_it(self):
        server = ENV["nomail"]
        marker = new_marker()
        before = caught()
        answer = post(server, "Mailed", person(marker))
        self.assertEqual(500, answer.status, answer.text)
        self.assertIn(language_texts("Mailed")["failure"], answer.text)
        self.assertNotIn("mail", answer.text.lower().replace("email", ""))
        self.assertIsNotNone(csv_row("Mailed", "mailed.csv", marker))
        self.assertEqual(1, len(db_rows("mailed_results", marker)))
        self.assertEqual([], mails_since(before))
        reference = re.search(r"[0-9a-f]{12}", answer.page.by_class("qv-reference")[0]["text"]).group(0)
        lines = [l for l in log_text("Mailed").splitlines() if reference in l]
        self.assertEqual(1, len(lines), log_text("Mailed"))
        self.assertIn("[email] the notification was not sent", lines[0])
        self.assertIn("the auto-response was not sent", lines[0])


class NginxFpmServer(ServedForm, StoredDataStaysPrivate, unittest.TestCase):
    """nginx with the lines the export's README gives for it."""

    refuses_storage = True

    @classmethod
    def setUpClass(cls):
        cls.server = ENV["nginx"]

    def test_what_the_application_keeps_is_never_served(self):
        post(self.server, "Inline", person(new_marker()), [("attachment", "a.txt", b"secret")])
        stored = stored_files("Inline")[-1]
        storage = storage_address("Inline")
        for path in (storage + "files/" + stored,
                     storage + "csv/inline-results.csv",
                     storage + "qvapp.log",
                     "/Inline_exported/Inline/qvapp/inc/config.php",
                     "/Inline_exported/Inline/qvapp/inc/language.dat.php",
                     "/Inline_exported/Inline/form.cfg.php",
                     "/Inline_exported/Inline/user.cfg.php"):
            with self.subTest(path=path):
                self.assertEqual(403, request(self.server, "GET", path).status)
        self.assertEqual(200, request(self.server, "GET", "/Inline_exported/Inline/Inline.html").status)


class Export(unittest.TestCase):
    def test_the_exports_are_the_desktop_code_s(self):
        for form in FORMS:
            folder = form_folder(form["project"])
            with self.subTest(project=form["project"]):
                configuration = read_text(os.path.join(folder, "form.cfg.php"))
                self.assertTrue(configuration.startswith("<?php exit(0); ?> {"))
                settings = json.loads(configuration[configuration.index("?>") + 2:])
                self.assertIn("Quorvel", settings["application_version"])
                data = settings["settings"]["data_settings"]
                self.assertTrue(data["save_file"]["is_present"])
                self.assertEqual(form["csv"], data["save_file"]["filename"])
                self.assertEqual(form["table"], data["save_database"]["tablename"])
                self.assertEqual(form["redirect"], settings["settings"]["redirect_settings"]["type"])
                rules = settings["rules"]
                self.assertEqual(["fullname", "email", "quantity", "topic", "company", "extras",
                                  "visit", "message", "attachment", "donation"] +
                                 [e["name"].lower() for e in form.get("elements", [])], list(rules))
                self.assertTrue(rules["attachment"]["attach"])
                payments = settings["payment_rules"]
                self.assertEqual({"name": "topic", "type": "options", "label": "Topic", "invoicetext": "Workshop",
                                  "prices": {"Option 1": "12.50", "Option 2": "20.00", "Option 3": "7.05"}},
                                 payments["topic"])
                self.assertEqual("topic", payments["quantity"]["quantity_of"])
                self.assertEqual("amount", payments["donation"]["type"])
                self.assertTrue(rules["attachment"]["database"])
                self.assertEqual([e.strip() for e in form.get("extensions", "pdf, txt, png").split(",")],
                                 rules["attachment"]["extensions"])
                self.assertEqual("Option 2", settings["conditional_rules"]["company"]["rule"]["element"]["value"])
                for name in ("index.php", "README.txt", "inc/submission.php", "inc/.htaccess"):
                    self.assertTrue(os.path.isfile(os.path.join(folder, "qvapp", name)), name)
                # The storage folder: its protection in each of its folders,
                # nothing else of the export under the old fixed name.
                storage = storage_folder(form["project"])
                for sub in ("", "csv", "files", "db"):
                    for name in PROTECTION_FILES:
                        self.assertTrue(os.path.isfile(os.path.join(storage, sub, name)), (sub, name))
                self.assertFalse(os.path.exists(os.path.join(folder, "storage")))


class AutoResponseThrottle(unittest.TestCase):
    """The owner of Throttled allows two auto-responses per address and four
    per client within the hour; every request here comes from one client."""

    def test_beyond_a_bound_the_submission_is_kept_and_only_the_auto_response_held_back(self):
        server = ENV["builtin"]
        addresses = ["zoe+%s@example.com" % new_marker() for _ in range(4)]
        cases = [
            # address, auto-response sent
            (0, True), (0, True), (0, False),
            (1, True), (2, True), (3, False),
        ]
        for index, sent in cases:
            with self.subTest(address=index, sent=sent):
                marker = new_marker()
                before = caught()
                answer = post(server, "Throttled", person(marker, email=addresses[index]))
                self.assertEqual(200, answer.status, answer.text)
                self.assertIsNotNone(csv_row("Throttled", "throttled.csv", marker))
                self.assertEqual(sorted(["owner@example.com"] + ([addresses[index]] if sent else [])),
                                 sorted(m["To"] for _, m in mails_since(before)))
        log = log_text("Throttled")
        held = [l for l in log.splitlines() if "held back" in l]
        self.assertEqual(2, len(held), log)
        self.assertIn("[email] the auto-response was held back: 2 went to the same address within the hour", held[0])
        self.assertIn("[email] the auto-response was held back: 4 went to the same client within the hour", held[1])
        # The counts keep no address, and asked for, the file shows nothing.
        path = kept_file("Throttled", "auto-responses.php")
        state = read_text(path)
        self.assertTrue(state.startswith("<?php exit(0); ?>\n"), state[:40])
        for clear in addresses + ["127.0.0.1"]:
            self.assertNotIn(clear, state)
            self.assertNotIn(clear, log)
        self.assertNotIn("salt", request(server, "GET", "/" + os.path.relpath(path, ENV["site"])).text)


class PaymentRecords(unittest.TestCase):
    """What a visitor owes, kept with the submission where the owner looks."""

    def test_each_submission_keeps_the_reference_total_and_currency_of_its_order(self):
        server = ENV["builtin"]
        mariadb = ENV["mariadb"]
        # The table as an earlier version made it, with a submission in it.
        mariadb.sql("CREATE TABLE ledger_results (_qv_id BIGINT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, "
                    "_qv_submitted DATETIME NOT NULL, fullname MEDIUMTEXT NULL, email MEDIUMTEXT NULL) "
                    "DEFAULT CHARSET=utf8mb4; INSERT INTO ledger_results (_qv_submitted, fullname, email) "
                    "VALUES ('2024-01-02 03:04:05', 'Earlier', 'old@example.com')", DB_NAME)
        references = []
        for topic, quantity, total in (("Option 2", "3", "72.50"), ("Option 1", "1", "17.50")):
            with self.subTest(total=total):
                marker = new_marker()
                before = caught()
                # What the browser says of prices and references counts for nothing.
                tampered = [("total", "0.01"), ("x_amount", "0.01"), ("currency_code", "USD"),
                            ("invoice", "forged"), ("_qv_payment_total", "0.01")]
                donation = "7,5" if total == "72.50" else ""
                answer = post(server, "Ledger", person(marker, topic=topic, quantity=quantity, company="ACME",
                                                       donation=donation) + tampered)
                self.assertEqual(200, answer.status, answer.text)
                forms = gateway_forms(answer.text)
                sent = {dict(forms["paypalwps"][1])["invoice"], dict(forms["authorizenetsim"][1])["x_invoice_num"],
                        dict(forms["2co"][1])["merchant_order_id"]}
                self.assertEqual(1, len(sent), sent)
                reference = sent.pop()
                references.append(reference)
                record = (reference, total, "EUR")

                row = csv_row("Ledger", "ledger.csv", marker)
                self.assertEqual(record, (row["Payment reference"], row["Payment total"], row["Payment currency"]))
                rows = db_rows("ledger_results", marker)
                self.assertEqual([record], [(r["_qv_payment_reference"], r["_qv_payment_total"],
                                             r["_qv_payment_currency"]) for r in rows])
                mails = mails_since(before)
                self.assertEqual(["ledger@example.com"], [m["To"] for _, m in mails])
                shown = re.sub(r"\s+", " ", mails[0][1].get_body(preferencelist=("plain",)).get_content())
                for label, value in zip(("Payment reference", "Total", "Currency"), record):
                    self.assertIn("%s %s" % (label, value), shown)
        self.assertNotEqual(references[0], references[1])
        self.assertEqual([["Earlier", "old@example.com", None]], mariadb.sql(
            "SELECT fullname, email, _qv_payment_reference FROM ledger_results WHERE fullname = 'Earlier'", DB_NAME))
        # A form without payments has no such columns.
        self.assertNotIn("Payment reference", csv_rows("Inline", "inline-results.csv")[0])
        self.assertNotIn("_qv_payment_reference", db_rows("inline_results", "")[0])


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
    """The README's nginx lines as an owner fills them in: its line for the
    storage folder once for each form, with the form's real address."""
    readme = read_text(os.path.join(form_folder("Inline"), "qvapp", "README.txt"))
    block = re.search(r"^# nginx: begin\n(.*?)^# nginx: end$", readme, re.S | re.M)
    if not block:
        raise RuntimeError("the export's README has no nginx lines")
    template = "/path/to/form/storage-xxxxxxxx/"
    lines = []
    for line in block.group(1).splitlines(True):
        if template in line:
            lines += [line.replace(template, storage_address(form["project"])) for form in FORMS]
        else:
            lines.append(line)
    if len(lines) == len(block.group(1).splitlines()):
        raise RuntimeError("the README's nginx lines name no storage folder")
    return "".join(lines)


def make_exports(exporter, work, db_port, dead_port):
    plan = {"destination": ENV["site"], "work": os.path.join(work, "projects"), "forms": []}
    for form in FORMS:
        entry = {"project": form["project"], "redirect": form["redirect"],
                 "address": form.get("address", ""), "csv": form["csv"],
                 "database": {"server": "127.0.0.1",
                              "port": dead_port if form["project"] == "DbDown" else db_port,
                              "username": DB_USER, "password": DB_PASSWORD,
                              "database": DB_NAME, "tablename": form["table"]}}
        for member in ("email", "payment", "extensions", "again", "elements"):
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exporter", required=True)
    parser.add_argument("--keep", action="store_true", help="leave the temporary folder")
    args, rest = parser.parse_known_args()

    work = tempfile.mkdtemp(prefix="qv-formapp-")
    ENV["site"] = os.path.join(work, "site")
    started = []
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

        sendmail, ENV["mail"] = peers.write_capture_script(work)
        refusing = os.path.join(work, "refuse-mail.sh")
        with open(refusing, "w") as f:
            f.write("#!/bin/sh\ncat > /dev/null\nexit 1\n")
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
        for name in servers:
            errors = "".join(
                line for line in peers.read(os.path.join(work, name, "php-errors.log")).splitlines(True)
                if not re.search(r"PHP Warning:  (POST Content-Length of \d+ bytes exceeds the limit|"
                                 r"Actual POST length does not match Content-Length|"
                                 r"Maximum number of allowable file uploads has been exceeded)", line))
            if errors:
                print("PHP reported problems (%s):\n%s" % (name, errors))
                ok = False
        if not ok and args.keep:
            print("work folder: " + work)
        return 0 if ok else 1
    finally:
        for peer in reversed(started):
            peer.stop()
        dead.close()
        if not args.keep:
            subprocess.run(["rm", "-rf", work], check=False)


if __name__ == "__main__":
    sys.exit(main())
