"""bench/report.py's README writer: it replaces the table between its markers only, and writing the
same run twice changes nothing."""

import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "bench" / "report.py"
sys.path.insert(0, str(SCRIPT.parent))
import report  # noqa: E402  (bench/ is not a package; its folder is put on the path just above)

PROSE_BEFORE = "# Benchmarks\n\nHow each figure is taken.\n\n"
PROSE_AFTER = "\n\nWhat the figures say.\n"


class WriteTableTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.readme = pathlib.Path(self.folder.name) / "README.md"

    def tearDown(self):
        self.folder.cleanup()

    def written(self, old_table, new_table):
        self.readme.write_text(f"{PROSE_BEFORE}{report.TABLE_START}\n{old_table}\n{report.TABLE_END}{PROSE_AFTER}",
                               encoding="utf-8")
        report.write_table(self.readme, new_table)
        return self.readme.read_text(encoding="utf-8")

    def test_replaces_only_between_the_markers_and_is_idempotent(self):
        for old_table in ("| old | row |\n| --- | --- |\n| 1 | 2 |", "", "\n\n| stale |\n\n"):
            with self.subTest(old_table=old_table):
                text = self.written(old_table, "| new |\n|---|\n| 3 |\n")
                self.assertEqual(text, f"{PROSE_BEFORE}{report.TABLE_START}\n\n| new |\n|---|\n| 3 |\n\n"
                                       f"{report.TABLE_END}{PROSE_AFTER}")
                report.write_table(self.readme, "| new |\n|---|\n| 3 |\n")
                self.assertEqual(self.readme.read_text(encoding="utf-8"), text)

    def test_a_readme_without_one_pair_of_markers_is_left_alone(self):
        for text in ("no markers\n", f"{report.TABLE_END}\n{report.TABLE_START}\n",
                     f"{report.TABLE_START}\n{report.TABLE_START}\n{report.TABLE_END}\n"):
            with self.subTest(text=text):
                self.readme.write_text(text, encoding="utf-8")
                with self.assertRaises(SystemExit):
                    report.write_table(self.readme, "| new |")
                self.assertEqual(self.readme.read_text(encoding="utf-8"), text)

    def test_the_command_prints_the_run_and_writes_the_same_table(self):
        results = pathlib.Path(self.folder.name) / "results"
        results.mkdir()
        (results / "machine.json").write_text(json.dumps(
            {"cpus": 2, "model": "Test CPU", "loads": [["work", "0.5", "0.7"]], "parts": "work", "seconds": 90}))
        self.readme.write_text(f"{PROSE_BEFORE}{report.TABLE_START}\n{report.TABLE_END}{PROSE_AFTER}", encoding="utf-8")
        printed = subprocess.run([sys.executable, SCRIPT, results, "--readme", self.readme],
                                 capture_output=True, text=True, check=True).stdout
        self.assertIn("| 4    | bench/run (work), minutes, build included | 1.5", printed)
        self.assertIn("2 CPUs (Test CPU), load average before/after each part: work 0.5/0.7", printed)
        self.assertEqual(self.readme.read_text(encoding="utf-8"),
                         f"{PROSE_BEFORE}{report.TABLE_START}\n\n{printed.strip()}\n\n{report.TABLE_END}{PROSE_AFTER}")


if __name__ == "__main__":
    unittest.main()
