"""The CSV file of a form that changed between exports: each value under
its field's name, the rows written before as they were."""

import concurrent.futures
import json
import os
import shutil

from formapp_support import (ENV, PROTECTION_FILES, STORAGE_NAME, csv_rows, form_folder, new_marker, person, post,
                             storage_folder)


def export_again(project, source, version, versions=None):
    """The export of a later version of the form `source` (made by the
    exporter into `versions`, by default ENV["versions"]) in place of the
    served copy `project`,
    as exporting again into the same place leaves it: every file of the new
    export where the old one's were, named after the copy, the storage
    folder kept as it is."""
    def named(name):
        stem, extension = os.path.splitext(name)
        return project + extension if stem == source else name

    new = os.path.join(versions or ENV["versions"], str(version), source + "_exported")
    served = os.path.dirname(form_folder(project))
    for folder, built in ((served, new), (form_folder(project), os.path.join(new, source))):
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if name == project or STORAGE_NAME.fullmatch(name):
                continue
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
        for name in os.listdir(built):
            path = os.path.join(built, name)
            if name == source and folder == served or STORAGE_NAME.fullmatch(name):
                continue
            if os.path.isdir(path):
                shutil.copytree(path, os.path.join(folder, named(name)), symlinks=True)
            else:
                shutil.copy2(path, os.path.join(folder, named(name)))


def csv_bytes(project, name):
    with open(os.path.join(storage_folder(project), "csv", name), "rb") as f:
        return f.read()


class CsvColumnsTests:
    """Served by PHP's built-in server (as the web server's user, under
    root)."""

    def test_each_value_stands_under_its_field_s_name_after_the_form_changed(self):
        server = ENV["builtin"]
        form = "ColumnsAgain"
        fixture = ["Submitted", "fullname", "email", "quantity", "topic", "company", "extras", "visit",
                   "message", "attachment", "donation"]
        # The files of the form in the order they were begun, with the
        # field each version has beyond the fixture's and what a visitor
        # typed there.
        steps = [
            ("columns.csv", {"nickname": "Zed"}),
            ("columns 2.csv", {"alias": "Zee"}),                   # nickname renamed alias
            ("columns 3.csv", {"alias": "Zoe", "phone": "030 1234"}),  # phone added
            ("columns 4.csv", {"phone": "030 5678"}),           # alias removed
        ]
        kept = {}
        for version, (name, values) in enumerate(steps, start=1):
            with self.subTest(version=version):
                if version > 1:
                    export_again(form, "Columns", version)
                marker = new_marker()
                # A page opened before the change still sends the field the
                # form had then (a page of an earlier version of the
                # application, which names no elements): its value is kept
                # beside the form's own.
                stale = {"nickname": "Old " + marker} if version > 1 else {}
                answer = post(server, form, person(marker, **dict(stale, **values)))
                self.assertEqual(200, answer.status, answer.text)
                # The rows written before are there byte for byte.
                for earlier, content in kept.items():
                    self.assertEqual(content, csv_bytes(form, earlier), earlier)
                rows = csv_rows(form, name)
                self.assertEqual(fixture + list(values) + (["Values of an earlier form"] if stale else []), rows[0])
                self.assertEqual(2, len(rows), rows)
                row = dict(zip(rows[0], rows[1]))
                self.assertIn(marker, row["fullname"])
                for field, value in values.items():
                    self.assertEqual(value, row[field])
                if stale:
                    self.assertEqual(stale, json.loads(row["Values of an earlier form"]))
                self.assertEqual("zoe@example.com", row["email"])
                kept[name] = csv_bytes(form, name)
        self.assertEqual(sorted([name for name, _ in steps] + list(PROTECTION_FILES)),
                         sorted(os.listdir(os.path.join(storage_folder(form), "csv"))))

        # Visitors at the same moment after the last change: one file goes
        # on, with one header and a whole row each.
        phones = {new_marker(): "030 555 %02d" % n for n in range(6)}
        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            answers = list(pool.map(lambda m: post(server, form, person(m, phone=phones[m])), phones))
        self.assertEqual([200] * 6, [a.status for a in answers], [a.text for a in answers if a.status != 200])
        rows = csv_rows(form, "columns 4.csv")
        self.assertEqual(1, sum(1 for r in rows if r and r[0] == "Submitted"))
        self.assertEqual(8, len(rows))
        self.assertTrue(all(len(r) == len(rows[0]) for r in rows))
        for m, phone in phones.items():
            found = [dict(zip(rows[0], r)) for r in rows[1:] if m in r[1]]
            self.assertEqual([phone], [r["phone"] for r in found])
        for earlier, content in kept.items():
            if earlier != "columns 4.csv":
                self.assertEqual(content, csv_bytes(form, earlier), earlier)
