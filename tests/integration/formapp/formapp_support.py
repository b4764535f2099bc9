"""Shared support of the form application's tests: the exported forms
(FORMS) and what their owners set, the requests a browser sends (multipart
bodies, a person's submission) and a parser of the pages that come back, the
helpers that read what the application stored (its storage folder, CSV
files, database rows, log and language file) and the mail the capture
caught, and ENV, the one dict through which the runner hands every module
the peers it started and the folders it made.
"""

import base64
import csv
import email
import email.policy
import hashlib
import html
import html.parser
import http.client
import json
import os
import re
import socket
import ssl
import subprocess
import uuid

DB_USER = "qvform"
# Quotes and a semicolon: the password goes through PDO as it is.
DB_PASSWORD = "S3cret'\";pw"
DB_NAME = "qvforms"

# Owners' patterns in the browser's syntax, by the name of their field in
# the form Limits: what PCRE writes otherwise, lacks, or takes for its own.
PATTERNS = {
    "escapes": "[\\u0041-\\u005A]+",
    "braces": "\\u{41}\\u{1F600}?",
    "anything": "[^]{1,5}",
    "nothing": "a[]",
    "signs": "/~#%!@;,x+",
    "posix": "[[:alpha:]]+",
    "spaces": "\\S+",
    "digits": "\\d+",
    "older": "\\d{3}\\-\\d{2}",
    "escaped": "(a)|\\1x|\\k",
    # What PCRE writes otherwise or not at all: halves of characters beyond
    # U+FFFF, modifiers, two groups of one name, a reference to a group of
    # an earlier round, a property name only the older mode reads.
    "surrogates": "[^\\uD800-\\uDFFF]+",
    "caseless": "(?i:abc)",
    "twonames": "(?<a>x)|(?<a>y)",
    "rounds": "(?:(a)|b\\1)+",
    "property": "\\p{l}+",
    # A tab, which the value holds as the visitor typed it; a group's name
    # written as an escape; properties where case is ignored, thousands of
    # characters each, in groups PCRE writes out as often as they repeat;
    # letters of a Unicode newer than PCRE's tables.
    "three": ".{3}",
    "named": "(?<\\u0061>x)\\k<a>",
    "names": "(?i:\\p{L}+(?: \\p{L}+){1,9})",
    "capitals": "(?i:(?:\\p{Lu}\\p{Ll}* ?){1,5})",
    "letters": "\\p{L}+",
}
# The patterns above the Node of the tests cannot read (modifiers, two
# groups of one name): its page checks nothing there, and the editor's
# browser tests read them.
MODIFIED = ("caseless", "twonames", "names", "capitals")
# Patterns the page reads that PCRE cannot say the same way, which the
# editor refuses: the owner can only have edited them into form.cfg by
# hand. A lookbehind of no fixed length, a count beyond PCRE's.
HAND_EDITED = {
    "unreadable": "(?<=^a*)b",
    "behind": "(?<=a+)b|b",
    "count": "\\d{0,70000}",
}

# The owner's notification of a form whose lists fail: it names the lists
# the visitor's address could not be put on.
OWNER_NOTIFICATION = {"to": "owner@example.com", "from": "forms@example.com",
                      "subject": "Sign-up from [fullname]", "template": "classic"}

# An order paid through the three gateways.
GATEWAY_ORDER = {"fixedprice": "5.00", "invoicelabel": "Registration fee", "currency": "EUR", "symbol": "\u20ac",
                 "type": "redirect", "paypal": {"business": "shop@example.com", "token": "pdt-Token_1"},
                 "authorizenet": {"login": "an-login", "key": "Tr4ns&Key~x", "test": True},
                 "2co": {"vendor": "901234", "secret": "s3cr3t", "test": False}}

# The exports: project name, confirmation, where submissions go (the CSV
# file and the table, "" and None for none).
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
     "mailchimp": "good", "trust": False, "email": {"notification": OWNER_NOTIFICATION}},
    # The service takes the requests and never answers.
    {"project": "ListStalls", "redirect": "inline", "csv": "stalls.csv", "table": "stalls_results",
     "mailchimp": "stalling", "email": {"notification": OWNER_NOTIFICATION}},
    # The service refuses the new member, or cannot serve the request.
    {"project": "ListRefuses", "redirect": "confirmpage", "csv": "refuses.csv", "table": "refuses_results",
     "mailchimp": "refusing", "email": {"notification": OWNER_NOTIFICATION}},
    {"project": "ListFails", "redirect": "inline", "csv": "fails.csv", "table": "fails_results",
     "mailchimp": "failing", "email": {"notification": OWNER_NOTIFICATION}},
    # A list whose subscribe rule named a check box's option, and the check
    # box deleted from the form before the export; and a list whose rule
    # names no element, as older builds left such a rule in the project.
    {"project": "ListBoxRemoved", "redirect": "inline", "csv": "boxremoved.csv", "table": None,
     "mailchimp": "removed", "removed": ["optin"],
     "elements": [{"type": "checkbox", "name": "optin", "label": "News",
                   "properties": {"opt-0": "Yes please", "opt-1": "No thanks"}}]},
    {"project": "ListRuleOrphaned", "redirect": "inline", "csv": "orphaned.csv", "table": None,
     "mailchimp": "orphaned"},
    # Nothing stored: the mail is the one way a submission reaches the
    # owner.
    {"project": "Unstored", "redirect": "inline", "csv": "", "table": None,
     "email": {"notification": OWNER_NOTIFICATION,
               "autoresponse": {"to": "[email]", "from": "forms@example.com",
                                "subject": "Thanks, [fullname]", "template": "receipt"}}},
    {"project": "Paid", "redirect": "inline", "csv": "paid.csv", "table": "paid_results",
     "payment": GATEWAY_ORDER},
    # An email invoice: the visitor's confirmation from a template that
    # shows none of the order.
    {"project": "Invoiced", "redirect": "confirmpage", "csv": "invoiced.csv", "table": "invoiced_results",
     "email": {"autoresponse": {"to": "[email]", "from": "billing@example.com",
                                "subject": "Your invoice, [fullname]", "template": "receipt"}},
     "payment": {"fixedprice": "1,000.00", "invoicelabel": "Membership", "currency": "USD",
                 "symbol": "$", "type": "invoice", "paypal": {"business": "shop@example.com", "token": "t"}}},
    # The owner takes pages and pictures as uploads; exported twice into the
    # same place, as an owner who changed the form does.
    {"project": "Private", "redirect": "inline", "csv": "private.csv", "table": "private_results",
     "extensions": "pdf, html, svg", "again": True},
    # Elements of its own: owners' patterns, a field named like the CSV's
    # time column, an upload without a limit of its own, and more upload
    # fields than PHP takes files in one request.
    {"project": "Limits", "redirect": "inline", "csv": "limits.csv", "table": "limits_results",
     "elements": [{"type": "text", "name": "code", "label": "Code", "properties": {"pattern": "([A-Za-z]+ ?)+"}},
                  {"type": "text", "name": "Submitted", "label": "Submitted"},
                  {"type": "fileupload", "name": "document", "label": "Document"}] +
                 [{"type": "text", "name": name, "label": name, "properties": {"pattern": pattern}}
                  for name, pattern in sorted(PATTERNS.items())] +
                 [{"type": "text", "name": name, "label": name} for name in sorted(HAND_EDITED)] +
                 [{"type": "fileupload", "name": "file%d" % n, "label": "File %d" % n} for n in range(1, 20)]},
    # The auto-response under the owner's small bounds (OWNER_SETTINGS).
    {"project": "Throttled", "redirect": "inline", "csv": "throttled.csv", "table": "throttled_results",
     "email": {"notification": {"to": "owner@example.com", "from": "forms@example.com",
                                "subject": "Sign-up from [fullname]", "template": "classic"},
               "autoresponse": {"to": "[email]", "from": "forms@example.com",
                                "subject": "Thanks, [fullname]", "template": "receipt"}}},
    # A notification that also goes to the address a visitor types, with
    # the auto-response to it (copied with the owner's bounds, COPIES).
    {"project": "Aimed", "redirect": "inline", "csv": "aimed.csv", "table": "aimed_results",
     "email": {"notification": {"to": "owner@example.com, [email]", "cc": "[email]", "from": "forms@example.com",
                                "subject": "Sign-up from [fullname]", "template": "classic"},
               "autoresponse": {"to": "[email]", "from": "forms@example.com",
                                "subject": "Thanks, [fullname]", "template": "receipt"}}},
    # Payments through the three gateways with the notification; its table
    # is made beforehand as an earlier version made it.
    {"project": "Ledger", "redirect": "inline", "csv": "ledger.csv", "table": "ledger_results",
     "email": {"notification": {"to": "ledger@example.com", "from": "forms@example.com",
                                "subject": "Order from [fullname]", "template": "classic"}},
     "payment": GATEWAY_ORDER},
    # Changed three times after its export as a person changes a form (a
    # field renamed twice, one removed, one added and removed again, one
    # more renamed), each time exported again over the same place and into
    # a folder of its own (ENV["versions"]/Renamed/<n>): pages of each
    # version post to the form as it is after the last.
    {"project": "Renamed", "redirect": "inline", "csv": "renamed.csv", "table": "renamed_results",
     "email": {"notification": {"to": "renamed@example.com", "from": "forms@example.com",
                                "subject": "Sign-up from [fullname]", "template": "classic"}},
     "elements": [{"type": "text", "name": "nickname", "label": "Nickname"}],
     "changes": [{"rename": {"message": "comments"}, "remove": ["nickname"]},
                 {"rename": {"comments": "notes"}, "add": [{"type": "tel", "name": "phone", "label": "Phone"}]},
                 {"rename": {"visit": "arrival"}, "remove": ["phone"]}]},
    # Payments through gateways that are on and have no account: a project
    # from another installation whose gateway values could not be read,
    # exported after the notice about them.
    {"project": "Unpayable", "redirect": "inline", "csv": "unpayable.csv", "table": "unpayable_results",
     "email": {"notification": {"to": "unpaid@example.com", "from": "forms@example.com",
                                "subject": "Order from [fullname]", "template": "classic"}},
     "payment": dict(GATEWAY_ORDER, currency="GBP", symbol="\u00a3",
                     paypal={"business": "", "token": ""}, authorizenet={"login": "", "key": "", "test": False},
                     **{"2co": {"vendor": "", "secret": "", "test": False}})},
    # Changed three times after its export, each version exported apart:
    # a field renamed, one added, then the renamed one removed. The CSV
    # test lays them in turn over the copy ColumnsAgain (COPIES).
    {"project": "Columns", "redirect": "inline", "csv": "columns.csv", "table": "columns_results",
     "elements": [{"type": "text", "name": "nickname", "label": "Nickname"}],
     "versions": [[{"type": "text", "name": "alias", "label": "Alias"}],
                  [{"type": "text", "name": "alias", "label": "Alias"},
                   {"type": "tel", "name": "phone", "label": "Phone"}],
                  [{"type": "tel", "name": "phone", "label": "Phone"}]]},
]

# What owners set in user.cfg.php besides the mailing-list service: the
# forms the tests mail most often have no bounds on their auto-responses,
# one form has small ones.
OWNER_SETTINGS = {
    "Mailed": {"auto_responses_per_address": 0, "auto_responses_per_client": 0, "auto_responses_per_form": 0},
    "Unstored": {"auto_responses_per_address": 0, "auto_responses_per_client": 0, "auto_responses_per_form": 0},
    "Throttled": {"auto_responses_per_address": 2, "auto_responses_per_client": 4},
}

# The servers that serve the site, by the name of their folder.
SITE_SERVERS = ("builtin", "nginx", "nginx-bare", "nginx-static", "apache-none", "apache-all")

# Copies of exports under names of their own, made before the servers start
# (as an owner who exported a project under another name), for tests that
# need a form nothing else posts to: name -> (export copied, owner's
# settings over the copied ones). The copies whose name starts with one of
# EARLIER_STORAGE also hold the storage folder of an export of an earlier
# version (EARLIER_ROWS): as that version left it ("Earlier-<server>",
# "Merged", "Collided"), as a link to a folder of the owner's
# ("Linked-<server>"), in a form folder the server's PHP may not change
# ("Locked-<server>", the test takes the right) or one it may only read
# ("ReadOnly-<server>", likewise), in a form folder that is the owner's
# account's and not PHP's, whose storage folder PHP may not write either
# ("Owned-<server>", the test hands them to the owner), and with many
# uploads, in a form folder PHP may not change ("Rushed-<server>", the test
# takes the right). "Unwritable-<server>" has a storage folder the test
# takes PHP's right to write. The copies that take CLIENT_FRONT name the
# client through the tests' own front file.
COPIES = dict(
    [("Earlier-" + name, ("Inline", {})) for name in SITE_SERVERS] +
    [("Linked-" + name, ("Inline", {})) for name in SITE_SERVERS] +
    [("Locked-" + name, ("Inline", {})) for name in SITE_SERVERS] +
    [("ReadOnly-" + name, ("Throttled", {})) for name in SITE_SERVERS] +
    [("Owned-" + name, ("Inline", {})) for name in SITE_SERVERS] +
    [("Rushed-" + name, ("Inline", {})) for name in SITE_SERVERS] +
    [("Unwritable-" + name, ("Inline", {})) for name in SITE_SERVERS] +
    [("Uncounted-" + name, ("Throttled", {})) for name in SITE_SERVERS] + [
        ("Merged", ("Inline", {})),
        ("Collided", ("Inline", {})),
        ("Keyed", ("Throttled", {"auto_responses_per_address": 2, "auto_responses_per_client": 0,
                                 "auto_responses_per_form": 0})),
        ("Networks", ("Throttled", {"auto_responses_per_address": 0, "auto_responses_per_client": 2,
                                    "auto_responses_per_form": 0})),
        ("Crowded", ("Throttled", {"auto_responses_per_address": 0, "auto_responses_per_client": 0,
                                   "auto_responses_per_form": 3})),
        ("AimedAddress", ("Aimed", {"auto_responses_per_address": 3, "auto_responses_per_client": 0,
                                    "auto_responses_per_form": 0})),
        ("AimedClient", ("Aimed", {"auto_responses_per_address": 0, "auto_responses_per_client": 2,
                                   "auto_responses_per_form": 0})),
        ("AimedForm", ("Aimed", {"auto_responses_per_address": 0, "auto_responses_per_client": 0,
                                 "auto_responses_per_form": 2})),
        # The form the CSV test exports again and again.
        ("ColumnsAgain", ("Columns", {})),
        # The form whose versions the test of interleaved posts and exports
        # lays over it in turn.
        ("RenamedAgain", ("Renamed", {})),
        # Forms whose stores the tests of kept_and_confirmed set up (the
        # database, its user, the table the owner made by hand): with both
        # mails, unbounded.
        ("Narrow", ("Unstored", {})),
        ("Grantless", ("Unstored", {})),
        ("Stopping", ("Unstored", {})),
        ("DatabaseOnly", ("Inline", {})),
        ("Racing", ("Inline", {})),
    ])
CLIENT_FRONT = ("Keyed", "Networks", "Crowded", "AimedAddress", "AimedClient", "AimedForm")
EARLIER_STORAGE = ("Earlier-", "Linked-", "Locked-", "ReadOnly-", "Owned-", "Rushed-", "Merged", "Collided")

# What the CSV file of an earlier version's storage folder holds: its header
# (the form's fields) and one row, with an upload kept in "files".
EARLIER_UPLOAD = "20200101-000000-0123456789abcdef.bin"
EARLIER_ROWS = [
    ["Submitted", "fullname", "email", "quantity", "topic", "company", "extras", "visit", "message",
     "attachment", "donation"],
    ["2020-01-01 00:00:00", "Earlier Person", "earlier@example.com", "1", "Option 1", "", "", "2020-01-02",
     "Kept before", EARLIER_UPLOAD + " (plan.pdf)", ""],
]
# How many more uploads the earlier folder of the "Rushed-" copies holds:
# about as many entries as the one where first posts at once parted rows
# from their uploads.
EARLIER_MANY = 90
# The log an earlier version's application wrote into that folder.
EARLIER_LOG = "2020-01-01T00:00:00Z 0123456789ab [email] the notification was not sent\n"


def earlier_uploads(count):
    """`count` more rows of an earlier storage folder, each naming an upload
    of its own: [(row, upload's name, its content)]."""
    out = []
    for n in range(count):
        name = "20200102-%06d-%016x.bin" % (n, 0xfeed0000 + n)
        row = list(EARLIER_ROWS[1])
        row[1] = "Earlier Person %d" % n
        row[EARLIER_ROWS[0].index("attachment")] = "%s (plan-%d.pdf)" % (name, n)
        out.append((row, name, b"%%PDF earlier upload %d" % n))
    return out

API_KEY = "0123456789abcdef0123456789abcdef-us6"
STALL = "slowlist"
# The conditions as the Match Fields window offers them and stores what is
# picked: an option of the form's radio buttons, or the element alone
# ("topic=": answered at all).
LISTS = {
    "good": [{"id": "list1", "name": "Newsletter", "subscribe": "topic=Option 1",
              "unsubscribe": "topic=Option 3", "double_optin": True,
              "fields": {"EMAIL": "email", "FNAME": "fullname", "VISIT": "visit"}}],
    # Two lists that never answer: the time the service is given runs out
    # on the first, and the second is not asked.
    "stalling": [{"id": STALL, "name": "Slow", "subscribe": "Always", "unsubscribe": "Never",
                  "double_optin": False, "fields": {"EMAIL": "email"}},
                 {"id": STALL + "2", "name": "Slower", "subscribe": "topic=", "unsubscribe": "Never",
                  "double_optin": False, "fields": {"EMAIL": "email"}}],
    "refusing": [{"id": "refuses", "name": "Refusing", "subscribe": "topic=", "unsubscribe": "Never",
                  "double_optin": True, "fields": {"EMAIL": "email"}}],
    "failing": [{"id": "fails", "name": "Failing", "subscribe": "topic=Option 1", "unsubscribe": "Never",
                 "double_optin": True, "fields": {"EMAIL": "email"}}],
    "removed": [{"id": "list1", "name": "Newsletter", "subscribe": "optin=Yes please", "unsubscribe": "Never",
                 "double_optin": True, "fields": {"EMAIL": "email"}}],
    "orphaned": [{"id": "list1", "name": "Newsletter", "subscribe": "=Yes please", "unsubscribe": "Never",
                  "double_optin": True, "fields": {"EMAIL": "email"}}],
}
ACCOUNT = {"lists": [
    {"id": "list1", "name": "Newsletter",
     "merge_fields": [{"tag": "FNAME", "name": "First name", "type": "text"},
                      {"tag": "VISIT", "name": "Visit", "type": "date"}]},
    {"id": STALL, "name": "Slow", "merge_fields": []},
    {"id": STALL + "2", "name": "Slower", "merge_fields": []},
    {"id": "refuses", "name": "Refusing", "merge_fields": [],
     "fails": [400, "Invalid Resource", "The address looks fake or invalid, please enter a real one."]},
    {"id": "fails", "name": "Failing", "merge_fields": [],
     "fails": [500, "Internal Server Error", "An unexpected internal error has occurred."]},
]}

# The peers the runner started, by name, and its folders; filled in by the
# runner before any test runs.
ENV = {}


def form_folder(project):
    return os.path.join(ENV["site"], project + "_exported", project)


def front(project):
    return "/%s_exported/%s.php" % (project, project)


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def read_configuration(project):
    """The export's server configuration: the JSON after its statement."""
    text = read_text(os.path.join(form_folder(project), "form.cfg.php"))
    return json.loads(text[text.index("?>") + 2:])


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


def request(server, method, path, body=None, content_type=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=60)
    try:
        headers = dict(headers or {})
        if content_type:
            headers["Content-Type"] = content_type
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        return Answer(response.status, {k.lower(): v for k, v in response.getheaders()}, response.read())
    finally:
        connection.close()


def post(server, project, fields, files=(), client=None):
    """The submission to the form's front file; with `client`, to the
    tests' own front file of the copy, which makes it the client's
    address."""
    body, content_type = multipart(fields, files)
    if client is None:
        return request(server, "POST", front(project), body, content_type)
    return request(server, "POST", "/%s_exported/as-client.php" % project, body, content_type,
                   {"X-Test-Client": client})


def server_name(server):
    """The name a server of the site goes by in ENV and SITE_SERVERS."""
    return os.path.basename(server.folder)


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


def page_takes(project, cases):
    """Whether the form's page takes each value: the export's own page
    script, run by node, checks each (field, value) by the field's rule as
    the export wrote it."""
    rules = read_configuration(project)["rules"]
    script = os.path.join(form_folder(project), "common", "js", "qvform.js")
    program = ("const page = require(process.argv[1]);"
               "const cases = JSON.parse(require('fs').readFileSync(0, 'utf8'));"
               "process.stdout.write(JSON.stringify(cases.map(c => page.checkField(c[0], [c[1]]) === '')));")
    out = subprocess.run(["node", "-e", program, script], input=json.dumps([(rules[f], v) for f, v in cases]),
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
    """The stand-in's lines of the requests for one member: by its hash in
    the path, or by its address in the body."""
    digest = hashlib.md5(address.lower().encode()).hexdigest()
    body = '"email_address":%s' % json.dumps(address)
    return [l for l in ENV["lists"].requests()
            if not l.startswith("CONFIRMATION ") and (("/members/" + digest) in l or body in l)]


def confirmations(address, list_id="list1"):
    """How often the stand-in sent its confirmation mail to the member."""
    digest = hashlib.md5(address.lower().encode()).hexdigest()
    return ENV["lists"].requests().count("CONFIRMATION list=%s member=%s" % (list_id, digest))


def list_member(address, list_id="list1", method="GET", body=None):
    """The member as the service has it (with `method` "PUT" and a body,
    as the owner sets it up there); None when the list has no such member."""
    lists = ENV["lists"]
    context = ssl.create_default_context(cafile=lists.ca)
    connection = http.client.HTTPSConnection("127.0.0.1", lists.port, timeout=30, context=context)
    # The certificate names the data centre's host, which is this machine.
    connection.sock = context.wrap_socket(socket.create_connection(("127.0.0.1", lists.port), timeout=30),
                                          server_hostname="us6.localhost")
    digest = hashlib.md5(address.lower().encode()).hexdigest()
    token = base64.b64encode(("owner:" + API_KEY).encode()).decode()
    try:
        connection.request(method, "/3.0/lists/%s/members/%s" % (list_id, digest),
                           body=json.dumps(body) if body is not None else None,
                           headers={"Authorization": "Basic " + token, "Host": "us6.localhost",
                                    "Content-Type": "application/json"})
        response = connection.getresponse()
        document = json.loads(response.read().decode("utf-8"))
    finally:
        connection.close()
    return document if response.status == 200 else None

