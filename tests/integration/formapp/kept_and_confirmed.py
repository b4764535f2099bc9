"""What a visitor is told is what was kept: a page opened before the form
was exported again keeps every value it sends, a database keeps a value
whole or not at all, a submission any store kept is confirmed (and the
stores that failed named to the owner), an order no gateway can take is
kept and told as unpaid, and the plain-text mail keeps a text area's lines.
"""

import concurrent.futures
import json
import os
import random
import re

import peers
from csv_columns import export_again
from formapp_support import (DB_NAME, DB_PASSWORD, DB_USER, ENV, Page, caught, csv_row, csv_rows, db_rows,
                             form_folder, gateway_forms, html_part, language_texts, log_text, mails_since, new_marker,
                             person, post, read_configuration, read_text, storage_folder)

EARLIER_COLUMN = "Values of an earlier form"


def versions_folder(project):
    return os.path.join(ENV["versions"], project)


def page_of(project, version):
    """The form page of one exported version, as a visitor opened it."""
    return read_text(os.path.join(versions_folder(project), str(version), project + "_exported", project,
                                  project + ".html"))


def fields_of(page):
    """The names a page's form sends: {name: element id} from its list, and
    the list as it stands in the page."""
    listed = [e for e in Page(page).named("_qv_fields")]
    value = listed[0]["attrs"]["value"] if listed else ""
    return dict(pair.split(":") for pair in value.split()), value


def ids_now(project):
    """{element id: field name} of the form as served."""
    return {rule["id"]: rule["name"] for rule in read_configuration(project)["rules"].values()}


def as_page_sends(page, values):
    """What a browser sends from `page` with the person's `values` (by the
    names of that page): the page's own hidden fields, its fields, the
    traps left as a person leaves them."""
    names, listed = fields_of(page)
    out = [("_qv_fields", listed), ("_qv_website", ""), ("_qv_elapsed", "8000")]
    for name, value in values.items():
        if name not in names:
            continue
        for v in value if isinstance(value, list) else [value]:
            out.append((name + "[]" if isinstance(value, list) else name, v))
    return out


def set_configuration(project, change):
    """Changes the form's settings in its form.cfg.php as the settings window
    would have written them: `change(configuration)`."""
    path = os.path.join(form_folder(project), "form.cfg.php")
    text = read_text(path)
    end = text.index("?>") + 2
    configuration = json.loads(text[end:])
    change(configuration)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:end] + " " + json.dumps(configuration))


def set_storage(project, csv_name, table, port, user=DB_USER, password=DB_PASSWORD):
    def change(configuration):
        data = configuration["settings"]["data_settings"]
        data["save_file"] = {"is_present": bool(csv_name), "filename": csv_name or "unused.csv"}
        data["save_database"] = {"is_present": True, "server": "127.0.0.1", "port": port, "username": user,
                                 "password": password, "database": DB_NAME, "tablename": table}
    set_configuration(project, change)


def owner_mail(before, to):
    mails = [m for _, m in mails_since(before) if m["To"] == to]
    if len(mails) != 1:
        raise AssertionError("%d mails to %s" % (len(mails), to))
    return mails[0]


def plain_part(message):
    return message.get_body(preferencelist=("plain",)).get_content()


class EarlierPagesTests:
    """Pages of the form Renamed as each of its versions had it, posting to
    the form after it was exported again three times over the same place:
    the message renamed comments and then notes, the nickname removed, a
    phone added and removed again, the visit renamed arrival."""

    def values(self, marker):
        return {"fullname": "Zo\u00eb " + marker, "email": "zoe@example.com", "quantity": "2",
                "topic": "Option 1", "extras": ["Option 1", "Option 3"], "visit": "2025-03-14",
                "arrival": "2025-03-14", "message": "Two\nlines " + marker, "comments": "Two\nlines " + marker,
                "notes": "Two\nlines " + marker, "nickname": "Zed " + marker, "phone": "030 1234"}

    def test_a_page_opened_before_an_export_again_keeps_every_value(self):
        texts = language_texts("Renamed")
        for server in (ENV["builtin"], ENV["apache-all"]):
            with self.subTest(server=server.name):
                marker = new_marker()
                before = caught()
                answer = post(server, "Renamed", as_page_sends(page_of("Renamed", 1), self.values(marker)))
                self.assertEqual(200, answer.status, answer.text)
                self.assertIn(texts["received"], answer.text)
                # The renamed field's value under its present name, the
                # removed field's beside the fields, in the CSV file, the
                # database and the owner's mail.
                row = csv_row("Renamed", "renamed.csv", marker)
                self.assertIsNotNone(row, csv_rows("Renamed", "renamed.csv"))
                self.assertEqual("Two\nlines " + marker, row["notes"])
                self.assertEqual("2025-03-14", row["arrival"])
                self.assertEqual({"nickname": "Zed " + marker}, json.loads(row[EARLIER_COLUMN]))
                rows = db_rows("renamed_results", marker)
                self.assertEqual(1, len(rows))
                self.assertEqual("Two\nlines " + marker, rows[0]["notes"])
                self.assertEqual({"nickname": "Zed " + marker}, json.loads(rows[0]["_qv_earlier_values"]))
                mail = owner_mail(before, "renamed@example.com")
                shown = html_part(mail)
                self.assertIn(texts["earlier_values"], shown)
                self.assertIn("Zed " + marker, shown)
                self.assertIn("Two<br>\nlines " + marker, shown)

        # A page of the second version, whose phone field came and went.
        marker = new_marker()
        answer = post(ENV["builtin"], "Renamed", as_page_sends(page_of("Renamed", 3), self.values(marker)))
        self.assertEqual(200, answer.status, answer.text)
        row = csv_row("Renamed", "renamed.csv", marker)
        self.assertEqual("Two\nlines " + marker, row["notes"])
        self.assertEqual({"phone": "030 1234"}, json.loads(row[EARLIER_COLUMN]))

        # A page that names no elements (made by an earlier version of the
        # application): the names the form no longer has are kept beside.
        marker = new_marker()
        answer = post(ENV["builtin"], "Renamed", person(marker, nickname="Zed " + marker))
        self.assertEqual(200, answer.status, answer.text)
        row = csv_row("Renamed", "renamed.csv", marker)
        self.assertEqual({"message": "Two\nlines", "nickname": "Zed " + marker, "visit": "2025-03-14"},
                         json.loads(row[EARLIER_COLUMN]))

    def test_a_page_opened_before_that_must_be_corrected_says_the_form_changed_and_keeps_the_values(self):
        texts = language_texts("Renamed")
        marker = new_marker()
        values = dict(self.values(marker), fullname="Z")
        answer = post(ENV["builtin"], "Renamed", as_page_sends(page_of("Renamed", 1), values))
        self.assertEqual(422, answer.status, answer.text)
        self.assertEqual([texts["form_changed"]], [e["text"] for e in answer.page.by_class("qv-form-changed")])
        # The form as it is now, with the values the person typed under the
        # names they have now, and the removed field's value along.
        self.assertEqual("Two\nlines " + marker, answer.page.named("notes")[0]["text"].lstrip("\n"))
        self.assertEqual("2025-03-14", answer.page.named("arrival")[0]["attrs"]["value"])
        self.assertEqual(["Zed " + marker], [e["attrs"]["value"] for e in answer.page.named("nickname")])
        self.assertIsNone(csv_row("Renamed", "renamed.csv", marker))
        # Sent again from that page, corrected: all of it is kept.
        form = answer.page.by_id("qv-form")
        self.assertIsNotNone(form)
        again = []
        for element in answer.page.elements:
            name = element["attrs"].get("name")
            if not name or element["tag"] not in ("input", "textarea", "select"):
                continue
            kind = element["attrs"].get("type", "")
            if kind in ("checkbox", "radio") and "checked" not in element["attrs"]:
                continue
            if element["tag"] == "textarea":
                again.append((name, element["text"].lstrip("\n")))
            elif element["tag"] == "select":
                continue
            elif kind != "file":
                again.append((name, element["attrs"].get("value", "")))
        again = [(n, "Zo\u00eb " + marker) if n == "fullname" else (n, v) for n, v in again] + [("topic", "Option 1")]
        answer = post(ENV["builtin"], "Renamed", again)
        self.assertEqual(200, answer.status, answer.text)
        row = csv_row("Renamed", "renamed.csv", marker)
        self.assertEqual("Two\nlines " + marker, row["notes"])
        self.assertEqual({"nickname": "Zed " + marker}, json.loads(row[EARLIER_COLUMN]))

    def test_interleaved_posts_and_exports_again_lose_no_value(self):
        # Visitors open the form as it is served at that moment, the owner
        # lays a later version over it (as exporting again into the same
        # place does), and the pages are sent in any order: every value a
        # page sent is in the stored row, under the name its element has
        # now or, where the element is gone, beside the fields.
        server = ENV["builtin"]
        form = "RenamedAgain"
        rng = random.Random(8801)
        versions = sorted(int(n) for n in os.listdir(versions_folder("Renamed")))
        served = versions[-1]
        for run in range(6):
            events = []
            version = 1
            export_again(form, "Renamed", version, versions_folder("Renamed"))
            opened = []
            steps = 0
            while steps < 14:
                steps += 1
                choice = rng.random()
                if choice < 0.4 or not opened:
                    opened.append((version, new_marker()))
                    events.append("open %d" % version)
                elif choice < 0.6 and version < served:
                    version = rng.randint(version + 1, served)
                    export_again(form, "Renamed", version, versions_folder("Renamed"))
                    events.append("export %d" % version)
                else:
                    page_version, marker = opened.pop(rng.randrange(len(opened)))
                    events.append("post %d" % page_version)
                    self.check_kept(server, form, page_version, marker, events)
            for page_version, marker in opened:
                events.append("post %d" % page_version)
                self.check_kept(server, form, page_version, marker, events)

    def check_kept(self, server, form, page_version, marker, events):
        page = page_of("Renamed", page_version)
        values = self.values(marker)
        answer = post(server, form, as_page_sends(page, values))
        self.assertEqual(200, answer.status, (events, answer.text))
        names, _ = fields_of(page)
        now = ids_now(form)
        rows = stored_csv_rows(form, marker)
        self.assertEqual(1, len(rows), events)
        stored = db_rows("renamed_results", marker)
        self.assertEqual(1, len(stored), events)
        earlier = json.loads(rows[0].get(EARLIER_COLUMN) or "{}")
        earlier_db = json.loads(stored[0].get("_qv_earlier_values") or "{}")
        for name, element in names.items():
            if name not in values:
                continue
            value = ", ".join(values[name]) if isinstance(values[name], list) else values[name]
            if element in now:
                self.assertEqual(value, rows[0][now[element]], (events, name))
                self.assertEqual(value, stored[0][now[element]], (events, name))
            else:
                self.assertEqual(value, earlier.get(name), (events, name, rows[0]))
                self.assertEqual(value, earlier_db.get(name), (events, name))


def stored_csv_rows(project, marker):
    """The rows holding the marker in every CSV file of the form, each as a
    dict by its file's header."""
    found = []
    folder = os.path.join(storage_folder(project), "csv")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".csv"):
            rows = csv_rows(project, name)
            found += [dict(zip(rows[0], r)) for r in rows[1:] if any(marker in cell for cell in r)]
    return found


class StoresTests:
    """Stores that cannot keep a submission, served by PHP's built-in server
    as the web server's user (and Apache with mod_php where said), over the
    tests' MariaDB or one of their own that they stop."""

    def post_and_read(self, server, project, marker, **changes):
        before = caught()
        logged = len(log_text(project).splitlines())
        answer = post(server, project, person(marker, **changes))
        return answer, mails_since(before), log_text(project).splitlines()[logged:]

    def assert_confirmed_and_owner_told(self, project, answer, mails, log, store):
        """The visitor confirmed, the failure logged and named with its
        reference in the owner's notification."""
        texts = language_texts(project)
        self.assertEqual(200, answer.status, answer.text)
        self.assertIn(texts["received"], answer.text)
        self.assertNotIn(texts["failure"], answer.text)
        self.assertEqual(1, len(log), log)
        self.assertIn("[%s]" % store, log[0])
        reference = log[0].split()[1]
        notification = [m for _, m in mails if m["To"] == "owner@example.com"]
        self.assertEqual(1, len(notification), [m["To"] for _, m in mails])
        shown = re.sub(r"\s+", " ", plain_part(notification[0]))
        self.assertIn(texts["stores_failed"].replace("%s", texts["store_" + store]), shown)
        self.assertIn(texts["stores_failed_note"].replace("%s", reference).split(".")[0], shown)
        return log[0]

    def test_a_server_that_is_not_strict_never_keeps_a_changed_value(self):
        mariadb = ENV["mariadb"]
        # The owner's table, made by hand: three-byte UTF-8, short columns,
        # no column for the time.
        mariadb.sql("CREATE TABLE narrow_results (id INT AUTO_INCREMENT PRIMARY KEY, fullname VARCHAR(20), "
                    "email VARCHAR(60), quantity VARCHAR(5), topic VARCHAR(40), company VARCHAR(40), "
                    "extras VARCHAR(60), visit VARCHAR(20), message VARCHAR(40), attachment VARCHAR(200), "
                    "donation VARCHAR(20)) DEFAULT CHARSET=utf8mb3", DB_NAME)
        set_storage("Narrow", "narrow.csv", "narrow_results", mariadb.port)
        mode = mariadb.sql("SELECT @@GLOBAL.sql_mode")[0][0]
        mariadb.sql("SET GLOBAL sql_mode = ''")
        try:
            cases = (("an emoji", "m", {"message": "Grin \U0001F600"}, "Incorrect string value"),
                     ("too long", "Zo\u00eb \"Q\", \u00dcn\u00ef and more ", {}, "Data too long"))
            for what, prefix, changes, reason in cases:
                with self.subTest(what):
                    marker = new_marker()
                    count = mariadb.sql("SELECT COUNT(*) FROM narrow_results", DB_NAME)
                    answer, mails, log = self.post_and_read(ENV["builtin"], "Narrow", marker,
                                                            fullname=prefix + marker, **changes)
                    line = self.assert_confirmed_and_owner_told("Narrow", answer, mails, log, "database")
                    self.assertIn(reason, line)
                    column = "message" if "message" in changes else "fullname"
                    self.assertIn(column, line)
                    # Nothing of it in the table, all of it in the CSV file.
                    self.assertEqual(count, mariadb.sql("SELECT COUNT(*) FROM narrow_results", DB_NAME))
                    row = csv_row("Narrow", "narrow.csv", marker)
                    self.assertEqual(prefix + marker, row["fullname"])
                    if changes:
                        self.assertEqual(changes["message"], row["message"])
            # A value the table holds is kept whole, and the table gained the
            # time of the submission.
            marker = new_marker()
            answer, _, log = self.post_and_read(ENV["builtin"], "Narrow", marker, fullname="Zo\u00eb " + marker)
            self.assertEqual(200, answer.status, answer.text)
            self.assertEqual([], log)
            rows = mariadb.sql("SELECT fullname, _qv_submitted FROM narrow_results WHERE fullname LIKE '%%%s'"
                               % marker, DB_NAME)
            self.assertEqual(1, len(rows))
            self.assertEqual("Zo\u00eb " + marker, rows[0][0])
            self.assertRegex(rows[0][1], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
        finally:
            mariadb.sql("SET GLOBAL sql_mode = '%s'" % mode)

    def test_a_database_stopped_mid_run_costs_its_rows_never_the_submission(self):
        folder = os.path.join(os.path.dirname(ENV["site"]), "stopping-mariadb")
        os.makedirs(folder, exist_ok=True)
        mariadb = peers.MariaDb(folder)
        mariadb.start()
        try:
            quoted = DB_PASSWORD.replace("\\", "\\\\").replace("'", "\\'")
            mariadb.sql("CREATE DATABASE %s CHARACTER SET utf8mb4; CREATE USER '%s'@'127.0.0.1' IDENTIFIED BY "
                        "'%s'; GRANT ALL ON %s.* TO '%s'@'127.0.0.1';" % (DB_NAME, DB_USER, quoted, DB_NAME,
                                                                         DB_USER))
            set_storage("Stopping", "stopping.csv", "stopping_results", mariadb.port)
            set_storage("DatabaseOnly", "", "only_results", mariadb.port)
            for project in ("Stopping", "DatabaseOnly"):
                marker = new_marker()
                answer, _, log = self.post_and_read(ENV["builtin"], project, marker)
                self.assertEqual(200, answer.status, answer.text)
                self.assertEqual([], log)
                self.assertEqual(1, len(mariadb.sql("SELECT _qv_id FROM %s WHERE fullname LIKE '%%%s'" % (
                    "stopping_results" if project == "Stopping" else "only_results", marker), DB_NAME)))
        finally:
            mariadb.stop()
        for server in (ENV["builtin"], ENV["apache-all"]):
            with self.subTest(server=server.name):
                # The CSV row and the notification keep it: confirmed, the
                # owner told which store failed.
                marker = new_marker()
                answer, mails, log = self.post_and_read(server, "Stopping", marker)
                line = self.assert_confirmed_and_owner_told("Stopping", answer, mails, log, "database")
                self.assertNotIn(DB_PASSWORD, line)
                self.assertIsNotNone(csv_row("Stopping", "stopping.csv", marker))
                # Nothing kept it: told it failed.
                texts = language_texts("DatabaseOnly")
                marker = new_marker()
                answer, _, log = self.post_and_read(server, "DatabaseOnly", marker)
                self.assertEqual(500, answer.status, answer.text)
                self.assertIn(texts["failure"], answer.text)
                self.assertEqual(1, len(log))
                self.assertIn("[database]", log[0])

    def test_a_user_that_may_only_insert_stores_once_the_table_has_its_columns(self):
        mariadb = ENV["mariadb"]
        mariadb.sql("CREATE USER 'qvinsert'@'127.0.0.1' IDENTIFIED BY 'insert-only'; "
                    "GRANT SELECT, INSERT ON %s.* TO 'qvinsert'@'127.0.0.1';" % DB_NAME)
        set_storage("Grantless", "grantless.csv", "grantless_results", mariadb.port, "qvinsert", "insert-only")
        # No table: it cannot be made.
        marker = new_marker()
        answer, mails, log = self.post_and_read(ENV["builtin"], "Grantless", marker)
        line = self.assert_confirmed_and_owner_told("Grantless", answer, mails, log, "database")
        self.assertIn("CREATE command denied", line)
        self.assertIsNotNone(csv_row("Grantless", "grantless.csv", marker))
        # The owner's table lacks a column: it cannot be added.
        columns = ", ".join("`%s` MEDIUMTEXT NULL" % name for name in (
            "fullname", "email", "quantity", "topic", "company", "extras", "visit", "message", "attachment"))
        mariadb.sql("CREATE TABLE grantless_results (_qv_submitted DATETIME NULL, %s, _qvf_attachment LONGBLOB "
                    "NULL) DEFAULT CHARSET=utf8mb4" % columns, DB_NAME)
        marker = new_marker()
        answer, mails, log = self.post_and_read(ENV["builtin"], "Grantless", marker)
        line = self.assert_confirmed_and_owner_told("Grantless", answer, mails, log, "database")
        self.assertIn("ALTER command denied", line)
        # Given every column, the table takes the rows.
        mariadb.sql("ALTER TABLE grantless_results ADD COLUMN donation MEDIUMTEXT NULL", DB_NAME)
        marker = new_marker()
        answer, mails, log = self.post_and_read(ENV["builtin"], "Grantless", marker)
        self.assertEqual(200, answer.status, answer.text)
        self.assertEqual([], log)
        self.assertEqual(1, len(db_rows("grantless_results", marker)))
        self.assertNotIn("Not kept", plain_part([m for _, m in mails if m["To"] == "owner@example.com"][0]))

    def test_first_posts_at_once_after_a_new_field_each_keep_their_row(self):
        # The table as the form made it before its last field came: each
        # round takes the column away again, and the first posts after it
        # come at the same moment.
        mariadb = ENV["mariadb"]
        set_storage("Racing", "racing.csv", "racing_results", mariadb.port)
        marker = new_marker()
        self.assertEqual(200, post(ENV["builtin"], "Racing", person(marker)).status)
        for round_ in range(8):
            with self.subTest(round=round_):
                mariadb.sql("ALTER TABLE racing_results DROP COLUMN donation", DB_NAME)
                markers = [new_marker() for _ in range(4)]
                servers = [ENV["builtin"], ENV["apache-all"]] * 2
                logged = len(log_text("Racing").splitlines())
                with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
                    answers = list(pool.map(lambda pair: post(pair[0], "Racing", person(pair[1], donation="7")),
                                            zip(servers, markers)))
                self.assertEqual([200] * 4, [a.status for a in answers])
                self.assertEqual([], log_text("Racing").splitlines()[logged:])
                for m in markers:
                    rows = db_rows("racing_results", m)
                    self.assertEqual(["7"], [r["donation"] for r in rows], m)


class UnpayableOrderTests:
    """A payment form whose gateways are on with no account, served by PHP's
    built-in server and Apache with mod_php."""

    def test_an_order_no_gateway_can_take_is_kept_and_told_as_unpaid(self):
        texts = language_texts("Unpayable")
        for server in (ENV["builtin"], ENV["apache-all"]):
            with self.subTest(server=server.name):
                marker = new_marker()
                before = caught()
                answer = post(server, "Unpayable", person(marker, topic="Option 2", quantity="2", company="ACME"))
                self.assertEqual(200, answer.status, answer.text)
                self.assertEqual({}, gateway_forms(answer.text))
                self.assertNotIn(texts["received"], answer.text)
                shown = answer.page.by_class("qv-payment-unpaid")
                self.assertEqual(1, len(shown), answer.text)
                self.assertIn(texts["order_unpaid"], shown[0]["text"])
                self.assertIn("45.00", shown[0]["text"])
                row = csv_row("Unpayable", "unpayable.csv", marker)
                self.assertEqual(texts["payment_unpaid"], row["Payment status"])
                self.assertEqual("45.00", row["Payment total"])
                self.assertIn(row["Payment reference"], shown[0]["text"])
                rows = db_rows("unpayable_results", marker)
                self.assertEqual([texts["payment_unpaid"]], [r["_qv_payment_status"] for r in rows])
                mail = owner_mail(before, "unpaid@example.com")
                self.assertIn(texts["payment_unpaid"], re.sub(r"\s+", " ", plain_part(mail)))


class PlainTextMailTests:
    """The notification's text part, from PHP's built-in server."""

    def test_the_plain_text_mail_keeps_a_text_area_s_line_breaks_as_typed(self):
        for typed in ("line1\nline2", "line1\n\nline3", "  indented\nnext  \n\n\n\nafter four"):
            with self.subTest(typed=typed):
                marker = new_marker()
                before = caught()
                answer = post(ENV["builtin"], "Unstored", person(marker, message=typed.replace("\n", "\r\n")))
                self.assertEqual(200, answer.status, answer.text)
                mail = owner_mail(before, "owner@example.com")
                self.assertIn("\t" + typed + "\n", plain_part(mail).replace("\r\n", "\n"))
