"""The Windows program updating itself under Wine from the loopback HTTPS feed.

The program opens its window first (the WebView2 stand-in in place of the runtime, on a virtual
display, in a Wine prefix of the module's own) and updates beside it: a hand-over to an installer
ends the program; after a refusal the window stays, and the page closes it once the test has seen
the report. The program keeps its release feed address (https://launcher.tarvel.invalid/latest.json):
the test hooks trust a test CA (Schannel checks the server against that file) and send the host to
the local server. Packages are signed with the build's own test key. The installers and msiexec are
copies of the recording stand-in, a real Windows program that writes down how it was started. The
temporary folder has a Cyrillic name, as it has for a player whose user name is Cyrillic. Attacks
end with the same reports as on Linux, nothing started and nothing written outside the temporary
folder.
"""

import glob
import io
import os
import re
import shutil
import struct
import tempfile
import time
import unittest
import zipfile

from connect_proxy import ConnectProxy
from feed_server import FeedServer
from update_packages import altered, files_outside, make_key_pair, manifest_route, served, signed, task_report, \
    zip_package
from webview2_standin import LauncherRun, build_files, close_window, module_wine_display, wait_for_file
from wine_display import windows_path

PROGRAM, STANDIN, RECORDING_PROGRAM = build_files()
WITH_ENVIRONMENT = os.environ["LAUNCHER_WITH_ENVIRONMENT"]
SECRET_KEY = os.environ["LAUNCHER_TEST_UPDATE_SECRET_KEY"]
HOST = "launcher.tarvel.invalid"
PACKAGE_PATH = "/downloads/Tarvel-Launcher-1.0.2-setup.exe"
PACKAGE_URL = f"https://{HOST}{PACKAGE_PATH}"
CONNECTIONS_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\Connections"

wine = None


def setUpModule():
    global wine
    wine = module_wine_display()


def recording(path, timeout=30):
    """What the recording stand-in at `path` wrote about its start, once it has (it runs detached)."""
    record = path + ".record"
    deadline = time.time() + timeout
    while not os.path.exists(record):
        if time.time() > deadline:
            return None
        time.sleep(0.2)
    with open(record, encoding="utf-8") as lines:
        entries = lines.read().splitlines()
    found = {"args": []}
    for entry in entries:
        key, _, value = entry.partition("=")
        if key == "arg":
            found["args"].append(value)
        elif key != "end":
            found[key] = value
    return found


LOGGED = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (out|err): (.*)")


def log_lines():
    """The program's log in the prefix user's local application-data folder, as (stream, line) pairs,
    each line checked for its time stamp: the program has no console, so this is what a player sends."""
    found = glob.glob(os.path.join(glob.escape(wine.root), "prefix", "drive_c", "users", "*", "AppData", "Local",
                                   "com.tarvel.launcher", "launcher.log"))
    assert len(found) == 1, found
    with open(found[0], encoding="utf-8") as log:
        lines = log.read().splitlines()
    matches = [LOGGED.fullmatch(line) for line in lines]
    assert all(matches), [line for line, match in zip(lines, matches) if not match]
    return [(match[1], match[2]) for match in matches]


def set_internet_proxy(server, bypass=""):
    """Sets the fixed proxy of the prefix's Internet settings (the blob Windows keeps them in:
    version, counter, flags, then the server list, the exceptions and the automatic configuration
    address, each after its length); None removes the setting."""
    if server is None:
        wine.reg("delete", CONNECTIONS_KEY, "/v", "DefaultConnectionSettings", "/f")
    else:
        fields = [server.encode("ascii"), bypass.encode("ascii"), b""]
        blob = struct.pack("<III", 0x46, 1, 0x3)  # direct connections and a proxy
        blob += b"".join(struct.pack("<I", len(field)) + field for field in fields) + bytes(32)
        wine.reg("add", CONNECTIONS_KEY, "/v", "DefaultConnectionSettings", "/t", "REG_BINARY", "/d", blob.hex(),
                 "/f")


class WindowsSelfUpdate(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tarvel-e2e-windows-update-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        # The starts' scripts, logs and output, apart from what the update may write.
        self.starts = tempfile.mkdtemp(prefix="tarvel-e2e-windows-update-starts-")
        self.addCleanup(shutil.rmtree, self.starts, ignore_errors=True)
        self.feed = FeedServer().__enter__()
        self.addCleanup(self.feed.__exit__, None, None, None)
        with open(RECORDING_PROGRAM, "rb") as program:
            self.installer = program.read()  # a real Windows program makes an NSIS-shaped package
        self.temp = self.make("Пользователь Тест/Temp")
        self.system_root = self.make("Windows")
        os.makedirs(os.path.join(self.system_root, "System32"))
        self.msiexec = os.path.join(self.system_root, "System32", "msiexec.exe")
        shutil.copyfile(RECORDING_PROGRAM, self.msiexec)
        self.signing = self.make("signing")
        # The CA file too lies in the user's Cyrillic folder: libcurl must open it by its wide name.
        self.ca_file = os.path.join(self.scratch, "Пользователь Тест", "тестовый CA.pem")
        shutil.copyfile(self.feed.ca_file, self.ca_file)

    def make(self, name):
        path = os.path.join(self.scratch, name)
        os.makedirs(path)
        return path

    def served(self, package, path=PACKAGE_PATH, **route):
        return served(self.scratch, package, path, **route)

    def manifest(self, version="1.0.2", url=PACKAGE_URL, signature=None):
        """The feed's manifest of `version`; the signature is the build's own over the installer unless given."""
        return manifest_route(version, url, signature or signed(self.signing, self.installer, SECRET_KEY))

    def offer(self, package, signature=None, **route):
        """The release 1.0.2 in the feed: `package`, signed with the build's key unless `signature`."""
        signature = signature or signed(self.signing, package, SECRET_KEY)
        self.feed.set_routes([manifest_route("1.0.2", PACKAGE_URL, signature),
                              self.served(package, drip={"pieces": 4, "delayMs": 50}, **route)])

    def start_program(self, *arguments, connect_to=True):
        """Starts the program with its window; the page closes it once `close_from_the_page()` is called."""
        environment = {"LC_ALL": "C.UTF-8", "LAUNCHER_TEST_CA_FILE": windows_path(self.ca_file),
                       "LAUNCHER_TEST_SYSTEMROOT": windows_path(self.system_root)}
        if connect_to:
            environment["LAUNCHER_TEST_CONNECT_TO"] = self.feed.launcher_environment()["LAUNCHER_TEST_CONNECT_TO"]
        # Wine sets TEMP and TMP from the prefix's registry; a Windows parent passes them on as given.
        command = [windows_path(WITH_ENVIRONMENT), "TEMP=" + windows_path(self.temp),
                   "TMP=" + windows_path(self.temp), "--", windows_path(PROGRAM), *arguments]
        folder = tempfile.mkdtemp(dir=self.starts)
        self.closed = os.path.join(folder, "close")
        return LauncherRun(wine, command, folder, [wait_for_file(self.closed), close_window(1)], STANDIN,
                           environment)

    def close_from_the_page(self):
        open(self.closed, "w").close()

    def run_until_handed_over(self, *arguments):
        """Runs the program until the update ends it; it must not have been closed."""
        run = self.start_program(*arguments).finish(timeout=180)
        self.assertEqual(run.replies(), {}, "the window was closed")
        return run

    def run_until_checked(self):
        """Runs the program until the feed has been asked and a wrong download or hand-over has had
        time to show itself, then closes the window."""
        checks = len(self.feed.requests("/latest.json"))
        run = self.start_program()
        try:
            run.wait_until(lambda: len(self.feed.requests("/latest.json")) > checks, "update check", timeout=180)
            time.sleep(2)
        finally:
            self.close_from_the_page()
        return run.finish()

    def run_until_report(self, report_start, **options):
        """Runs the program until the update task reports its failure, then closes the window."""
        run = self.start_program(**options)
        try:
            run.wait_until(lambda: report_start in run.stderr, "report of the update task", timeout=180)
        finally:
            self.close_from_the_page()
        return run.finish()

    def updater_folder(self):
        folders = os.listdir(self.temp)
        self.assertEqual(len(folders), 1, folders)
        self.assertRegex(folders[0], r"^Tarvel-Launcher-1\.0\.2-updater-[A-Za-z0-9]{6}$")
        return os.path.join(self.temp, folders[0])

    def assert_progress(self, stdout, total):
        lines = stdout.splitlines()
        self.assertEqual(lines[-1], "download finished", stdout)
        counts = [int(re.fullmatch(rf"downloaded (\d+) from Some\({total}\)", line).group(1))
                  for line in lines[:-1]]
        self.assertEqual(counts, sorted(counts))
        self.assertEqual(counts[-1], total)

    def test_a_signed_installer_is_downloaded_verified_and_handed_over(self):
        for kind, legacy in (("prehashed ED", False), ("legacy Ed", True)):
            with self.subTest(kind):
                self.clear_temp()
                self.offer(self.installer, signed(self.signing, self.installer, SECRET_KEY, legacy=legacy))
                run = self.run_until_handed_over("-a", "-b")
                self.assertEqual(run.status, 0, run.stderr)
                self.assert_progress(run.stdout, len(self.installer))
                installer = os.path.join(self.updater_folder(), "Tarvel-Launcher-1.0.2-installer.exe")
                with open(installer, "rb") as written:
                    self.assertEqual(written.read(), self.installer)
                started = recording(installer)
                self.assertIsNotNone(started, "the installer was not started")
                self.assertEqual(started["tail"], "/P /R /UPDATE /ARGS -a -b")

    def test_a_zip_wrapped_installer_is_extracted_and_handed_over(self):
        archive = io.BytesIO()
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as package:
            package.writestr("readme.txt", "Тарвель")
            package.writestr("Tarvel-Launcher-setup.exe", self.installer)
        self.offer(archive.getvalue())
        run = self.run_until_handed_over()
        self.assertEqual(run.status, 0, run.stderr)
        folder = self.updater_folder()
        started = recording(os.path.join(folder, "Tarvel-Launcher-setup.exe"))
        self.assertEqual(sorted(os.listdir(folder)),
                         ["Tarvel-Launcher-setup.exe", "Tarvel-Launcher-setup.exe.record", "readme.txt"])
        self.assertIsNotNone(started, "the extracted installer was not started")
        self.assertEqual(started["tail"], "/P /R /UPDATE /ARGS")

    def test_an_msi_package_is_handed_to_msiexec(self):
        package = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1]) + os.urandom(4096)
        self.offer(package)
        run = self.run_until_handed_over("сервер")
        self.assertEqual(run.status, 0, run.stderr)
        installer = os.path.join(self.updater_folder(), "Tarvel-Launcher-1.0.2-installer.msi")
        started = recording(self.msiexec)
        self.assertIsNotNone(started, "msiexec was not started")
        self.assertEqual(started["args"][:2], ["/i", windows_path(installer)])
        self.assertIn('LAUNCHAPPARGS="сервер"', started["tail"])

    def test_refused_updates_install_nothing_and_say_why_as_on_linux(self):
        foreign = signed(self.make("foreign"), self.installer, make_key_pair(self.make("other-key")))
        own = signed(self.signing, self.installer, SECRET_KEY)
        changed = self.installer[:-1] + bytes([self.installer[-1] ^ 0x5A])
        outside = self.make("outside")
        planted = windows_path(os.path.join(outside, "planted.exe"))

        def escape(name):
            # The Windows archive reader takes a backslash in an entry's name for a folder separator.
            name = name.replace("\\", "/")
            return f'the archive entry "{name}" would be written outside the folder'

        verification = task_report("download", "Minisign", "The signature verification failed")
        offered = lambda package, **manifest: [self.manifest(**manifest), self.served(package)]

        def zipped(entry):
            """A signed ZIP whose installer comes after `entry`: refused at the installation."""
            package = zip_package([(entry, self.installer), ("setup.exe", self.installer)])
            return offered(package, signature=signed(self.signing, package, SECRET_KEY))

        # (attack, routes, the report or its beginning; None: the release is not taken, and nothing is said)
        cases = [
            ("another key", offered(self.installer, signature=foreign),
             task_report("download", "Minisign", "The signature was created with a different key than the one provided")),
            ("a changed byte", offered(changed), verification),
            ("an altered signature", offered(self.installer, signature=altered(own)), verification),
            ("a rollback to an older version", offered(self.installer, version="0.9.0"), None),
            ("a rollback to the running version", offered(self.installer, version="1.0.1"), None),
            ("a package signed as an older version",
             offered(self.installer, signature=signed(self.signing, self.installer, SECRET_KEY,
                                                      comment="version:1.0.0")),
             task_report("download", "Minisign", "the package is signed as version 1.0.0 but offered as version 1.0.2")),
            ("an endless manifest", [{"path": "/latest.json", "endless": {"text": " " * 65536}}],
             task_report("check", "Http", "the update manifest is larger than 4 MiB")),
            ("an endless package without Content-Length",
             [self.manifest(), {"path": PACKAGE_PATH, "endless": {"text": "M" * (1 << 20)}}],
             task_report("download", "Http", "the package is larger than the limit of 1024 MiB")),
            ("a body longer than its Content-Length",
             [self.manifest(), self.served(self.installer, headers=[["Content-Length", "1000"]])], verification),
            ("a redirect from https to http",
             [self.manifest(), {"path": PACKAGE_PATH, "redirect": f"http://{HOST}{PACKAGE_PATH}"}],
             task_report("download", "Http", f"error sending request for url ({PACKAGE_URL}): "
                                             "redirect from https to http refused: ", whole=False)),
            ("a plain http package address", offered(self.installer, url=f"http://{HOST}{PACKAGE_PATH}"),
             task_report("download", "Http", f"error sending request for url (http://{HOST}{PACKAGE_PATH}): "
                                             "a package address over plain http refused")),
            ('a ZIP entry with ".."', zipped("../../planted.exe"),
             task_report("install", "Archive", escape("../../planted.exe"))),
            ('a ZIP entry with "..\\"', zipped("..\\..\\planted.exe"),
             task_report("install", "Archive", escape("..\\..\\planted.exe"))),
            ("a ZIP entry with a drive letter", zipped(planted),
             task_report("install", "Archive", escape(planted))),
            ("a ZIP entry with an absolute path", zipped(planted[2:].replace("\\", "/")),
             task_report("install", "Archive", escape(planted[2:].replace("\\", "/")))),
            ("a ZIP entry with an absolute path in backslashes", zipped(planted[2:]),
             task_report("install", "Archive", escape(planted[2:]))),
        ]
        for attack, routes, report in cases:
            with self.subTest(attack):
                self.clear_temp()
                before = self.files_outside_the_temporary_folder()
                downloads = len(self.feed.requests(PACKAGE_PATH))
                self.feed.set_routes(routes)
                if report is None:
                    run = self.run_until_checked()
                    self.assertEqual((run.stdout, run.stderr), ("", ""))
                    self.assertEqual(len(self.feed.requests(PACKAGE_PATH)), downloads)
                else:
                    run = self.run_until_report("update task")
                    reports = [line for line in run.stderr.splitlines() if line.startswith("update task")]
                    self.assertEqual(len(reports), 1, run.stderr)
                    self.assertTrue(reports[0].startswith(report), reports[0])
                    self.assertEqual(log_lines()[-1], ("err", reports[0]))
                # The window stayed, and the page closed it.
                self.assertEqual((run.status, run.replies()), (0, {1: {"ok": True, "value": None}}))
                # Nothing started (msiexec's record would be outside) and nothing written elsewhere.
                self.assertEqual(self.files_outside_the_temporary_folder(), before)
                self.assertEqual(os.listdir(outside), [])
                for folder in os.listdir(self.temp):
                    self.assertRegex(folder, r"^Tarvel-Launcher-1\.0\.2-updater-[A-Za-z0-9]{6}$")
                    self.assertFalse([name for name in os.listdir(os.path.join(self.temp, folder))
                                      if name.endswith(".record") or name.endswith(".exe")])

    def test_the_feed_is_reached_through_the_users_proxy(self):
        # The package is not there: its 404 is the sign that the check went through and the task ended.
        signature = signed(self.signing, self.installer, SECRET_KEY)
        self.feed.set_routes([manifest_route("1.0.2", PACKAGE_URL, signature)])
        destination = {f"{HOST}:443": ("127.0.0.1", self.feed.port)}
        with ConnectProxy(destination) as proxy:
            set_internet_proxy(f"127.0.0.1:{proxy.port}", "<local>")
            try:
                # No connect-to mapping: the reserved host name is reachable through the proxy only.
                run = self.run_until_report("update task", connect_to=False)
            finally:
                set_internet_proxy(None)
        self.assertEqual(run.status, 0, run.stderr)
        self.assertEqual(run.stderr.splitlines(), ['update task failed at download: '
                                                   'DownloadStatus("Download request failed with status: 404 Not Found")'])
        self.assertEqual(set(proxy.tunnels), {f"{HOST}:443"})
        self.assertEqual((len(self.feed.requests("/latest.json")), len(self.feed.requests(PACKAGE_PATH))), (1, 1))

    def clear_temp(self):
        for name in os.listdir(self.temp):
            shutil.rmtree(os.path.join(self.temp, name))

    def files_outside_the_temporary_folder(self):
        """Every file and folder of the test's scratch space but the temporary folder and the feed's."""
        return files_outside(self.scratch, self.temp, self.feed.folder)


if __name__ == "__main__":
    unittest.main()
