"""The configure step's reading of the server catalogue: each fault stops it with a message naming
the entry; a good catalogue declares one setting per server, with its address as the default."""

import copy
import json
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(os.environ.get("LAUNCHER_SOURCE_DIR", Path(__file__).resolve().parents[3]))
CMAKE = os.environ.get("CMAKE_COMMAND", "cmake")
CATALOGUE = json.loads((SOURCE / "page" / "catalogue.json").read_text(encoding="utf-8"))
# What the configure step runs, on a catalogue of the test's own.
SCRIPT = f"""cmake_minimum_required(VERSION 3.25)
include({SOURCE}/cmake/ServerCatalogue.cmake)
launcher_server_settings(${{CATALOGUE}})
foreach(setting IN LISTS LAUNCHER_SERVER_SETTINGS)
  message(NOTICE "${{setting}}=${{${{setting}}}}")
endforeach()
"""


def v_server(number):
    return ["projects", 1, "servers", number - 1]


class ServerCatalogue(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        page = Path(cls.folder.name)
        # Beside the emblems it names, as page/catalogue.json is.
        (page / "src" / "components").mkdir(parents=True)
        (page / "src" / "components" / "emblems").symlink_to(SOURCE / "page" / "src" / "components" / "emblems")
        (page / "read.cmake").write_text(SCRIPT, encoding="utf-8")
        cls.page = page

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def configure(self, catalogue, *defines):
        file = self.page / "catalogue.json"
        file.write_text(catalogue if isinstance(catalogue, str) else json.dumps(catalogue, ensure_ascii=False),
                        encoding="utf-8")
        return subprocess.run([CMAKE, f"-DCATALOGUE={file}", *defines, "-P", self.page / "read.cmake"],
                              capture_output=True, text=True, check=False)

    def test_the_catalogue_declares_a_setting_per_server(self):
        done = self.configure(CATALOGUE, "-DLAUNCHER_SERVER_V2=game.example.org")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr.split(), ["LAUNCHER_SERVER_CR=cr.tarvel.invalid", "LAUNCHER_SERVER_V1=v1.korvan.invalid",
                                               "LAUNCHER_SERVER_V2=game.example.org", "LAUNCHER_SERVER_V3=v3.korvan.invalid"])

    def test_a_third_project_is_its_entry(self):
        catalogue = copy.deepcopy(CATALOGUE)
        third = copy.deepcopy(catalogue["projects"][0])
        third.update(key="n", title="NOVA RP", servers=[
            {"name": "Нова №1", "setting": "LAUNCHER_SERVER_N1", "address": "n1.nova.invalid"},
            {"name": "Нова №2", "setting": "LAUNCHER_SERVER_N2", "address": "n2.nova.invalid"}])
        catalogue["projects"].append(third)
        done = self.configure(catalogue, "-DLAUNCHER_SERVER_N2=n2.example.org")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr.split()[-2:], ["LAUNCHER_SERVER_N1=n1.nova.invalid", "LAUNCHER_SERVER_N2=n2.example.org"])

    def test_a_fault_stops_the_configure_naming_the_entry(self):
        # (what is changed: a path into the catalogue and its new value, None to remove it; the message)
        cases = [
            ("a duplicate key", [(["projects", 1, "key"], "cr")], 'project "cr": the key is another project\'s too'),
            ("a key unfit for a class name", [(["projects", 0, "key"], "C R")], 'project 1: "key" is "C R", not lower-case'),
            ("an empty server name", [(v_server(2) + ["name"], "")],
             'project "v", server LAUNCHER_SERVER_V2: "name" is empty'),
            ("an address with a port", [(v_server(3) + ["address"], "v3.korvan.invalid:22005")],
             'project "v", server LAUNCHER_SERVER_V3: "address" is "v3.korvan.invalid:22005", not a host name'),
            ("an address with a label too long", [(v_server(1) + ["address"], "a" * 64 + ".invalid")], "not a host name"),
            ("a duplicate address", [(v_server(3) + ["address"], "cr.tarvel.invalid")],
             'server LAUNCHER_SERVER_V3: "address" cr.tarvel.invalid is another server\'s too'),
            ("a duplicate setting", [(v_server(2) + ["setting"], "LAUNCHER_SERVER_V1")],
             'project "v", server LAUNCHER_SERVER_V1: the setting is another server\'s too'),
            ("a setting outside LAUNCHER_SERVER_", [(v_server(1) + ["setting"], "LAUNCHER_WEB_HOST")],
             'project "v", server 1: "setting" is "LAUNCHER_WEB_HOST"'),
            ("a missing title", [(["projects", 0, "title"], None)], 'project "cr": no "title"'),
            ("a missing emblem size", [(["projects", 1, "emblem", "titleBar", "height"], None)],
             'project "v": no "emblem.titleBar.height"'),
            ("an emblem that is not there", [(["projects", 0, "emblem", "file"], "Missing.svelte")],
             'project "cr": its emblem'),
            ("a colour that is not #rrggbb", [(["projects", 1, "colours", "accent"], "#0a3e")],
             'project "v": "colours.accent" is "#0a3e", not a colour #rrggbb'),
            ("a project without servers", [(["projects", 0, "servers"], [])], 'project "cr": "servers" is empty'),
            ("a name that is not a text", [(v_server(1) + ["name"], 1)], '"name" is not a text'),
            ("an unlisted project that is none", [(["unlistedProject"], "x")], '"unlistedProject" x is no project'),
        ]
        for what, changes, message in cases:
            with self.subTest(what):
                catalogue = copy.deepcopy(CATALOGUE)
                for path, value in changes:
                    *parents, last = path
                    holder = catalogue
                    for step in parents:
                        holder = holder[step]
                    if value is None:
                        del holder[last]
                    else:
                        holder[last] = value
                done = self.configure(catalogue)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(message, " ".join(done.stderr.split()))

    def test_a_catalogue_that_is_no_json_object(self):
        for text in ["[]", '{"projects": [', ""]:
            with self.subTest(text):
                done = self.configure(text)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("not a JSON object", done.stderr)

    def test_a_given_address_is_checked_as_the_defaults_are(self):
        for define, message in [("-DLAUNCHER_SERVER_V1=https://v1.example", 'LAUNCHER_SERVER_V1: "https://v1.example" is not'),
                                ("-DLAUNCHER_SERVER_V2=v1.korvan.invalid", "LAUNCHER_SERVER_V2: v1.korvan.invalid is another")]:
            with self.subTest(define):
                done = self.configure(CATALOGUE, define)
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(message, " ".join(done.stderr.split()))


if __name__ == "__main__":
    unittest.main()
