"""The Debian package: made from this build's program by the packaging script of `make package`,
checked by lintian, desktop-file-validate and appstreamcli, then unpacked with dpkg -x and started
under a virtual display, where it shows its page. The unpacked program is the package's: stamped as
a deb, it leaves an offered update to the package manager."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from feed_server import FeedServer
from polling import wait_for
from screen_image import ScreenImage
from update_packages import manifest_route
from xsession import XSession

LAUNCHER = os.environ["LAUNCHER_BINARY"]
STAMP_TOOL = os.environ["LAUNCHER_STAMP_TOOL"]
VERSION = os.environ["LAUNCHER_VERSION"]
MAINTAINER = os.environ["LAUNCHER_PACKAGE_MAINTAINER"]
REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILD_DEB = os.path.join(REPO, "packaging", "linux", "build-deb")
TITLE = "^Тарвель$"
PANEL = "141414"
LABEL = "00a63e"  # the connect buttons' green label
ID = "com.tarvel.launcher"

EXPECTED_FILES = {
    "./usr/bin/tarvel-launcher",
    f"./usr/share/applications/{ID}.desktop",
    f"./usr/share/metainfo/{ID}.metainfo.xml",
    f"./usr/share/icons/hicolor/32x32/apps/{ID}.png",
    f"./usr/share/icons/hicolor/128x128/apps/{ID}.png",
    f"./usr/share/icons/hicolor/256x256/apps/{ID}.png",
    f"./usr/share/icons/hicolor/scalable/apps/{ID}.svg",
    "./usr/share/man/man6/tarvel-launcher.6.gz",
    "./usr/share/doc/tarvel-launcher/copyright",
    "./usr/share/doc/tarvel-launcher/changelog.gz",
}


def run(command):
    return subprocess.run(command, capture_output=True, text=True)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tarvel-e2e-package-")
        cls.deb = os.path.join(cls.scratch, f"tarvel-launcher_{VERSION}_amd64.deb")
        made = run([BUILD_DEB, LAUNCHER, STAMP_TOOL, VERSION, MAINTAINER, cls.deb])
        if made.returncode != 0:
            raise RuntimeError(f"build-deb failed: {made.stderr}")
        cls.root = os.path.join(cls.scratch, "root")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_the_package_holds_the_program_its_entry_icons_and_metainfo_with_computed_dependencies(self):
        listing = run(["dpkg-deb", "--contents", self.deb]).stdout.splitlines()
        files = {line.split()[-1] for line in listing if line.startswith("-")}
        self.assertEqual(files, EXPECTED_FILES)
        fields = {name: run(["dpkg-deb", "--field", self.deb, name]).stdout.strip()
                  for name in ("Package", "Version", "Architecture", "Maintainer", "Depends")}
        self.assertEqual(fields["Package"], "tarvel-launcher")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertEqual(fields["Maintainer"], MAINTAINER)
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libcurl4", "libsodium23", "libarchive13"):
            self.assertIn(library + " (", fields["Depends"] + " (")
        for size in (32, 128, 256):
            identify = run(["identify", "-format", "%wx%h",
                            os.path.join(self.root, f"usr/share/icons/hicolor/{size}x{size}/apps/{ID}.png")])
            self.assertEqual(identify.stdout, f"{size}x{size}")

    def test_lintian_finds_no_errors(self):
        result = run(["lintian", "--tag-display-limit", "0", self.deb])
        print("lintian:", result.stdout or "(nothing)", result.stderr, sep="\n")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertEqual([line for line in result.stdout.splitlines() if line.startswith("E:")], [])

    def test_the_desktop_entry_validates_without_errors_or_warnings(self):
        result = run(["desktop-file-validate", os.path.join(self.root, f"usr/share/applications/{ID}.desktop")])
        print("desktop-file-validate:", result.stdout or "(nothing)", result.stderr, sep="\n")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))

    def test_the_metainfo_validates_without_errors_or_warnings(self):
        result = run(["appstreamcli", "validate", "--no-net", "--pedantic",
                      os.path.join(self.root, f"usr/share/metainfo/{ID}.metainfo.xml")])
        print("appstreamcli:", result.stdout, result.stderr, sep="\n")
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertIn("Validation was successful", result.stdout)
        self.assertEqual([line for line in result.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")], [])

    def test_the_unpacked_program_shows_its_page_and_leaves_updates_to_the_package_manager(self):
        program = os.path.join(self.root, "usr", "bin", "tarvel-launcher")
        with FeedServer() as feed, XSession(1600, 900) as session:
            feed.set_routes([manifest_route("9.9.9", "https://launcher.tarvel.invalid/update.tar.gz", "c2ln"),
                             {"path": "/stats.json", "body": "[]"}])
            process = session.spawn([program], feed.launcher_environment())
            window = session.wait_for_window(TITLE, process=process)
            x, y, width, height = session.geometry(window)
            path, colour = session.wait_for_pixel("e2e/package/unpacked.png", x + 600, y + 40, PANEL)
            self.assertEqual(colour, PANEL, path)

            def label_pixels():
                data = ScreenImage(session.screenshot("e2e/package/unpacked.png"), x, y, width, height).data
                return sum(1 for i in range(0, len(data), 3) if data[i:i + 3].hex() == LABEL)

            wait_for(lambda: label_pixels() >= 300, timeout=60)
            wait_for(lambda: feed.requests("/latest.json"), timeout=30)
            time.sleep(1)
            self.assertIsNone(process.poll())
            session.run(["wmctrl", "-c", "Тарвель"])
            stdout, stderr = process.communicate(timeout=30)
            self.assertEqual(feed.requests("/update.tar.gz"), [])
        self.assertEqual(process.returncode, 0, stderr)
        self.assertIn(f"Tarvel-Launcher 9.9.9 is available; the system's package manager installs it "
                      f"({program} is not updated by the launcher)", stderr.splitlines())
        self.assertNotIn("update task", stderr)


if __name__ == "__main__":
    unittest.main()
