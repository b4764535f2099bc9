"""Tests of what a visitor can see of the stored submissions on each
server, and of the storage folder an owner chose outside the site.
"""

import json
import os
import shutil
import uuid

from formapp_support import (DB_PASSWORD, ENV, STORAGE_NAME, csv_row, form_folder, log_text, new_marker, person,
                             post, read_text, request, storage_address, stored_files, stored_name)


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


class OwnerStorageOutsideTheSite:
    """Submissions go to the storage folder an owner names outside the site."""

    server = None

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


class StorageRefusedWithTheReadmeLines:
    """With the README's lines nginx refuses everything the application
    keeps, and still serves the form's page."""

    server = None

    def test_what_the_application_keeps_is_never_served(self):
        post(self.server, "Inline", person(new_marker()), [("attachment", "a.txt", b"secret")])
        stored = stored_files("Inline")[-1]
        storage = storage_address("Inline")
        # An earlier export's folder as the application leaves it beside the
        # form's while it moves it.
        moving = "storage-moving-" + uuid.uuid4().hex
        os.makedirs(os.path.join(form_folder("Inline"), moving, "csv"))
        with open(os.path.join(form_folder("Inline"), moving, "csv", "inline-results.csv"), "w") as f:
            f.write("Submitted,fullname\n")
        try:
            self.assertEqual(403, request(self.server, "GET", "/Inline_exported/Inline/%s/csv/inline-results.csv"
                                          % moving).status)
        finally:
            shutil.rmtree(os.path.join(form_folder("Inline"), moving))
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

