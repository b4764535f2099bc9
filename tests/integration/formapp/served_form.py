"""Tests of the served form that run on every server: submissions stored
and confirmed, errors shown, hidden fields, uploads, the database that is
down, the emails, the mailing-list subscription and the payments (with the
limits and abuse cases of limits_and_abuse); also the mail transport that
fails and the exports themselves.
"""

import concurrent.futures
import hashlib
import hmac
import html
import json
import os
import re

from formapp_support import (API_KEY, DB_PASSWORD, ENV, FORMS, PROTECTION_FILES, STALL, caught, confirmations,
                             csv_row, csv_rows, db_file, db_rows, form_folder, front, gateway_forms, header_block,
                             html_part, language_texts, list_member, list_requests, log_text, mails_since,
                             new_marker, Page, person, post, read_configuration, read_text, request, storage_folder,
                             stored_files, stored_name)
from limits_and_abuse import FormLimits


class ServedForm(FormLimits):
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
        # It carries the time the form was open, so that its script counts
        # on from the first opening and a quick correction is no bot's.
        self.assertEqual(["8000"], [e["attrs"]["value"] for e in answer.page.named("_qv_elapsed")])

        self.assertEqual(csv_before, csv_rows("Inline", "inline-results.csv"))
        self.assertEqual(files_before, stored_files("Inline"))
        self.assertEqual([], db_rows("inline_results", marker))

    def test_date_messages_ask_for_the_format_the_page_shows(self):
        texts = language_texts("Inline")
        date = texts["date"]
        least = texts["min"]
        cases = [
            # shown format the page sent, visit as sent, message
            ("DD.MM.YYYY", "14.03.2025", date.replace("%s", "DD.MM.YYYY")),
            ("DD.MM.YYYY", "2019-12-31", least.replace("%s", "01.01.2020")),
            ("MM/DD/YYYY", "2019-12-31", least.replace("%s", "01/01/2020")),
            ("YYYY. MM. DD.", "2019-12-31", least.replace("%s", "2020. 01. 01.")),
            # Without the page's script the browser sends its own format.
            (None, "14.03.2025", date.replace("%s", "YYYY-MM-DD")),
            (None, "2019-12-31", least.replace("%s", "2020-01-01")),
            # A format that is none is not repeated to the person.
            ("<b>DD.MM.YYYY</b>", "x", date.replace("%s", "YYYY-MM-DD")),
            ("YYYY-MM-DD-DD", "x", date.replace("%s", "YYYY-MM-DD")),
        ]
        for shown, visit, message in cases:
            answer = post(self.server, "Inline", person(new_marker(), visit=visit, _qv_date_format=shown))
            self.assertEqual(422, answer.status, (shown, visit, answer.text))
            errors = {e["attrs"]["id"][4:-6]: e["text"] for e in answer.page.by_class("qv-error")}
            self.assertEqual({"visit": message}, errors, (shown, visit))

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
        # Behind blanks too: some imports trim them first.
        for formula in ("=HYPERLINK(\"http://x\")", "+SUM(A1:A9)", "-2+3", "@cmd", "\tTAB", " =1+1",
                        "\u00a0+SUM(A1:A9)", "\u3000\u2002-2+3", "  @cmd",
                        # Behind what cannot be seen: zero-width space, word
                        # joiner, zero-width joiner and soft hyphen.
                        "\u200b=HYPERLINK(\"http://x\")", "\u2060+SUM(A1:A9)", "\u200d\u00ad-2+3"):
            with self.subTest(formula=formula):
                marker = new_marker()
                answer = post(self.server, "Inline", person(marker, message=formula))
                self.assertEqual(200, answer.status, answer.text)
                self.assertEqual("'" + formula, csv_row("Inline", "inline-results.csv", marker)["message"])
                # The database is no spreadsheet: it keeps the text.
                self.assertEqual(formula, db_rows("inline_results", marker)[0]["message"])

    def test_a_database_that_is_down_leaves_the_csv_row_a_logged_failure_and_a_confirmation(self):
        marker = new_marker()
        logged = len(log_text("DbDown").splitlines())
        answer = post(self.server, "DbDown", person(marker))
        # The CSV row keeps it: told it failed, the visitor would send it
        # again and the owner would have it twice.
        self.assertEqual(200, answer.status, answer.text)
        texts = language_texts("DbDown")
        self.assertIn(texts["received"], answer.text)
        self.assertNotIn(texts["failure"], answer.text)
        self.assertIsNotNone(csv_row("DbDown", "dbdown.csv", marker))
        lines = log_text("DbDown").splitlines()[logged:]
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

    def test_an_attachment_s_name_of_any_length_keeps_every_line_within_the_mail_s_limit(self):
        for name, shown in (("a" * 4996 + ".pdf", "a" * 96 + ".pdf"),
                            ("\u00e9" * 3000 + ".pdf", "\u00e9" * 96 + ".pdf"),
                            ("p" * 60 + ".pdf", "p" * 60 + ".pdf"),
                            # Short ASCII, but an encoded word that mail
                            # programs would show as "evil.pdf".
                            ("=?utf-8?b?ZXZpbA==?=.pdf", "=?utf-8?b?ZXZpbA==?=.pdf"),
                            ("v" * 300 + ".draft.pdf", "v" * 96 + ".pdf")):
            with self.subTest(name=name[:8], length=len(name)):
                marker = new_marker()
                upload = b"%PDF " + marker.encode()
                before = caught()
                answer = post(self.server, "Mailed", person(marker), [("attachment", name, upload)])
                self.assertEqual(200, answer.status, answer.text)
                # The records keep the name as it came.
                self.assertTrue(csv_row("Mailed", "mailed.csv", marker)["attachment"].endswith(" (%s)" % name))
                raw, notification = [m for m in mails_since(before) if m[1]["To"] == "owner@example.com"][0]
                lines = re.split(rb"\r?\n", raw)
                self.assertLessEqual(max(len(l) for l in lines), 998)
                part = raw[raw.index(b"Content-Disposition: attachment"):]
                for line in re.split(rb"\r?\n", part[:part.index(b"Content-Transfer-Encoding")]):
                    self.assertLessEqual(len(line), 78, line)
                attachment = list(notification.iter_attachments())[0]
                self.assertEqual(shown, attachment.get_filename())
                self.assertEqual(shown, attachment.get_param("name"))
                self.assertEqual(upload, attachment.get_content())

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
        self.assertTrue(line.startswith("POST /3.0/lists/list1/members "), line)
        self.assertIn("host=us6.localhost:%d " % ENV["lists"].port, line)
        self.assertIn("auth=ok", line)
        body = json.loads(line.split(" body=", 1)[1])
        self.assertEqual({"email_address": address, "status": "pending", "email_type": "html",
                          "merge_fields": {"FNAME": "Zo\u00eb <b>\u00d6berg</b> " + marker, "VISIT": "2025-03-14"}},
                         body)
        self.assertEqual("pending", list_member(address)["status"])
        self.assertEqual(1, confirmations(address))
        self.assertNotIn(API_KEY.split("-")[0], read_text(ENV["lists"].log))

        # Another topic: the rule does not hold, nothing is sent.
        marker = new_marker()
        address = "zoe+%s@example.com" % marker
        answer = post(self.server, "Mailed", person(marker, email=address, topic="Option 2", company="ACME"))
        self.assertEqual(200, answer.status, answer.text)
        self.assertEqual([], list_requests(address))

    def test_a_rule_whose_element_is_gone_subscribes_nobody(self):
        # The check box the rule named was deleted from the form before the
        # export; the other list's rule names no element at all, as older
        # builds left it. A visitor who fills in name and email only, and
        # one who sends the box's option all the same, are put on no list.
        for project in ("ListBoxRemoved", "ListRuleOrphaned"):
            for extra in ({}, {"optin[]": "Yes please"}):
                with self.subTest(project=project, extra=extra):
                    marker = new_marker()
                    address = "nobody+%s@example.com" % marker
                    answer = post(self.server, project, person(marker, email=address, **extra))
                    self.assertEqual(200, answer.status, answer.text)
                    self.assertEqual([], list_requests(address))
        lists = read_configuration("ListBoxRemoved")["settings"]["mailchimp"]["lists"]
        lists = list(lists.values()) if isinstance(lists, dict) else lists
        self.assertEqual("never", lists[0]["action"]["subscribe"]["condition"])

    def test_a_post_never_changes_what_the_list_holds_of_a_member(self):
        texts = language_texts("Mailed")
        address = "person+%s@example.com" % new_marker()
        person_s = {"FNAME": "Real Person", "VISIT": "2025-03-14"}
        self.assertEqual(200, post(self.server, "Mailed", person("", fullname="Real Person", email=address)).status)
        self.assertEqual(("pending", person_s), (list_member(address)["status"], list_member(address)["merge_fields"]))

        # A stranger posts the same address: with other fields, and asking
        # to unsubscribe it. The member stays as the person left it; the
        # owner hears of the unsubscribe, with the submission's reference.
        for topic in ("Option 1", "Option 3"):
            with self.subTest(topic=topic):
                marker = new_marker()
                answer = post(self.server, "Mailed", person(marker, fullname="Stranger " + marker, email=address,
                                                            topic=topic, visit="2020-02-02"))
                self.assertEqual(200, answer.status, answer.text)
                self.assertIn(texts["thank_you"], answer.text)
                member = list_member(address)
                self.assertEqual(("pending", person_s), (member["status"], member["merge_fields"]))
        self.assertEqual(1, confirmations(address))
        self.assertEqual([], [l for l in list_requests(address) if l.split(" ", 1)[0] in ("PUT", "PATCH")])
        told = [l for l in log_text("Mailed").splitlines() if "asks to unsubscribe" in l]
        self.assertTrue(told and "[mailing list] list \"list1\"" in told[-1], told)
        self.assertNotIn(address, log_text("Mailed"))

        # Members the owner has at the service: a subscribed one is left
        # alone; one who unsubscribed is asked by the service whether to
        # join again, its fields untouched.
        for status, after in (("subscribed", "subscribed"), ("unsubscribed", "pending")):
            with self.subTest(status=status):
                address = "member+%s@example.com" % new_marker()
                owner_s = {"FNAME": "Member", "VISIT": "2001-01-01"}
                list_member(address, method="PUT", body={"email_address": address, "status": status,
                                                         "merge_fields": owner_s})
                answer = post(self.server, "Mailed", person(new_marker(), fullname="Stranger", email=address))
                self.assertEqual(200, answer.status, answer.text)
                member = list_member(address)
                self.assertEqual((after, owner_s), (member["status"], member["merge_fields"]))
                self.assertEqual(1 if after == "pending" else 0, confirmations(address))

    def test_an_unsubscribe_asked_through_the_form_is_told_to_the_owner_and_kept_with_the_submission(self):
        texts = language_texts("Mailed")
        for topic, asked in (("Option 3", True), ("Option 1", False)):
            with self.subTest(topic=topic):
                marker = new_marker()
                address = "leaving+%s@example.com" % marker
                before = caught()
                answer = post(self.server, "Mailed", person(marker, email=address, topic=topic))
                self.assertEqual(200, answer.status, answer.text)
                notification = [m for _, m in mails_since(before) if m["To"] == "owner@example.com"][0]
                shown = re.sub(r"\s+", " ", notification.get_body(preferencelist=("plain",)).get_content())
                told = "%s %s" % (texts["unsubscribe_request"].replace("%s", "Newsletter"), address)
                self.assertEqual(asked, told in shown, shown)
                self.assertEqual(asked, texts["unsubscribe_not_done"] in shown)
                self.assertEqual("Newsletter" if asked else "",
                                 csv_row("Mailed", "mailed.csv", marker)["Asks to leave mailing lists"])
                self.assertEqual("Newsletter" if asked else None,
                                 db_rows("mailed_results", marker)[0]["_qv_unsubscribe"])
                # Nothing is asked of the service for it.
                if asked:
                    self.assertEqual([], list_requests(address))

    def test_a_service_that_fails_costs_the_subscription_never_the_submission(self):
        # Per form: its lists, what the log says of them, and how many of
        # the address's requests reached the service. The time the service
        # is given (3 s) is one for all the lists of a submission: the
        # second list that never answers is not asked.
        cases = (("ListUntrusted", "untrusted.csv", "untrusted_results", ["Newsletter"],
                  ["no secure connection"], 0),
                 ("ListStalls", "stalls.csv", "stalls_results", ["Slow", "Slower"],
                  ['"%s": no answer' % STALL, '"%s2": not asked' % STALL], 1),
                 ("ListRefuses", "refuses.csv", "refuses_results", ["Refusing"],
                  ["answered 400 Invalid Resource: The address looks fake"], 1),
                 ("ListFails", "fails.csv", "fails_results", ["Failing"],
                  ["answered 500 Internal Server Error"], 1))
        for project, csv_name, table, lists, causes, reached in cases:
            with self.subTest(project=project):
                texts = language_texts(project)
                marker = new_marker()
                address = "zoe+%s@example.com" % marker
                before = caught()
                answer = post(self.server, project, person(marker, email=address))
                # The visitor sees the confirmation, with a line that the
                # subscription could not be made: sending again would keep
                # the submission twice.
                self.assertEqual(200, answer.status, answer.text)
                self.assertIn(texts["subscription_not_made"], answer.text)
                self.assertNotIn(texts["failure"], answer.text)
                self.assertEqual([], answer.page.by_class("qv-reference"))
                # Kept once.
                rows = [r for r in csv_rows(project, csv_name)[1:] if any(marker in cell for cell in r)]
                self.assertEqual(1, len(rows))
                self.assertEqual(1, len(db_rows(table, marker)))
                # The owner's notification names each list with the address,
                # and the reference of the log's line.
                notifications = [m for _, m in mails_since(before) if m["To"] == "owner@example.com"]
                self.assertEqual(1, len(notifications))
                shown = re.sub(r"\s+", " ", notifications[0].get_body(preferencelist=("plain",)).get_content())
                for name in lists:
                    self.assertIn("%s %s" % (texts["subscription_failed"].replace("%s", name), address), shown)
                reference = re.search(r"reference ([0-9a-f]{12})", shown)
                self.assertIsNotNone(reference, shown)
                lines = [l for l in log_text(project).splitlines() if reference.group(1) in l]
                self.assertEqual(1, len(lines), log_text(project))
                self.assertIn("[mailing list]", lines[0])
                for cause in causes:
                    self.assertIn(cause, lines[0])
                self.assertNotIn(API_KEY, log_text(project))
                self.assertNotIn(address, log_text(project))
                # An untrusted service never sees the request: the
                # certificate is checked first.
                self.assertEqual(reached, len(list_requests(address)))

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

    def test_an_email_invoice_mails_the_visitor_the_order_whatever_the_template_shows(self):
        marker = new_marker()
        address = "ivy+%s@example.com" % marker
        before = caught()
        answer = post(self.server, "Invoiced", person(marker, email=address, topic="Option 3", quantity="2"))
        self.assertEqual(200, answer.status, answer.text)
        mails = [m for _, m in mails_since(before) if m["To"] == address]
        self.assertEqual(1, len(mails), [m.get("To") for _, m in mails_since(before)])
        body = html_part(mails[0])
        # The chosen template's own text, and the order after it.
        self.assertIn("Thanks, the form is on its way.", body)
        self.assertNotIn("[_cart_summary_]", body)
        page = Page(body)
        self.assertIn("Membership", [e["text"] for e in page.elements if e["tag"] == "h2"])
        lines = [e["text"] for e in page.elements if e["tag"] == "td"]
        for line in ("Membership", "Workshop: Option 3"):
            self.assertIn(line, lines, body)
        total = page.by_class("qv-cart-total")
        self.assertEqual(1, len(total), body)
        record = {}
        for row in re.findall(r"<tr><th>([^<]*)</th><td>([^<]*)</td></tr>", body):
            record[html.unescape(row[0])] = html.unescape(row[1])
        texts = language_texts("Invoiced")
        self.assertEqual("USD", record.get(texts["currency"]), body)
        self.assertEqual(total[0]["text"], "$" + record.get(texts["total"], ""), body)
        reference = record.get(texts["payment_reference"], "")
        self.assertNotEqual("", reference)
        self.assertIn(reference, csv_row("Invoiced", "invoiced.csv", marker).values())
        # The text version shows the same to a mail program without HTML.
        plain = mails[0].get_body(preferencelist=("plain",)).get_content()
        self.assertIn("Workshop: Option 3", plain)
        self.assertIn("USD", plain)


class MailTransportFailsTests:
    """PHP's built-in server whose sendmail refuses every message
    ("nomail"), and one whose sendmail refuses the auto-responses only
    ("noreply")."""

    def test_mail_that_cannot_be_sent_fails_the_submission_only_where_nothing_else_kept_it(self):
        # Per server and form: whether the submission is kept (a CSV and a
        # database row, or the notification that went out), the recipients
        # of what went out, and the messages the log names as not sent.
        cases = (("nomail", "Mailed", True, [], ("notification", "auto-response")),
                 ("noreply", "Mailed", True, ["owner@example.com"], ("auto-response",)),
                 ("noreply", "Unstored", True, ["owner@example.com"], ("auto-response",)),
                 ("nomail", "Unstored", False, [], ("notification", "auto-response")))
        for server, project, kept, delivered, unsent in cases:
            with self.subTest(server=server, project=project):
                texts = language_texts(project)
                marker = new_marker()
                address = "zoe+%s@example.com" % marker
                before = caught()
                logged = len(log_text(project).splitlines())
                answer = post(ENV[server], project, person(marker, email=address))
                if kept:
                    # Told it failed, the visitor would send it again and
                    # the owner would have it twice.
                    self.assertEqual(200, answer.status, answer.text)
                    self.assertIn(texts["thank_you"], answer.text)
                    self.assertIn(texts["auto_response_not_sent"], answer.text)
                    self.assertNotIn(texts["failure"], answer.text)
                    self.assertEqual([], answer.page.by_class("qv-reference"))
                else:
                    self.assertEqual(500, answer.status, answer.text)
                    self.assertIn(texts["failure"], answer.text)
                    self.assertNotIn("mail", answer.text.lower().replace("email", ""))
                if project == "Mailed":
                    rows = [r for r in csv_rows(project, "mailed.csv")[1:] if any(marker in cell for cell in r)]
                    self.assertEqual(1, len(rows))
                    self.assertEqual(1, len(db_rows("mailed_results", marker)))
                self.assertEqual(delivered, [m["To"] for _, m in mails_since(before)])
                # One line of the submission names each message not sent and
                # why; never the visitor's address.
                lines = log_text(project).splitlines()[logged:]
                self.assertEqual(1, len(lines), lines)
                self.assertIn("[email]", lines[0])
                for which in ("notification", "auto-response"):
                    self.assertEqual(which in unsent, "the %s was not sent: the mail transport refused the "
                                     "message" % which in lines[0], lines[0])
                self.assertNotIn(address, log_text(project))
                if not kept:
                    reference = re.search(r"[0-9a-f]{12}", answer.page.by_class("qv-reference")[0]["text"])
                    self.assertIn(" %s [email] " % reference.group(0), lines[0])


class ExportTests:
    """The exports formapp_exporter made, as the desktop code writes them."""

    def test_the_exports_are_the_desktop_code_s(self):
        for form in FORMS:
            folder = form_folder(form["project"])
            with self.subTest(project=form["project"]):
                configuration = read_text(os.path.join(folder, "form.cfg.php"))
                self.assertTrue(configuration.startswith("<?php exit(0); ?> {"))
                settings = json.loads(configuration[configuration.index("?>") + 2:])
                self.assertIn("Quorvel", settings["application_version"])
                data = settings["settings"]["data_settings"]
                self.assertEqual(form["csv"] != "", data["save_file"]["is_present"])
                self.assertEqual(form["table"] is not None, data["save_database"]["is_present"])
                if form["csv"] != "":
                    self.assertEqual(form["csv"], data["save_file"]["filename"])
                if form["table"] is not None:
                    self.assertEqual(form["table"], data["save_database"]["tablename"])
                self.assertEqual(form["redirect"], settings["settings"]["redirect_settings"]["type"])
                rules = settings["rules"]
                names = ["fullname", "email", "quantity", "topic", "company", "extras", "visit", "message",
                         "attachment", "donation"] + [e["name"].lower() for e in form.get("elements", [])
                                                   if e["name"] not in form.get("removed", [])]
                # Exported again after each change, over the same place.
                for change in form.get("changes", []):
                    names = [change.get("rename", {}).get(n, n) for n in names
                             if n not in change.get("remove", [])] + [e["name"] for e in change.get("add", [])]
                self.assertEqual(names, list(rules))
                # Each field names its element, which a rename keeps.
                self.assertEqual(len(rules), len({rule["id"] for rule in rules.values()}))
                if "changes" in form:
                    first = os.path.join(ENV["versions"], form["project"], "1", form["project"] + "_exported",
                                         form["project"], "form.cfg.php")
                    text = read_text(first)
                    earlier = json.loads(text[text.index("?>") + 2:])["rules"]
                    self.assertEqual(earlier["message"]["id"], rules["notes"]["id"])
                    self.assertEqual(earlier["visit"]["id"], rules["arrival"]["id"])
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

    def test_the_readme_says_how_php_that_runs_as_another_user_may_write_the_storage_folder(self):
        # The application's word on a storage folder PHP may not write
        # sends the owner there.
        readme = read_text(os.path.join(form_folder("Inline"), "qvapp", "README.txt"))
        section = re.search(r"^The storage folder must be writable by the server's PHP\n-+\n(.*?)^\S[^\n]*\n-+\n",
                            readme, re.S | re.M)
        self.assertIsNotNone(section, readme)
        for told in ("runs as a user of its own", "qvapp.log", "error log",
                     "chgrp -R www-data storage-...", "chmod -R g+rwX storage-...",
                     "setfacl -R -m u:www-data:rwX -m d:u:www-data:rwX storage-..."):
            self.assertIn(told, section.group(1))
