"""Tests of limits and abuse: uploads too large or of an executable type,
bots, values past their ceilings, an owner's pattern that gives up, mail
addresses and subjects a mail cannot carry, bodies past what PHP takes, the
auto-responses' bounds per address and per client, and the payment record
kept with each submission whatever the browser says of prices.
"""

import http.client
import json
import os
import random
import re
import time

from formapp_support import (DB_NAME, ENV, HAND_EDITED, MODIFIED, PATTERNS, caught, csv_row, csv_rows, db_rows,
                             front, gateway_forms,
                             kept_file, language_texts, log_text, mails_since, multipart, new_marker, page_takes,
                             person, post, read_configuration, read_text, request, stored_files)


class FormLimits:
    """The limits and abuse cases every server runs; `server` is set by the
    test case."""

    server = None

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

    def test_every_pattern_the_page_checks_is_checked_as_the_page_checks_it(self):
        texts = language_texts("Limits")
        cases = [
            # field, value, whether the page takes it
            ("escapes", "ABC", True), ("escapes", "abc123!<>", False),
            ("braces", "A\U0001F600", True), ("braces", "A", True), ("braces", "u" * 41, False),
            ("anything", "a b", True), ("anything", "abcdef", False),
            ("nothing", "a", False),
            ("signs", "/~#%!@;,xx", True), ("signs", "/~#%!@;,", False), ("signs", "~#%!@;,x", False),
            ("posix", "abc", False), ("posix", "a]]", True),
            ("spaces", "a\u00a0b", False), ("spaces", "ab", True),
            ("digits", "\u0661\u0662", False), ("digits", "12", True),
            ("older", "123-45", True), ("older", "123x45", False),
            ("escaped", "x", True), ("escaped", "k", True), ("escaped", "ax", False),
            ("surrogates", "hello", True), ("surrogates", "\U0001F600", True),
            ("caseless", "ABC", True), ("caseless", "aBc", True), ("caseless", "abd", False),
            ("twonames", "y", True), ("twonames", "x", True), ("twonames", "z", False),
            ("rounds", "ab", True), ("rounds", "abba", True), ("rounds", "ac", False),
            ("property", "p{l}", True), ("property", "p{l}}", True), ("property", "abc", False),
            ("three", "a\tb", True), ("three", "a\t\tb", False),
            ("named", "xx", True), ("named", "xa", False),
            # As long as a field takes: PCRE's compiled matcher runs out of
            # its stack on a reference inside a repetition.
            ("rounds", "ab" * 1000, True), ("rounds", "ab" * 999 + "ac", False),
            ("names", "Anna Maria", True), ("names", "Anna Maria Luisa", True), ("names", "Anna", False),
            ("capitals", "Ab Cd", True), ("capitals", "ab cd", True), ("capitals", "A1", False),
            ("letters", "\U00031350", True), ("letters", "Zo\u00eb\U00031350", True), ("letters", "\u0378", False),
        ]
        rules = read_configuration("Limits")["rules"]
        self.assertEqual(PATTERNS, {name: rules[name]["pattern"] for name in PATTERNS})
        read = [case for case in cases if case[0] not in MODIFIED]
        self.assertEqual([taken for _, _, taken in read], page_takes("Limits", [case[:2] for case in read]))
        for name, value, taken in cases:
            with self.subTest(field=name, value=value):
                marker = new_marker()
                answer = post(self.server, "Limits", person(marker, **{name: value}))
                row = csv_row("Limits", "limits.csv", marker)
                if taken:
                    self.assertEqual(200, answer.status, answer.text)
                    self.assertEqual(value, row[name])
                else:
                    self.assertEqual(422, answer.status, answer.text)
                    self.assertEqual(texts["pattern"], answer.page.by_id("qvf-%s:error" % name)["text"])
                    self.assertIsNone(row)

        # The page takes these values of patterns PCRE cannot say the same
        # way, put into form.cfg by hand: they are refused rather than
        # taken unchecked, and the owner hears of each pattern once.
        hand = [("unreadable", "b"), ("behind", "b"), ("count", "123")]
        self.assertEqual([True] * len(hand), page_takes("Limits", hand))
        for name, value in hand:
            with self.subTest(field=name, value=value):
                for _ in range(2):
                    answer = post(self.server, "Limits", person(new_marker(), **{name: value}))
                    self.assertEqual(422, answer.status, answer.text)
                    self.assertEqual(texts["pattern"], answer.page.by_id("qvf-%s:error" % name)["text"])
                told = [l for l in log_text("Limits").splitlines() if l.endswith(": " + HAND_EDITED[name])]
                self.assertEqual(1, len(told), log_text("Limits"))
                self.assertIn("[rules] values are refused where this pattern applies", told[0])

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


class AutoResponseThrottleTests:
    """The owner of Throttled allows two auto-responses per address and four
    per client within the hour; every request here comes from one client."""

    def test_beyond_a_bound_the_submission_is_kept_and_only_the_auto_response_held_back(self):
        server = ENV["builtin"]
        addresses = ["zoe%s@example.com" % new_marker() for _ in range(4)]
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


class AutoResponseKeysTests:
    """What counts as one address, one client and one form for the bounds.
    The copies take the client's address from the tests' own front file;
    each allows two auto-responses per address (Keyed), per client
    (Networks) or three for the whole form (Crowded)."""

    def assert_sent(self, project, cases):
        """cases: (address, client, whether its auto-response goes out)."""
        server = ENV["builtin"]
        for address, client, sent in cases:
            with self.subTest(address=address, client=client):
                marker = new_marker()
                before = caught()
                answer = post(server, project, person(marker, email=address), client=client)
                self.assertEqual(200, answer.status, answer.text)
                self.assertEqual(sorted(["owner@example.com"] + ([address] if sent else [])),
                                 sorted(m["To"] for _, m in mails_since(before)))

    def test_tags_and_case_make_no_other_address(self):
        local = "victim" + new_marker()
        self.assert_sent("Keyed", [
            ("%s@example.org" % local, "192.0.2.1", True),
            ("%s+1@example.org" % local, "192.0.2.2", True),
            ("%s+2@example.org" % local, "192.0.2.3", False),
            ("%s@EXAMPLE.org" % local.upper(), "192.0.2.4", False),
            ("%s+spam+more@example.org" % local, "192.0.2.5", False),
            ("other%s@example.org" % local, "192.0.2.6", True),
        ])
        # A domain ending in a dot names the same mailbox: it is no address
        # the form takes.
        for address in ("%s@example.org." % local, "%s@example..org" % local):
            with self.subTest(address=address):
                before = caught()
                answer = post(ENV["builtin"], "Keyed", person(new_marker(), email=address), client="192.0.2.7")
                self.assertEqual(422, answer.status, answer.text)
                self.assertEqual(language_texts("Keyed")["email"], answer.page.by_id("qvf-email:error")["text"])
                self.assertEqual([], mails_since(before))

    def test_a_client_is_its_ipv4_address_or_its_ipv6_network(self):
        net = "2001:db8:%x:%x" % tuple(random.randrange(1, 0xFFFF) for _ in range(2))
        ipv4 = "198.51.100.%d" % random.randrange(1, 255)
        addresses = ["zoe+%s@example.com" % new_marker() for _ in range(8)]
        self.assert_sent("Networks", [
            (addresses[0], net + "::1", True),
            (addresses[1], net + ":ffff:1:2:3", True),
            (addresses[2], net + "::2", False),
            (addresses[3], net[:-1] + ("1" if net[-1] != "1" else "2") + "::1", True),
            (addresses[4], ipv4, True),
            (addresses[5], ipv4, True),
            (addresses[6], "::ffff:" + ipv4, False),
        ])
        log = log_text("Networks")
        self.assertNotIn(net, log)
        self.assertNotIn(ipv4, log)

    def test_a_form_bounds_its_auto_responses_whoever_posts(self):
        self.assert_sent("Crowded", [("zoe+%s@example.com" % new_marker(), "203.0.113.%d" % n, n <= 3)
                                     for n in range(1, 6)])
        held = [l for l in log_text("Crowded").splitlines() if "held back" in l]
        self.assertEqual(2, len(held))
        self.assertIn("[email] the auto-response was held back: 3 went out for this form within the hour", held[0])

    def test_the_bound_is_the_last_hour_not_the_clock_s(self):
        address = "zoe+%s@example.com" % new_marker()
        self.assert_sent("Keyed", [(address, "192.0.2.10", True), (address, "192.0.2.11", True)])
        # Both went out just before the clock's hour turned, a moment ago.
        now = time.time()
        if now % 3600 > 3590:
            time.sleep(3601 - now % 3600)
            now = time.time()
        path = kept_file("Keyed", "auto-responses.php")
        text = read_text(path)
        head, state = text.split("\n", 1)
        state = json.loads(state)
        before_the_turn = int(now - now % 3600) - 1

        def moved(value):
            if isinstance(value, dict):
                return {k: moved(v) for k, v in value.items()}
            if isinstance(value, list):
                return [moved(v) for v in value]
            return before_the_turn if isinstance(value, int) and value > 10 ** 9 else value
        with open(path, "w") as f:
            f.write(head + "\n" + json.dumps(moved(state)) + "\n")
        self.assert_sent("Keyed", [(address, "192.0.2.12", False)])


class VisitorAimedMailTests:
    """A notification to "owner@example.com, [email]" with CC "[email]", and
    the auto-response to "[email]": every mail the address a visitor types
    receives counts against the bounds, per address (AimedAddress allows
    3), per client (AimedClient, 2) and per form (AimedForm, 2)."""

    def test_every_mail_a_visitor_aims_counts_against_the_bounds_and_the_owner_s_still_goes(self):
        local = "victim" + new_marker()
        addresses = ["zoe+%s@example.com" % new_marker() for _ in range(5)]
        cases = [
            # project, address, client, the address among the notification's
            # recipients, the auto-response sent
            ("AimedAddress", local + "@example.org", "192.0.2.21", True, True),
            ("AimedAddress", local + "+2@EXAMPLE.org", "192.0.2.22", True, False),
            ("AimedAddress", local + "@example.org", "192.0.2.23", False, False),
            ("AimedClient", addresses[0], "198.51.100.21", True, True),
            ("AimedClient", addresses[1], "198.51.100.21", False, False),
            ("AimedClient", addresses[2], "198.51.100.22", True, True),
            ("AimedForm", addresses[3], "203.0.113.21", True, True),
            ("AimedForm", addresses[4], "203.0.113.22", False, False),
        ]
        for project, address, client, notified, answered in cases:
            with self.subTest(project=project, address=address, client=client):
                marker = new_marker()
                before = caught()
                answer = post(ENV["builtin"], project, person(marker, email=address),
                              [("attachment", "plan.pdf", b"%PDF " + marker.encode())], client=client)
                self.assertEqual(200, answer.status, answer.text)
                self.assertIsNotNone(csv_row(project, "aimed.csv", marker))
                mails = mails_since(before)
                notifications = [m for _, m in mails if m["Auto-Submitted"] is None]
                responses = [m["To"] for _, m in mails if m["Auto-Submitted"] is not None]
                self.assertEqual(1, len(notifications), [m["To"] for _, m in mails])
                self.assertEqual(["owner@example.com", address] if notified else ["owner@example.com"],
                                 [a.strip() for a in notifications[0]["To"].split(",")])
                self.assertEqual(address if notified else None, notifications[0]["Cc"])
                self.assertEqual(1, len(list(notifications[0].iter_attachments())))
                self.assertEqual([address] if answered else [], responses)
        for project, held in (("AimedAddress", "3 went to the same address"), ("AimedClient", "2 went to the same "
                              "client"), ("AimedForm", "2 went out for this form")):
            log = log_text(project)
            left = [l for l in log.splitlines() if "[email] a recipient of the notification" in l]
            self.assertEqual(1, len(left), log)
            self.assertIn("[email] a recipient of the notification taken from the submission was left out: %s "
                          "within the hour" % held, left[0])
            self.assertNotIn(local, log.lower())
            for address in addresses:
                self.assertNotIn(address, log)


class PaymentRecordsTests:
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
