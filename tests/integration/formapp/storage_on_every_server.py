"""Tests of the storage folder that every server set-up runs: the folder an
earlier version's export left at its old name, moved out of reach on the
first request (also by requests at once) and kept refused for as long as
anything stays in it, a storage folder the server's PHP may not write told
to the owner, and the auto-responses held back where the server cannot
keep their counts in the storage folder.
"""

import concurrent.futures
import html
import os
import re
import stat

from peers import hand_to_owner, php_user_name, read
from formapp_support import (EARLIER_LOG, EARLIER_MANY, EARLIER_ROWS, EARLIER_UPLOAD, ENV, PROTECTION_FILES, caught,
                             csv_rows, db_rows, earlier_uploads, form_folder, front, language_texts, log_text,
                             mails_since, new_marker, person, post, request, server_name, storage_address,
                             storage_folder, stored_files, stored_name)


def earlier_address(project, path):
    return "/%s_exported/%s/storage/%s" % (project, project, path)


def php_log(server):
    """What the server's PHP logged so far."""
    return read(os.path.join(server.folder, "php-errors.log"))


def files_in(folder):
    """What a folder holds, file by file: {path inside it: bytes}."""
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                found[os.path.relpath(os.path.join(root, name), folder)] = f.read()
    return found


def writable_again(folder):
    """Gives the owner the right to write everything in the folder back,
    wherever the application moved it."""
    for root, folders, files in os.walk(folder):
        for name in [root] + [os.path.join(root, n) for n in folders + files]:
            if not os.path.islink(name):
                os.chmod(name, stat.S_IMODE(os.lstat(name).st_mode) | 0o700)


def without_writing(folder, tree):
    """Takes the right to write from the folder (and with `tree` from all
    it holds), as an owner's upload leaves it; returns how to give it back."""
    paths = [folder]
    if tree:
        for root, folders, files in os.walk(folder):
            paths += [os.path.join(root, n) for n in folders + files]
    modes = {path: os.lstat(path).st_mode for path in paths}
    for path, mode in modes.items():
        os.chmod(path, stat.S_IMODE(mode) & ~0o222)

    def restore():
        for path, mode in modes.items():
            os.chmod(path, stat.S_IMODE(mode))
    return restore


class StorageOnEveryServer:
    """`server` is set by the test case; each test posts to copies of the
    exports that are its server's own (COPIES)."""

    server = None
    refuses_storage = False

    def test_an_earlier_export_s_storage_folder_is_moved_out_of_reach_on_the_first_request(self):
        project = "Earlier-" + server_name(self.server)
        earlier = (earlier_address(project, "csv/inline-results.csv"), earlier_address(project, "files/" + EARLIER_UPLOAD))
        if self.refuses_storage:
            # The README's lines (or the folder's own .htaccess) refuse it
            # before the application ever ran.
            for path in earlier:
                with self.subTest(before=path):
                    self.assertIn(request(self.server, "GET", path).status, (403, 404))

        submitted = []
        for round in range(2):
            marker = new_marker()
            answer = post(self.server, project, person(marker), [("attachment", "new.pdf", b"%PDF " + marker.encode())])
            self.assertEqual(200, answer.status, answer.text)
            submitted.append(marker)
            # Nothing at the old name, nothing of it left in the form folder.
            self.assertFalse(os.path.lexists(os.path.join(form_folder(project), "storage")))
            self.assertEqual([], [n for n in os.listdir(form_folder(project)) if n.startswith("storage-moving")])
            for path in earlier:
                with self.subTest(after=path, round=round):
                    answer = request(self.server, "GET", path)
                    self.assertIn(answer.status, (403, 404))
                    self.assertNotIn("Earlier Person", answer.text)
                    self.assertNotIn("earlier upload", answer.text)
            # The old rows go on in the same file, the new ones after them.
            rows = csv_rows(project, "inline-results.csv")
            self.assertEqual(EARLIER_ROWS, rows[:2])
            self.assertEqual(submitted, [r[1].rsplit(" ", 1)[1] for r in rows[2:]])
            self.assertTrue(all(len(r) == len(EARLIER_ROWS[0]) for r in rows))

        storage = storage_folder(project)
        self.assertEqual([], [n for n in os.listdir(storage) if n.startswith("earlier-export")])
        with open(os.path.join(storage, "files", EARLIER_UPLOAD), "rb") as f:
            self.assertEqual(b"%PDF earlier upload", f.read())
        for sub in ("", "csv", "files", "db"):
            for name in (".htaccess", "index.html"):
                self.assertTrue(os.path.isfile(os.path.join(storage, sub, name)), (sub, name))
        moved = [l for l in log_text(project).splitlines() if "[storage]" in l]
        self.assertEqual(1, len(moved), log_text(project))
        self.assertIn('the earlier export\'s folder "storage"', moved[0])
        if self.refuses_storage:
            self.assertIn(request(self.server, "GET", storage_address(project) + "csv/inline-results.csv").status,
                          (403, 404))

    def assert_earlier_out_of_reach(self, project, csv_name, submitted):
        """Nothing of the earlier export answers at its old address, and its
        rows go on in the storage folder's CSV file before the new ones."""
        for path in ("csv/" + csv_name, "files/" + EARLIER_UPLOAD):
            with self.subTest(after=path, rounds=len(submitted)):
                answer = request(self.server, "GET", earlier_address(project, path))
                self.assertIn(answer.status, (403, 404))
                self.assertNotIn("Earlier Person", answer.text)
                self.assertNotIn("earlier upload", answer.text)
        rows = csv_rows(project, csv_name)
        self.assertEqual(EARLIER_ROWS, rows[:2])
        self.assertEqual(submitted, [r[1].rsplit(" ", 1)[1] for r in rows[2:]])
        with open(os.path.join(storage_folder(project), "files", EARLIER_UPLOAD), "rb") as f:
            self.assertEqual(b"%PDF earlier upload", f.read())

    def assert_kept_with_its_protection(self, folder, held):
        """What the folder held (`files_in` of it before) is there as it
        was, and each of its folders that holds any of it keeps the deny
        rules and the index page it had; a folder that held nothing else
        may have gone."""
        now = files_in(folder)
        kept = {path: data for path, data in now.items() if os.path.basename(path) not in PROTECTION_FILES}
        self.assertEqual({path: data for path, data in held.items() if os.path.basename(path) not in PROTECTION_FILES},
                         kept)
        holding = set()
        for path in kept:
            while path:
                path = os.path.dirname(path)
                holding.add(path)
        for sub in holding:
            for name in PROTECTION_FILES:
                with self.subTest(folder=sub, protection=name):
                    self.assertEqual(held[os.path.join(sub, name)], now.get(os.path.join(sub, name)))

    def assert_emptied_and_told_once(self, project):
        """The earlier folder stays where the server may not change the form
        folder, with nothing in it, and the log told of it once."""
        self.assertEqual({}, files_in(os.path.join(form_folder(project), "storage")))
        told = self.storage_lines(project)
        self.assertEqual(1, len(told), log_text(project))
        self.assertIn("held is now in this storage folder; the emptied folder stays", told[0])

    def storage_lines(self, project):
        return [line for line in log_text(project).splitlines() if "[storage]" in line]

    def test_an_earlier_storage_that_is_a_link_is_moved_and_what_it_leads_to_left_as_it_is(self):
        project = "Linked-" + server_name(self.server)
        link = os.path.join(form_folder(project), "storage")
        target = os.readlink(link)
        kept = files_in(target)
        for round in range(2):
            answer = post(self.server, project, person(new_marker()))
            self.assertEqual(200, answer.status, answer.text)
            self.assertFalse(os.path.lexists(link))
            for path in ("csv/inline-results.csv", "files/" + EARLIER_UPLOAD):
                with self.subTest(after=path, round=round):
                    answer = request(self.server, "GET", earlier_address(project, path))
                    self.assertIn(answer.status, (403, 404))
                    self.assertNotIn("Earlier Person", answer.text)
        # The link, renamed into the storage folder, leads where it did;
        # the owner's folder holds what it held.
        storage = storage_folder(project)
        moved = [n for n in os.listdir(storage) if n.startswith("earlier-export-")]
        self.assertEqual(1, len(moved), os.listdir(storage))
        self.assertEqual(target, os.readlink(os.path.join(storage, moved[0])))
        self.assertEqual(kept, files_in(target))
        told = self.storage_lines(project)
        self.assertEqual(1, len(told), log_text(project))
        self.assertIn('was a link to "%s": the link is now "%s"' % (target, os.path.join(storage, moved[0])),
                      told[0])

    def test_an_earlier_storage_is_emptied_where_the_server_may_not_change_the_form_folder(self):
        project = "Locked-" + server_name(self.server)
        folder = form_folder(project)
        mode = stat.S_IMODE(os.stat(folder).st_mode)
        os.chmod(folder, 0o555)
        try:
            submitted = []
            for _ in range(2):
                marker = new_marker()
                answer = post(self.server, project, person(marker))
                self.assertEqual(200, answer.status, answer.text)
                submitted.append(marker)
                self.assert_earlier_out_of_reach(project, "inline-results.csv", submitted)
        finally:
            os.chmod(folder, mode)
        # The second request found nothing to tell.
        self.assert_emptied_and_told_once(project)

    def test_an_earlier_storage_the_server_may_only_read_never_takes_the_storage_folder_s_place(self):
        project = "ReadOnly-" + server_name(self.server)
        folder = form_folder(project)
        without_writing(os.path.join(folder, "storage"), True)
        try:
            submitted = []
            for _ in range(2):
                marker = new_marker()
                address = "zoe+%s@example.com" % marker
                before = caught()
                answer = post(self.server, project, person(marker, email=address))
                self.assertEqual(200, answer.status, answer.text)
                submitted.append(marker)
                # The storage folder takes the counts: the auto-response goes.
                self.assertEqual(sorted(["owner@example.com", address]),
                                 sorted(m["To"] for _, m in mails_since(before)))
                self.assertFalse(os.path.lexists(os.path.join(folder, "storage")))
                self.assert_earlier_out_of_reach(project, "throttled.csv", submitted)
        finally:
            writable_again(folder)
        # What could not leave the folder was copied; the folder, under a
        # name nobody can guess, is named for the owner to delete.
        told = self.storage_lines(project)
        self.assertEqual(1, len(told), log_text(project))
        left = [n for n in os.listdir(folder) if n.startswith("storage-moving-")]
        self.assertEqual(1, len(left), os.listdir(folder))
        self.assertIn('is now "%s": 2 of its entries were copied' % os.path.join(folder, left[0]), told[0])

    def test_an_earlier_storage_stays_refused_while_php_may_not_write_the_storage_folder(self):
        """A host where PHP runs as another user than the owner's account:
        the form folder and its storage folder are the owner's upload, the
        earlier folder is PHP's own, as PHP made it."""
        project = "Owned-" + server_name(self.server)
        folder = form_folder(project)
        earlier = os.path.join(folder, "storage")
        storage = storage_folder(project)
        give_form_back = hand_to_owner(folder, but=(earlier, storage))
        give_storage_back = hand_to_owner(storage)
        try:
            held = files_in(earlier)
            paths = ("csv/inline-results.csv", "files/" + EARLIER_UPLOAD, "qvapp.log", "", "csv/", "files/")
            before = {path: request(self.server, "GET", earlier_address(project, path)) for path in paths}
            log_before = php_log(self.server)
            # The database keeps the submission meanwhile: it is confirmed.
            for method, status in (("GET", 405), ("POST", 200)):
                answer = (request(self.server, "GET", front(project)) if method == "GET"
                          else post(self.server, project, person(new_marker())))
                self.assertEqual(status, answer.status, answer.text)
                # What it answered before, it answers after: refused where
                # the server reads the deny rules, the empty index page of
                # each folder elsewhere.
                for path in paths:
                    with self.subTest(path=path, after=method):
                        answer = request(self.server, "GET", earlier_address(project, path))
                        self.assertEqual((before[path].status, before[path].body), (answer.status, answer.body))
                        if self.refuses_storage:
                            self.assertIn(answer.status, (403, 404))
                        if path.endswith("/") or path == "":
                            for name in (EARLIER_UPLOAD, "inline-results.csv", "qvapp.log"):
                                self.assertNotIn(name, answer.text)
                self.assert_kept_with_its_protection(earlier, held)
            # Only PHP's own log takes a line: it says what to do.
            told = php_log(self.server)[len(log_before):]
            self.assertIn('the server\'s PHP (user "%s") may not write the storage folder "%s" (the folder itself, '
                          '"csv", "files")' % (php_user_name(), storage), told)
            self.assertIn("and 3 of its entries could not be moved into this storage folder; they move at the "
                          "next request once the server's PHP may write this storage folder", told)

            # The owner gives PHP the right: the next request empties it.
            give_storage_back()
            marker = new_marker()
            answer = post(self.server, project, person(marker))
            self.assertEqual(200, answer.status, answer.text)
        finally:
            give_storage_back()
            give_form_back()
        self.assert_earlier_out_of_reach(project, "inline-results.csv", [marker])
        self.assertTrue(log_text(project).startswith(EARLIER_LOG), log_text(project))
        self.assert_emptied_and_told_once(project)

    def test_first_posts_at_once_leave_each_earlier_row_naming_its_own_upload(self):
        project = "Rushed-" + server_name(self.server)
        folder = form_folder(project)
        more = earlier_uploads(EARLIER_MANY)
        markers = [new_marker() for _ in range(6)]
        mode = stat.S_IMODE(os.stat(folder).st_mode)
        os.chmod(folder, 0o555)
        try:
            with concurrent.futures.ThreadPoolExecutor(max_workers=len(markers)) as pool:
                answers = list(pool.map(lambda m: post(self.server, project, person(m),
                                                       [("attachment", "new.pdf", b"%PDF " + m.encode())]), markers))
        finally:
            os.chmod(folder, mode)
        self.assertEqual([200] * len(markers), [a.status for a in answers], [a.text[-500:] for a in answers])
        # The earlier rows first, as they were: no upload needed a new name.
        rows = csv_rows(project, "inline-results.csv")
        earlier = EARLIER_ROWS + [row for row, _, _ in more]
        self.assertEqual(earlier, rows[:len(earlier)])
        self.assertEqual(sorted(markers), sorted(r[1].rsplit(" ", 1)[1] for r in rows[len(earlier):]))
        # Each row names an upload of its own, each upload is named by a row.
        attachment = EARLIER_ROWS[0].index("attachment")
        self.assertEqual(sorted(stored_name(r[attachment]) for r in rows[1:]), stored_files(project))
        for name, data in [(EARLIER_UPLOAD, b"%PDF earlier upload")] + [(n, d) for _, n, d in more]:
            with open(os.path.join(storage_folder(project), "files", name), "rb") as f:
                self.assertEqual(data, f.read(), name)
        # One request moved it, and says so; the others found nothing left.
        self.assert_emptied_and_told_once(project)

    def test_a_storage_folder_php_may_not_write_is_told_to_the_owner(self):
        project = "Unwritable-" + server_name(self.server)
        storage = storage_folder(project)
        note = 'the server\'s PHP (user "%s") may not write the storage folder "%s" (%%s)' % (php_user_name(), storage)
        cases = [
            # The owner's upload of "csv" and "files": the storage folder's
            # log tells of it, once.
            (("csv", "files"), '"csv", "files"', lambda: log_text(project), 1),
            # Nothing of the storage folder, its log included: PHP's own
            # log, at each request.
            (("",), 'the folder itself, "csv", "files"', lambda: php_log(self.server), 2),
        ]
        texts = language_texts(project)
        for owned, named, log, times in cases:
            with self.subTest(named=named):
                gives = [hand_to_owner(os.path.join(storage, sub) if sub else storage) for sub in owned]
                try:
                    log_before = log()
                    for _ in range(2):
                        # The database row keeps it: confirmed, with a word
                        # on the file that could not be kept.
                        marker = new_marker()
                        answer = post(self.server, project, person(marker), [("attachment", "a.pdf", b"%PDF")])
                        self.assertEqual(200, answer.status, answer.text)
                        self.assertIn(texts["file_not_kept"], html.unescape(answer.text))
                        self.assertEqual(1, len(db_rows("inline_results", marker)))
                finally:
                    for give in reversed(gives):
                        give()
                told = log()[len(log_before):]
                self.assertEqual(times, told.count(note % named), told[-3000:])
        # With the right back, there is nothing to tell.
        log_before = php_log(self.server) + log_text(project)
        self.assertEqual(200, post(self.server, project, person(new_marker())).status)
        self.assertEqual(log_before.count("may not write the storage folder"),
                         (php_log(self.server) + log_text(project)).count("may not write the storage folder"))

    def test_auto_responses_are_held_back_where_their_counts_cannot_be_kept(self):
        project = "Uncounted-" + server_name(self.server)
        storage = storage_folder(project)
        cases = [
            # The owner made only "csv" and "files" writable: the
            # submissions are kept, the auto-responses held back.
            (False, 200),
            # Nothing of the storage folder is writable: the database row
            # and the notification keep the submission, and still no
            # auto-response goes out.
            (True, 200),
        ]
        for tree, status in cases:
            with self.subTest(whole_storage=tree):
                restore = without_writing(storage, tree)
                try:
                    address = "zoe+%s@example.com" % new_marker()
                    before = caught()
                    log_before = php_log(self.server)
                    for _ in range(3):
                        marker = new_marker()
                        answer = post(self.server, project, person(marker, email=address))
                        self.assertEqual(status, answer.status, answer.text)
                    sent = sorted(m["To"] for _, m in mails_since(before))
                    self.assertEqual(["owner@example.com"] * 3, sent)
                    # The failure log cannot be written there either: the
                    # server's own log tells of it.
                    told = php_log(self.server)[len(log_before):] + log_text(project)
                    held = re.findall(r"\[email\] the auto-response was held back: its count cannot be kept", told)
                    self.assertEqual(3, len(held), told[-3000:])
                    if not tree:
                        self.assertIn(marker, "".join(sum(csv_rows(project, "throttled.csv"), [])))
                    self.assertEqual(1, len(db_rows("throttled_results", marker)))
                finally:
                    restore()
        self.assertFalse(os.path.exists(os.path.join(storage, "auto-responses.php")))
        self.assertEqual([], [n for n in os.listdir(storage) if n.startswith("auto-responses-")])


class EarlierStorageMergedTests:
    """An earlier export's storage folder where the storage folder in use
    holds submissions already: nothing of either is lost."""

    def test_an_earlier_storage_folder_joins_one_in_use_without_replacing_anything(self):
        server = ENV["builtin"]
        storage = storage_folder("Merged")
        kept = os.path.join(storage, "csv", "inline-results.csv")
        os.rename(os.path.join(form_folder("Merged"), "storage"), os.path.join(form_folder("Merged"), "later"))
        try:
            # The storage folder in use takes a submission first.
            marker = new_marker()
            self.assertEqual(200, post(server, "Merged", person(marker)).status)
        finally:
            os.rename(os.path.join(form_folder("Merged"), "later"), os.path.join(form_folder("Merged"), "storage"))
        with open(kept, encoding="utf-8-sig") as f:
            current = f.read()
        second = new_marker()
        self.assertEqual(200, post(server, "Merged", person(second)).status)

        self.assertFalse(os.path.lexists(os.path.join(form_folder("Merged"), "storage")))
        self.assertEqual([], [n for n in os.listdir(form_folder("Merged")) if n.startswith("storage-moving")])
        self.assertEqual([], [n for n in os.listdir(storage) if n.startswith("earlier-export")])
        rows = csv_rows("Merged", "inline-results.csv")
        self.assertIn(marker, current)
        self.assertEqual([marker, second], [r[1].rsplit(" ", 1)[1] for r in rows[1:]])
        # The earlier file beside the one in use, under a name of its own.
        self.assertEqual(EARLIER_ROWS, csv_rows("Merged", "inline-results (earlier export).csv"))
        with open(os.path.join(storage, "files", EARLIER_UPLOAD), "rb") as f:
            self.assertEqual(b"%PDF earlier upload", f.read())
        self.assertEqual(1, len([l for l in log_text("Merged").splitlines() if "[storage]" in l]))

    def test_an_earlier_upload_whose_name_is_taken_stays_the_one_its_rows_name(self):
        server = ENV["builtin"]
        folder = form_folder("Collided")
        storage = storage_folder("Collided")
        os.rename(os.path.join(folder, "storage"), os.path.join(folder, "later"))
        try:
            self.assertEqual(200, post(server, "Collided", person(new_marker())).status)
            # Another submitter's upload came to have the earlier one's name.
            with open(os.path.join(storage, "files", EARLIER_UPLOAD), "wb") as f:
                f.write(b"%PDF another submitter's upload")
        finally:
            os.rename(os.path.join(folder, "later"), os.path.join(folder, "storage"))
        self.assertEqual(200, post(server, "Collided", person(new_marker())).status)

        with open(os.path.join(storage, "files", EARLIER_UPLOAD), "rb") as f:
            self.assertEqual(b"%PDF another submitter's upload", f.read())
        rows = csv_rows("Collided", "inline-results (earlier export).csv")
        attachment = EARLIER_ROWS[0].index("attachment")
        cell = rows[1][attachment]
        self.assertRegex(cell, r"^20200101-000000-[0-9a-f]{16}\.bin \(plan\.pdf\)$")
        self.assertNotEqual(EARLIER_UPLOAD, stored_name(cell))
        self.assertEqual(EARLIER_ROWS, [r[:attachment] + [EARLIER_ROWS[i][attachment]] + r[attachment + 1:]
                                        for i, r in enumerate(rows)])
        with open(os.path.join(storage, "files", stored_name(cell)), "rb") as f:
            self.assertEqual(b"%PDF earlier upload", f.read())
