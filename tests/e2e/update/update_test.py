"""The real test-build launcher updating itself from a loopback HTTPS feed.

The feed keeps its release address (https://launcher.tarvel.invalid/latest.json): the test hooks
trust a test CA and send that host to the local server. Packages are the Linux kind, a .tar.gz
holding the program, signed with the build's own test key. The launcher runs from a copy in a
folder of its own (the "installed" program); the newer build it updates to is that copy with its
version text 1.0.1 rewritten to 1.0.2 wherever the build holds it, so it reports 1.0.2 in its own
update check. Attacks on the update end with the launcher still running, its program unchanged and
nothing written outside its temporary folder.
"""

import hashlib
import io
import os
import re
import shutil
import signal
import subprocess
import tarfile
import tempfile
import threading
import time
import unittest

from feed_server import FeedServer
from page_calls import FETCH, INVOKE
from polling import read_text, wait_for
from update_packages import altered, files_outside, make_key_pair, manifest_route, served, signed, task_report, \
    zip_package
from webdriver import WebDriver
from wine_prefix import WinePrefix
from xsession import XSession, process_ended

LAUNCHER = os.environ["LAUNCHER_BINARY"]
STAMP_TOOL = os.environ["LAUNCHER_STAMP_TOOL"]
EXITS_127 = os.environ["LAUNCHER_EXITS_127"]
SECRET_KEY = os.environ["LAUNCHER_TEST_UPDATE_SECRET_KEY"]
TITLE = "^Тарвель$"
HOST = "launcher.tarvel.invalid"
PACKAGE_PATH = "/downloads/tarvel-launcher-1.0.2-linux-x86_64.tar.gz"
PACKAGE_URL = f"https://{HOST}{PACKAGE_PATH}"
PLAIN_PACKAGE_URL = f"http://{HOST}{PACKAGE_PATH}"
RAGE_PATH = r"C:\RAGEMP"
PROGRAM = "tarvel-launcher"

STAND_IN_WINE = """#!/bin/sh
{ for a in "$@"; do printf '%s\\n' "$a"; done; echo end; } >> "$(dirname "$0")/record"
exit 0
"""


def newer_build(program):
    """The program's bytes with its version text 1.0.1 made 1.0.2 (the same length) everywhere."""
    old, new = b"1.0.1\0", b"1.0.2\0"
    assert program.count(old) >= 1 and b"1.0.2\0" not in program
    return program.replace(old, new)


def tar_package(entries):
    """A .tar.gz of (name, bytes) files and (name, target, "link") symbolic links."""
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w:gz", format=tarfile.PAX_FORMAT) as archive:
        for name, content, *kind in entries:
            info = tarfile.TarInfo(name)
            info.mtime, info.mode = 1714557600, 0o755
            if kind == ["link"]:
                info.type, info.linkname = tarfile.SYMTYPE, content
                archive.addfile(info)
            else:
                info.size = len(content)
                archive.addfile(info, io.BytesIO(content))
    return buffer.getvalue()


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def file_sha256(path):
    with open(path, "rb") as data:
        return sha256(data.read())


def executable_of(pid):
    try:
        return os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return None


# What the launcher sets for its own web view when the user has not.
ENGINE_VARIABLES = ("GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_WEB_RENDER_DEVICE_FILE", "JSC_useJIT")


def environment_of(pid):
    """The environment the process was started with."""
    with open(f"/proc/{pid}/environ", "rb") as environ:
        return dict(entry.decode(errors="replace").split("=", 1) for entry in environ.read().split(b"\0") if b"=" in entry)


def arguments_of(pid):
    """The process's arguments as the bytes they are."""
    with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
        return cmdline.read().split(b"\0")[:-1]


def without_interpreter(program):
    """The program with its ELF interpreter's path made one that does not exist (the same length)."""
    interpreter = b"/lib64/ld-linux-x86-64.so.2\0"
    assert program.count(interpreter) == 1
    return program.replace(interpreter, b"/lib64/ld-missing-x86-64.so\0")


LOGGED = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (out|err): (.*)")


def log_lines(session):
    """The launcher's log as (stream, line) pairs, each line checked for its time stamp."""
    path = os.path.join(session.env["XDG_STATE_HOME"], "com.tarvel.launcher", "launcher.log")
    with open(path, encoding="utf-8") as log:
        lines = log.read().splitlines()
    matches = [LOGGED.fullmatch(line) for line in lines]
    assert all(matches), [line for line, match in zip(lines, matches) if not match]
    return [(match[1], match[2]) for match in matches]


class Running:
    """A launcher on the virtual display whose output is read as it comes."""

    def __init__(self, session, environment, program=LAUNCHER):
        self.process = session.spawn([program], environment)
        self.lines = {"out": [], "err": []}
        self.readers = [threading.Thread(target=self._read, args=(stream, self.lines[name]), daemon=True)
                        for name, stream in (("out", self.process.stdout), ("err", self.process.stderr))]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _read(stream, lines):
        for line in stream:
            lines.append(line.rstrip("\n"))

    def reports(self):
        return [line for line in self.lines["err"] if line.startswith("update task")]

    def wait_for_report(self, timeout):
        """The update task's reports on standard error, once there is one or `timeout` has passed."""
        deadline = time.time() + timeout
        while not self.reports() and time.time() < deadline and self.process.poll() is None:
            time.sleep(0.1)
        return self.reports()

    def close(self, session):
        session.run(["wmctrl", "-c", "Тарвель"])
        status = self.process.wait(timeout=30)
        for reader in self.readers:
            reader.join(timeout=30)
        return status


class SelfUpdate(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tarvel-e2e-update-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.feed = FeedServer().__enter__()
        self.addCleanup(self.feed.__exit__, None, None, None)
        # The installed program, and the newer build the feed offers.
        self.install = self.make("install")
        self.program = os.path.join(self.install, PROGRAM)
        shutil.copy2(LAUNCHER, self.program)
        with open(LAUNCHER, "rb") as built:
            self.old_build = built.read()
        self.new_build = newer_build(self.old_build)
        self.package = tar_package([(PROGRAM, self.new_build), ("README", b"Tarvel-Launcher 1.0.2\n")])
        self.signature = signed(self.make("signing"), self.package, SECRET_KEY)
        # A stand-in wine first on PATH (an update must start none), and a prefix for it.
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
        self.feed.set_routes([self.manifest(version), self.served(self.package, drip=drip or {"pieces": 4, "delayMs": 50}),
                              {"path": "/stats.json", "body": "[]"}])

    def manifest(self, version="1.0.2", url=PACKAGE_URL, signature=None, path="/latest.json"):
        return manifest_route(version, url, signature or self.signature, path)

    def served(self, package, path=PACKAGE_PATH, **route):
        return served(self.scratch, package, path, **route)

    def environment(self):
        env = self.feed.launcher_environment()
        env.update(PATH=self.wine + os.pathsep + os.environ["PATH"], WINEPREFIX=self.prefix, TMPDIR=self.temp)
        return env

    def wine_runs(self):
        record = os.path.join(self.wine, "record")
        if not os.path.exists(record):
            return []
        with open(record, encoding="utf-8") as lines:
            text = lines.read()
        return [run.strip("\n").split("\n") for run in text.split("end\n") if run.strip()]

    def user_agents(self):
        """The User-Agent of each update check so far, in order."""
        return [dict(r["headers"]).get("User-Agent") for r in self.feed.requests("/latest.json")]

    def assert_program_unchanged(self):
        self.assertEqual(os.listdir(self.install), [PROGRAM])
        self.assertEqual(file_sha256(self.program), sha256(self.old_build))

    def new_version_window(self, session):
        """The window of the started new version, and its process: not a child of the test."""
        window = session.wait_for_window(TITLE, timeout=60)
        pid = session.window_pid(window)
        self.addCleanup(self.end, pid)
        return window, pid

    @staticmethod
    def end(pid):
        if not process_ended(pid):
            os.kill(pid, signal.SIGTERM)

    def test_a_newer_release_replaces_the_program_and_the_new_version_runs(self):
        self.offer("1.0.2")
        with XSession(1600, 900) as session:
            # Arguments are bytes on Linux: one that is not UTF-8 reaches the new version as it is.
            process = session.spawn([self.program, "-a", "b c", b"\xff\xfe-\xd0"], self.environment())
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

            # The program is the new build, executable, alone in its folder; nothing else written.
            self.assertEqual(os.listdir(self.install), [PROGRAM])
            self.assertEqual(file_sha256(self.program), sha256(self.new_build))
            self.assertTrue(os.access(self.program, os.X_OK))
            self.assertEqual(os.listdir(self.temp), [])
            self.assertEqual(self.wine_runs(), [])

            # The new version runs: from the same path, with the same arguments, and its own check
            # names version 1.0.2 (and finds nothing newer).
            window, pid = self.new_version_window(session)
            self.assertEqual(executable_of(pid), self.program)
            self.assertEqual(arguments_of(pid), [self.program.encode(), b"-a", b"b c", b"\xff\xfe-\xd0"])
            # It starts with the user's environment, not the engine variables the old one set for itself.
            self.assertEqual([name for name in ENGINE_VARIABLES if name in environment_of(pid)], [])
            wait_for(lambda: len(self.user_agents()) >= 2)
            self.assertEqual(self.user_agents(), ["Tarvel-Launcher-updater/1.0.1", "Tarvel-Launcher-updater/1.0.2"])
            time.sleep(2)  # time for a wrong second update to show itself
            self.assertFalse(process_ended(pid))
            self.assertEqual(len(self.feed.requests(PACKAGE_PATH)), 1)
            session.screenshot("e2e-update/new-version.png")
            session.run(["wmctrl", "-c", "Тарвель"])
            wait_for(lambda: process_ended(pid), timeout=30)

    def test_a_broken_standard_output_does_not_stop_the_update(self):
        self.offer("1.0.2")
        with XSession(1600, 900) as session:
            process = session.spawn([self.program], self.environment())
            process.stdout.close()  # every progress line now meets a broken pipe
            with process.stderr:
                self.assertEqual(process.wait(timeout=120), 0, process.stderr.read())
            self.assertEqual(file_sha256(self.program), sha256(self.new_build))
            _, pid = self.new_version_window(session)
            self.assertEqual(arguments_of(pid), [self.program.encode()])
            session.run(["wmctrl", "-c", "Тарвель"])
            wait_for(lambda: process_ended(pid), timeout=30)

    def test_a_standard_output_nobody_reads_does_not_stall_the_update(self):
        # 64 MiB that do not compress: some four thousand progress lines, far more than a pipe holds.
        self.package = tar_package([(PROGRAM, self.new_build), ("padding", os.urandom(64 << 20))])
        self.signature = signed(self.make("signing-large"), self.package, SECRET_KEY)
        self.offer("1.0.2")
        never_read, write_end = os.pipe()
        self.addCleanup(os.close, never_read)
        with XSession(1600, 900) as session:
            env = dict(session.env, **self.environment())
            process = subprocess.Popen([self.program], env=env, stdout=write_end, stderr=subprocess.PIPE, text=True)
            os.close(write_end)
            _, stderr = process.communicate(timeout=180)
            self.assertEqual(process.returncode, 0, stderr)
            self.assertEqual(file_sha256(self.program), sha256(self.new_build))
            _, pid = self.new_version_window(session)
            session.run(["wmctrl", "-c", "Тарвель"])
            wait_for(lambda: process_ended(pid), timeout=30)

    def test_a_system_install_leaves_the_update_to_the_package_manager(self):
        # The program as the Debian package stamps it: the launcher never replaces it.
        subprocess.run([STAMP_TOOL, self.program, "deb"], check=True, capture_output=True)
        with open(self.program, "rb") as stamped:
            stamped_hash = sha256(stamped.read())
        self.offer("1.0.2")
        with XSession(1600, 900) as session:
            launcher = Running(session, self.environment(), self.program)
            session.wait_for_window(TITLE, process=launcher.process)
            notices = lambda: [line for line in launcher.lines["err"] if line.startswith("Tarvel-Launcher")]
            wait_for(notices)
            time.sleep(2)  # time for a wrong download or hand-over to show itself
            self.assertIsNone(launcher.process.poll())
            self.assertEqual(launcher.close(session), 0)
        self.assertEqual(notices(), [f"Tarvel-Launcher 1.0.2 is available; the system's package manager installs it "
                                     f"({self.program} is not updated by the launcher)"])
        self.assertEqual(launcher.reports(), [])
        self.assertEqual(launcher.lines["out"], [])
        self.assertFalse(self.feed.requests(PACKAGE_PATH))
        self.assertEqual(file_sha256(self.program), stamped_hash)
        self.assertEqual(os.listdir(self.temp), [])

    def test_the_same_version_leaves_the_launcher_running_without_a_word(self):
        self.offer("1.0.1")
        with XSession(1600, 900) as session:
            process = session.spawn([self.program], self.environment())
            session.wait_for_window(TITLE, process=process)
            deadline = time.time() + 30
            while not self.feed.requests("/latest.json") and time.time() < deadline:
                time.sleep(0.1)
            self.assertTrue(self.feed.requests("/latest.json"))
            time.sleep(2)  # time for a wrong download or hand-over to show itself
            self.assertIsNone(process.poll())
            session.run(["wmctrl", "-c", "Тарвель"])
            stdout, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(stdout, "")
        self.assertNotIn("update task", stderr)
        self.assertFalse(self.feed.requests(PACKAGE_PATH))
        self.assert_program_unchanged()
        self.assertEqual(os.listdir(self.temp), [])

    def test_closing_the_window_during_the_download_ends_the_launcher(self):
        self.offer("1.0.2", drip={"pieces": 1000, "delayMs": 60000})
        with XSession(1600, 900) as session:
            process = session.spawn([self.program], self.environment())
            session.wait_for_window(TITLE, process=process)
            self.assertRegex(process.stdout.readline(), r"^downloaded \d+ from Some\(\d+\)$")
            session.run(["wmctrl", "-c", "Тарвель"])
            _, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, stderr)
        self.assert_program_unchanged()

    def test_a_failing_check_is_reported_and_the_window_stays(self):
        self.feed.set_routes([{"path": "/latest.json", "status": 503}])
        with XSession(1600, 900) as session:
            process = session.spawn([self.program], self.environment())
            session.wait_for_window(TITLE, process=process)
            deadline = time.time() + 30
            while not self.feed.requests("/latest.json") and time.time() < deadline:
                time.sleep(0.1)
            time.sleep(1)
            self.assertIsNone(process.poll())
            session.run(["wmctrl", "-c", "Тарвель"])
            stdout, stderr = process.communicate(timeout=30)
            logged = log_lines(session)
        self.assertEqual(process.returncode, 0, stderr)
        self.assertEqual(stdout, "")
        report = 'update task failed at check: NoRelease("Could not fetch a valid release JSON from the remote")'
        self.assertIn(report, stderr)
        # What it printed is kept for the player to send (the Windows program has no console).
        self.assertIn(("err", report), logged)
        for stream, line in logged:
            self.assertIn(line, (stderr if stream == "err" else stdout).splitlines())

    def test_a_renamed_or_linked_copy_updates_itself(self):
        self.offer("1.0.2")
        os.remove(self.program)
        with XSession(1600, 900) as session:
            # (the copy's file, the name it is started by)
            for name, target, started in [("renamed", "tarvel", "tarvel"),
                                          ("linked", "tarvel-launcher-1.0.1", "tarvel")]:
                with self.subTest(name):
                    for entry in os.listdir(self.install):
                        os.remove(os.path.join(self.install, entry))
                    program = os.path.join(self.install, target)
                    shutil.copy2(LAUNCHER, program)
                    if started != target:
                        os.symlink(target, os.path.join(self.install, started))
                    process = session.spawn([os.path.join(self.install, started)], self.environment())
                    _, stderr = process.communicate(timeout=120)
                    self.assertEqual(process.returncode, 0, stderr)
                    self.assertEqual(file_sha256(program), sha256(self.new_build))
                    self.assertEqual(sorted(os.listdir(self.install)), sorted({target, started}))
                    if started != target:
                        self.assertEqual(os.readlink(os.path.join(self.install, started)), target)
                    window, pid = self.new_version_window(session)
                    self.assertEqual(executable_of(pid), program)
                    session.run(["wmctrl", "-c", "Тарвель"])
                    wait_for(lambda: process_ended(pid), timeout=30)

    def test_a_new_version_that_cannot_start_gives_the_previous_one_back(self):
        with open(EXITS_127, "rb") as built:
            exits_127 = built.read()
        # (case, the new program, the report's end)
        cases = [("it ends at once with status 127", exits_127,
                  "ended with status 127 before it showed its window; the previous version was put back\")"),
                 ("its interpreter is missing", without_interpreter(exits_127),
                  "could not be started: this system cannot run it; the previous version was put back\")")]
        with XSession(1600, 900) as session:
            for number, (case, new_program, report) in enumerate(cases):
                with self.subTest(case):
                    self.package = tar_package([(PROGRAM, new_program)])
                    self.signature = signed(self.make(f"signing-{number}"), self.package, SECRET_KEY)
                    self.offer("1.0.2")
                    launcher = Running(session, self.environment(), self.program)
                    session.wait_for_window(TITLE, process=launcher.process)
                    errors = launcher.wait_for_report(120)
                    self.assertEqual(errors, ['update task failed at install: InstallerStart("the new version '
                                              f'{self.program} {report}'])
                    # The window stays, and the player keeps the working program.
                    self.assertIsNone(launcher.process.poll(), "the launcher ended")
                    self.assert_program_unchanged()
                    self.assertEqual(os.listdir(self.temp), [])
                    self.assertEqual(launcher.close(session), 0)

    def test_a_signal_ends_the_launcher_as_closing_its_window_does(self):
        self.offer("1.0.2", drip={"pieces": 1000, "delayMs": 60000})
        with XSession(1600, 900) as session:
            for name in ("SIGTERM", "SIGINT", "SIGHUP"):
                with self.subTest(name):
                    process = session.spawn([self.program], self.environment())
                    session.wait_for_window(TITLE, process=process)
                    self.assertRegex(process.stdout.readline(), r"^downloaded \d+ from Some\(\d+\)$")
                    process.send_signal(getattr(signal, name))
                    _, stderr = process.communicate(timeout=30)
                    self.assertEqual(process.returncode, 0, stderr)
                    # The exit clean-up removed the partial package and its folder.
                    self.assertEqual(os.listdir(self.temp), [])
                    self.assert_program_unchanged()

    def test_a_killed_download_is_removed_at_the_next_start_and_a_live_one_is_not(self):
        self.offer("1.0.2", drip={"pieces": 1000, "delayMs": 60000})
        progress = r"^downloaded \d+ from Some\(\d+\)$"
        with XSession(1600, 900) as session:
            killed = session.spawn([self.program], self.environment())
            session.wait_for_window(TITLE, process=killed)
            self.assertRegex(killed.stdout.readline(), progress)
            killed_folder, = os.listdir(self.temp)
            # A second launcher starts while the first downloads: the first one's folder is not its own
            # to remove.
            live = Running(session, self.environment(), self.program)
            wait_for(lambda: live.lines["out"])
            self.assertRegex(live.lines["out"][0], progress)
            live_folder, = set(os.listdir(self.temp)) - {killed_folder}
            killed.kill()
            killed.communicate(timeout=30)
            # Beside them: a folder whose installer was handed over, and one of another program.
            handed_over = os.path.join(self.temp, "Tarvel-Launcher-1.0.2-updater-h4nd3d")
            os.makedirs(handed_over)
            with open(os.path.join(handed_over, "Tarvel-Launcher-1.0.2-installer.exe"), "wb") as installer:
                installer.write(b"MZ")
            os.makedirs(os.path.join(self.temp, "Other-1.0.2-updater-a1B2c3"))
            self.offer("1.0.1")
            later = Running(session, self.environment(), self.program)
            wait_for(lambda: len(self.feed.requests("/latest.json")) >= 3)
            wait_for(lambda: killed_folder not in os.listdir(self.temp))
            self.assertEqual(sorted(os.listdir(self.temp)),
                             sorted([live_folder, "Other-1.0.2-updater-a1B2c3", "Tarvel-Launcher-1.0.2-updater-h4nd3d"]))
            for launcher in (later, live):
                launcher.process.send_signal(signal.SIGTERM)
                self.assertEqual(launcher.process.wait(timeout=30), 0)
        # The live download's folder went with its launcher's end.
        self.assertEqual(sorted(os.listdir(self.temp)), ["Other-1.0.2-updater-a1B2c3", "Tarvel-Launcher-1.0.2-updater-h4nd3d"])
        self.assert_program_unchanged()

    def test_attacks_leave_the_launcher_running_with_nothing_installed(self):
        other_key = make_key_pair(self.make("other-key"))
        foreign = signed(self.make("foreign"), self.package, other_key)
        outside = self.make("outside")
        elsewhere = f"https://127.0.0.1:{self.feed.port}"  # another host name for the same server
        next_release = self.package[:-1] + bytes([self.package[-1] ^ 0x5A])
        nsis = b"MZ" + os.urandom(3000)
        zipped = zip_package([(PROGRAM, "#!/bin/sh\n")])
        link = tar_package([(PROGRAM, "/bin/sh", "link")])
        planted = tar_package([(PROGRAM, self.new_build), ("lib", outside, "link")])
        climbing = tar_package([("../" + PROGRAM, self.new_build), (PROGRAM, self.new_build)])
        absolute = tar_package([(os.path.join(outside, PROGRAM), self.new_build), (PROGRAM, self.new_build)])
        twice = tar_package([(PROGRAM, self.new_build), ("./" + PROGRAM, self.new_build)])
        script = tar_package([(PROGRAM, b"#!/bin/sh\necho 1.0.2\n")])
        signing = self.make("packages")
        package_of = lambda package: [self.manifest(signature=signed(signing, package, SECRET_KEY)),
                                      self.served(package)]
        at_download = 'update task failed at download: '
        at_install = 'update task failed at install: '
        verification = at_download + 'Minisign("The signature verification failed")'
        another_key = at_download + 'Minisign("The signature was created with a different key than the one provided")'
        to_http = 'Http("error sending request for url ({}): redirect from https to http refused: '
        entry = at_install + 'Archive("the archive entry \\"'
        # (attack, routes, the report's beginning; None: the release is not taken, and nothing is said)
        cases = [
            ("a bad signature", [self.manifest(signature=altered(self.signature)), self.served(self.package)],
             verification),
            ("another key", [self.manifest(signature=foreign), self.served(self.package)], another_key),
            ("a rollback to an older version", [self.manifest("0.9.0"), self.served(self.package)], None),
            ("a rollback to the running version", [self.manifest("1.0.1"), self.served(self.package)], None),
            ("the manifest of one release and the package of another",
             [self.manifest(), self.served(next_release)], verification),
            ("an endless manifest", [{"path": "/latest.json", "endless": {"text": " " * 65536}}],
             'update task failed at check: Http("the update manifest is larger than 4 MiB")'),
            ("an endless package without Content-Length",
             [self.manifest(), {"path": PACKAGE_PATH, "endless": {"text": "M" * 65536}}],
             at_download + 'Http("the package is larger than the limit of 1024 MiB")'),
            ("a package longer than its Content-Length",
             [self.manifest(), self.served(self.package, headers=[["Content-Length", "1000"]])], verification),
            ("the feed redirects to http", [{"path": "/latest.json", "redirect": f"http://{HOST}/latest.json"}],
             "update task failed at check: " + to_http.format(f"https://{HOST}/latest.json")),
            ("the package redirects to http",
             [self.manifest(), {"path": PACKAGE_PATH, "redirect": f"http://{HOST}{PACKAGE_PATH}"}],
             at_download + to_http.format(PACKAGE_URL)),
            ("a plain http package address", [self.manifest(url=PLAIN_PACKAGE_URL), self.served(self.package)],
             task_report("download", "Http", f"error sending request for url ({PLAIN_PACKAGE_URL}): "
                                             "a package address over plain http refused")),
            ("a package signed as an older version",
             [self.manifest(signature=signed(signing, self.package, SECRET_KEY, comment="version:1.0.0")),
              self.served(self.package)],
             task_report("download", "Minisign", "the package is signed as version 1.0.0 but offered as version 1.0.2")),
            ("the feed redirects to another host offering its own package",
             [{"path": "/latest.json", "redirect": elsewhere + "/own.json"},
              self.manifest(url=elsewhere + "/own.tar.gz", signature=foreign, path="/own.json"),
              self.served(self.package, path="/own.tar.gz")], another_key),
            ("the package redirects to another host serving other bytes",
             [self.manifest(), {"path": PACKAGE_PATH, "redirect": elsewhere + "/other.tar.gz"},
              self.served(next_release, path="/other.tar.gz")], verification),
            ("a Windows installer under the Linux key", package_of(nsis),
             at_install + 'InvalidFormat("the Linux program cannot be updated with an NSIS installer")'),
            ("a ZIP under the Linux key", package_of(zipped),
             at_install + 'InvalidFormat("the Linux program cannot be updated with a ZIP archive")'),
            ("the program as a symbolic link", package_of(link), entry + PROGRAM + '\\" is a symbolic link")'),
            ("a link planted beside the program", package_of(planted), entry + 'lib\\" is a symbolic link")'),
            ('an entry with ".."', package_of(climbing),
             entry + "../" + PROGRAM + '\\" would be written outside the folder")'),
            ("an absolute entry", package_of(absolute), entry),
            ("two programs", package_of(twice), at_install + f'Archive("the archive holds more than one {PROGRAM}")'),
            ("a script in the program's place", package_of(script),
             at_install + f'Archive("the archive\'s {PROGRAM} is not a program for this machine")'),
        ]
        with XSession(1600, 900) as session:
            for attack, routes, report in cases:
                with self.subTest(attack):
                    self.feed.set_routes(routes)
                    self.clear_run()
                    before = self.files_outside_the_temporary_folder()
                    checks = len(self.feed.requests("/latest.json"))
                    launcher = Running(session, self.environment(), self.program)
                    session.wait_for_window(TITLE, process=launcher.process)
                    if report is None:
                        wait_for(lambda: len(self.feed.requests("/latest.json")) > checks)
                        time.sleep(2)  # time for a wrong download or hand-over to show itself
                    errors = launcher.wait_for_report(120 if report else 0)
                    if report is None:
                        self.assertEqual(errors, [])
                    else:
                        self.assertEqual(len(errors), 1, errors)
                        self.assertTrue(errors[0].startswith(report), errors[0])
                    self.assertIsNone(launcher.process.poll(), "the launcher ended")
                    self.assertEqual(self.wine_runs(), [])
                    self.assertEqual(self.files_outside_the_temporary_folder(), before)
                    self.assert_program_unchanged()
                    self.assertEqual(os.listdir(outside), [])
                    self.assertEqual(os.listdir(self.temp), [])
                    self.assertEqual(launcher.close(session), 0)
                    if report is not None:
                        self.assertEqual(log_lines(session)[-1], ("err", errors[0]))

    def test_a_package_dripping_a_byte_a_minute_leaves_the_window_and_connect_working(self):
        self.offer("1.0.2", drip={"pieces": len(self.package), "delayMs": 60000})
        output_path = os.path.join(self.scratch, "output")
        with open(output_path, "w", encoding="utf-8") as output, XSession(1600, 900) as session, \
                WinePrefix(rage_path=RAGE_PATH) as prefix:
            env = prefix.environment(session.env)
            env.update(self.feed.launcher_environment(), TMPDIR=self.temp, LAUNCHER_TEST_WEBDRIVER="1")
            with WebDriver(self.program, env, output=output) as driver:
                window = session.wait_for_window(TITLE)
                first_byte = f"downloaded 1 from Some({len(self.package)})"
                wait_for(lambda: first_byte in read_text(output_path))
                # The download waits for its next byte, a minute away; meanwhile everything answers.
                self.assertEqual(driver.execute_async(INVOKE, "connect", {"ip": "v1.korvan.invalid"}),
                                 {"resolved": None})
                self.assertEqual(prefix.settings()["launch2.ip"], "v1.korvan.invalid")
                wait_for(lambda: prefix.wine_runs())
                self.assertEqual(prefix.wine_runs(), [["start", "/d", RAGE_PATH, RAGE_PATH + r"\updater.exe"]])
                self.assertEqual(driver.execute_async(FETCH, f"https://{HOST}/stats.json"),
                                 {"status": 200, "body": "[]"})
                self.assertEqual(driver.execute_async(INVOKE, "plugin:window|minimize", {"label": "main"}),
                                 {"resolved": None})
                wait_for(lambda: "_NET_WM_STATE_HIDDEN" in session.property(window, "_NET_WM_STATE"))
                self.assertNotIn("download finished", read_text(output_path))
                pid = session.window_pid(window)
            # The session's end closes the window, which ends the launcher with nothing installed.
            wait_for(lambda: process_ended(pid), timeout=30)
            self.assertEqual(len(prefix.wine_runs()), 1)
        self.assertEqual(os.listdir(self.temp), [])
        self.assert_program_unchanged()

    def clear_run(self):
        for name in os.listdir(self.temp):
            shutil.rmtree(os.path.join(self.temp, name))
        record = os.path.join(self.wine, "record")
        if os.path.exists(record):
            os.remove(record)

    def files_outside_the_temporary_folder(self):
        """Every file and folder of the test's scratch space but the temporary folder and the feed's."""
        return files_outside(self.scratch, self.temp, self.feed.folder)


if __name__ == "__main__":
    unittest.main()
