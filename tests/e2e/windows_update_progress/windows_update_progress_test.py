"""The update bar's events from the Windows program under Wine: while it downloads a release from
the loopback HTTPS feed, the host posts "update-progress" events to the page (the WebView2 stand-in
logs each message), and after the failure one that hides the bar. The package is signed with a key
of the test's own, so it is never installed and the window stays until the page closes it.
"""

import os
import shutil
import tempfile
import unittest

from feed_server import FeedServer
from update_packages import make_key_pair, manifest_route, signed
from webview2_standin import LauncherRun, build_files, close_window, wait_for_file
from wine_display import WineDisplay, windows_path

PROGRAM, STANDIN, _ = build_files()
PACKAGE_PATH = "/downloads/Tarvel-Launcher-1.0.2-setup.exe"
PACKAGE_URL = f"https://launcher.tarvel.invalid{PACKAGE_PATH}"


class WindowsUpdateProgress(unittest.TestCase):
    def test_a_dripping_download_reaches_the_page_as_progress_then_its_failure(self):
        scratch = tempfile.mkdtemp(prefix="tarvel-e2e-windows-update-progress-")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        package = os.urandom(1024 * 1024)
        package_file = os.path.join(scratch, "package")
        with open(package_file, "wb") as out:
            out.write(package)
        signature = signed(scratch, package, make_key_pair(scratch))
        closed = os.path.join(scratch, "close")
        with FeedServer() as feed, WineDisplay() as wine:
            feed.set_routes([manifest_route("1.0.2", PACKAGE_URL, signature),
                             {"path": PACKAGE_PATH, "bodyFile": package_file, "drip": {"pieces": 10, "delayMs": 300}}])
            environment = {"LAUNCHER_TEST_CA_FILE": windows_path(feed.ca_file),
                           "LAUNCHER_TEST_CONNECT_TO": feed.launcher_environment()["LAUNCHER_TEST_CONNECT_TO"]}
            run = LauncherRun(wine, [windows_path(PROGRAM)], os.path.join(scratch, "start"),
                              [wait_for_file(closed), close_window(1)], STANDIN, environment)
            try:
                run.wait_until(lambda: "update task failed at download" in run.stderr, "the update task's report",
                               timeout=180)
                run.wait_until(lambda: any(e["phase"] == "failed" for e in run.page_events("update-progress")),
                               "the failure's event")
            finally:
                open(closed, "w").close()
            run.finish()
        self.assertEqual(run.status, 0, run.stderr)

        events = run.page_events("update-progress")
        total = len(package)
        self.assertEqual(events[0], {"phase": "downloading", "received": 0, "total": None}, events)
        self.assertEqual(events[-1]["phase"], "failed", events)
        progress = events[1:-1]
        received = [event["received"] for event in progress]
        self.assertGreaterEqual(len(progress), 3, events)
        self.assertTrue(all(event == {"phase": "downloading", "received": event["received"], "total": total}
                            for event in progress), events)
        self.assertEqual(received, sorted(set(received)), events)
        self.assertEqual(received[-1], total)


if __name__ == "__main__":
    unittest.main()
