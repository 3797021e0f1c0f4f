"""The real test-build launcher updating itself from a loopback HTTPS feed.

The feed keeps its release address (https://launcher.tarvel.invalid/latest.json): the test hooks
trust a test CA and send that host to the local server. Packages are signed with the build's own
test key; the installer is started through a recording stand-in for `wine`.
"""

import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from xsession import XSession

LAUNCHER = os.environ["LAUNCHER_BINARY"]
SECRET_KEY = os.environ["LAUNCHER_TEST_UPDATE_SECRET_KEY"]
SUPPORT = os.path.dirname(os.path.abspath(sys.modules["xsession"].__file__))
TITLE = "^Тарвель$"
HOST = "launcher.tarvel.invalid"
PACKAGE_URL = f"https://{HOST}/downloads/Tarvel-Launcher-1.0.2-setup.exe"

STAND_IN_WINE = """#!/bin/sh
{ for a in "$@"; do printf '%s\\n' "$a"; done; echo end; } >> "$(dirname "$0")/record"
exit 0
"""


class Feed:
    """The loopback HTTPS test server with a test CA made for this run."""

    def __init__(self, folder):
        self.folder = folder
        subprocess.run([os.path.join(SUPPORT, "make-test-certs.sh"), folder], check=True)
        self.routes = os.path.join(folder, "routes.json")
        self.log = os.path.join(folder, "log.jsonl")
        self.set_routes([])
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(SUPPORT, "https_test_server.py"), "--routes", self.routes,
             "--log", self.log, "--cert", os.path.join(folder, "server.pem"),
             "--key", os.path.join(folder, "server.key")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.port = int(re.match(r"PORT (\d+)", line).group(1))

    def set_routes(self, routes):
        with open(self.routes + ".new", "w", encoding="utf-8") as out:
            json.dump({"routes": routes}, out)
        os.replace(self.routes + ".new", self.routes)

    def requested(self, path):
        if not os.path.exists(self.log):
            return False
        with open(self.log, encoding="utf-8") as log:
            return any(json.loads(line).get("path") == path for line in log if line.strip())

    def environment(self):
        return {"LAUNCHER_TEST_CA_FILE": os.path.join(self.folder, "ca.pem"),
                "LAUNCHER_TEST_CONNECT_TO": f"{HOST}:443:127.0.0.1:{self.port}"}

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()


def signed(folder, package):
    path = os.path.join(folder, "package.exe")
    with open(path, "wb") as out:
        out.write(package)
    subprocess.run(["minisign", "-S", "-s", SECRET_KEY, "-m", path, "-x", path + ".minisig",
                    "-t", "Tarvel-Launcher 1.0.2"], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)
    with open(path + ".minisig", "rb") as signature:
        return base64.b64encode(signature.read()).decode("ascii")


class SelfUpdate(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tarvel-e2e-update-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.feed = Feed(self.make("feed"))
        self.addCleanup(self.feed.close)
        self.package = b"MZ" + os.urandom(300000)
        self.signature = signed(self.make("signing"), self.package)
        # The stand-in wine, first on PATH, and a prefix for it to run in.
        self.wine = self.make("wine")
        with open(os.path.join(self.wine, "wine"), "w", encoding="utf-8") as script:
            script.write(STAND_IN_WINE)
        os.chmod(os.path.join(self.wine, "wine"), 0o755)
        self.prefix = self.make("prefix")
        with open(os.path.join(self.prefix, "user.reg"), "w", encoding="ascii") as hive:
            hive.write("WINE REGISTRY Version 2\n")
        self.temp = self.make("tmp")

    def make(self, name):
        path = os.path.join(self.scratch, name)
        os.makedirs(path)
        return path

    def offer(self, version, drip=None):
        manifest = {"version": version, "notes": "fixes", "pub_date": "2024-05-01T10:00:00Z",
                    "url": PACKAGE_URL, "signature": self.signature}
        package_file = os.path.join(self.scratch, "served.exe")
        with open(package_file, "wb") as out:
            out.write(self.package)
        self.feed.set_routes([
            {"path": "/latest.json", "body": json.dumps(manifest),
             "headers": [["Content-Type", "application/json"]]},
            {"path": "/downloads/Tarvel-Launcher-1.0.2-setup.exe", "bodyFile": package_file,
             "drip": drip or {"pieces": 4, "delayMs": 50}},
        ])

    def environment(self):
        env = self.feed.environment()
        env.update(PATH=self.wine + os.pathsep + os.environ["PATH"], WINEPREFIX=self.prefix, TMPDIR=self.temp)
        return env

    def wine_runs(self):
        record = os.path.join(self.wine, "record")
        if not os.path.exists(record):
            return []
        with open(record, encoding="utf-8") as lines:
            text = lines.read()
        return [run.strip("\n").split("\n") for run in text.split("end\n") if run.strip()]

    def installer_path(self):
        folders = os.listdir(self.temp)
        self.assertEqual(len(folders), 1, folders)
        self.assertRegex(folders[0], r"^Tarvel-Launcher-1\.0\.2-updater-[A-Za-z0-9]{6}$")
        return os.path.join(self.temp, folders[0], "Tarvel-Launcher-1.0.2-installer.exe")

    def test_a_newer_release_is_downloaded_verified_and_handed_to_its_installer(self):
        self.offer("1.0.2")
        with XSession(1600, 900) as session:
            process = session.spawn([LAUNCHER, "-a", "-b"], self.environment())
            stdout, stderr = process.communicate(timeout=120)
        self.assertEqual(process.returncode, 0, stderr)

        lines = stdout.splitlines()
        self.assertGreaterEqual(len(lines), 2, stdout)
        self.assertEqual(lines[-1], "download finished")
        totals = []
        for line in lines[:-1]:
            match = re.fullmatch(rf"downloaded (\d+) from Some\({len(self.package)}\)", line)
            self.assertIsNotNone(match, line)
            totals.append(int(match.group(1)))
        self.assertEqual(totals, sorted(totals))
        self.assertEqual(totals[-1], len(self.package))

        installer = self.installer_path()
        with open(installer, "rb") as written:
            self.assertEqual(written.read(), self.package)
        self.assertEqual(self.wine_runs(),
                         [["start", "/unix", installer, "/P", "/R", "/UPDATE", "/ARGS", "-a", "-b"]])

    def test_a_broken_standard_output_does_not_stop_the_update(self):
        self.offer("1.0.2")
        with XSession(1600, 900) as session:
            process = session.spawn([LAUNCHER], self.environment())
            process.stdout.close()  # every progress line now meets a broken pipe
            with process.stderr:
                self.assertEqual(process.wait(timeout=120), 0, process.stderr.read())
        self.assertEqual(self.wine_runs(),
                         [["start", "/unix", self.installer_path(), "/P", "/R", "/UPDATE", "/ARGS"]])

    def test_the_same_version_leaves_the_launcher_running_without_a_word(self):
        self.offer("1.0.1")
        with XSession(1600, 900) as session:
            process = session.spawn([LAUNCHER], self.environment())
            session.wait_for_window(TITLE, process=process)
            deadline = time.time() + 30
            while not self.feed.requested("/latest.json") and time.time() < deadline:
                time.sleep(0.1)
            self.assertTrue(self.feed.requested("/latest.json"))
            time.sleep(2)  # time for a wrong download or hand-over to show itself
            self.assertIsNone(process.poll())
            session.run(["wmctrl", "-c", "Тарвель"])
            stdout, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(stdout, "")
        self.assertNotIn("update task", stderr)
        self.assertFalse(self.feed.requested("/downloads/Tarvel-Launcher-1.0.2-setup.exe"))
        self.assertEqual(self.wine_runs(), [])
        self.assertEqual(os.listdir(self.temp), [])

    def test_closing_the_window_during_the_download_ends_the_launcher(self):
        self.offer("1.0.2", drip={"pieces": 1000, "delayMs": 60000})
        with XSession(1600, 900) as session:
            process = session.spawn([LAUNCHER], self.environment())
            session.wait_for_window(TITLE, process=process)
            self.assertRegex(process.stdout.readline(), r"^downloaded \d+ from Some\(\d+\)$")
            session.run(["wmctrl", "-c", "Тарвель"])
            _, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(self.wine_runs(), [])

    def test_a_failing_check_is_reported_and_the_window_stays(self):
        self.feed.set_routes([{"path": "/latest.json", "status": 503}])
        with XSession(1600, 900) as session:
            process = session.spawn([LAUNCHER], self.environment())
            session.wait_for_window(TITLE, process=process)
            deadline = time.time() + 30
            while not self.feed.requested("/latest.json") and time.time() < deadline:
                time.sleep(0.1)
            time.sleep(1)
            self.assertIsNone(process.poll())
            session.run(["wmctrl", "-c", "Тарвель"])
            stdout, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(stdout, "")
        self.assertIn('update task failed at check: NoRelease("Could not fetch a valid release JSON from the remote")',
                      stderr)


if __name__ == "__main__":
    unittest.main()
