"""Tests of the storage folder that every server set-up runs: the folder an
earlier version's export left at its old name, moved out of reach on the
first request, and the auto-responses held back where the server cannot
keep their counts in the storage folder.
"""

import os
import re
import stat

from peers import read
from formapp_support import (EARLIER_ROWS, EARLIER_UPLOAD, ENV, caught, csv_rows, form_folder, log_text,
                             mails_since, new_marker, person, post, request, server_name, storage_address,
                             storage_folder)


def earlier_address(project, path):
    return "/%s_exported/%s/storage/%s" % (project, project, path)


def php_log(server):
    """What the server's PHP logged so far."""
    return read(os.path.join(server.folder, "php-errors.log"))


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

    def test_auto_responses_are_held_back_where_their_counts_cannot_be_kept(self):
        project = "Uncounted-" + server_name(self.server)
        storage = storage_folder(project)
        cases = [
            # The owner made only "csv" and "files" writable: the
            # submissions are kept, the auto-responses held back.
            (False, 200),
            # Nothing of the storage folder is writable: the submission
            # fails, and still no auto-response goes out.
            (True, 500),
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
                    if status == 200:
                        self.assertIn(marker, "".join(sum(csv_rows(project, "throttled.csv"), [])))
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
