"""A stalled network: a hundred statistics requests from the page that the server never answers,
and the real launcher's connect, window operations and update check still complete.

The feed is a loopback HTTPS server under the launcher's own web host; the update check's answer is
held until the hundred requests hang. The registry is a real user.reg in a temporary prefix."""

import os
import shutil
import tempfile
import unittest

from feed_server import FeedServer
from page_calls import INVOKE, START_FETCHES
from polling import read_text, wait_for
from webdriver import WebDriver, WebDriverError
from wine_prefix import WinePrefix
from xsession import XSession, process_ended

LAUNCHER = os.environ["LAUNCHER_BINARY"]
TITLE = "^Тарвель$"
RAGE_PATH = r"C:\RAGEMP"
STATS = "https://launcher.tarvel.invalid/stats.json"
HANGING = 100


class StalledNetwork(unittest.TestCase):
    def test_a_hundred_hanging_requests_hold_up_nothing_else(self):
        scratch = tempfile.mkdtemp(prefix="tarvel-e2e-network-")
        self.addCleanup(shutil.rmtree, scratch, ignore_errors=True)
        release = os.path.join(scratch, "release-the-feed")
        output_path = os.path.join(scratch, "output")
        with FeedServer() as feed, XSession(1600, 900) as session, WinePrefix(rage_path=RAGE_PATH) as prefix, \
                open(output_path, "w", encoding="utf-8") as output:
            feed.set_routes([{"path": "/stats.json", "hang": True},
                             {"path": "/latest.json", "status": 503, "holdUntil": release}])
            env = prefix.environment(session.env)
            env.update(feed.launcher_environment(), TMPDIR=scratch, LAUNCHER_TEST_WEBDRIVER="1")
            with WebDriver(LAUNCHER, env, output=output) as driver:
                window = session.wait_for_window(TITLE)
                pid = session.window_pid(window)
                self.assertTrue(driver.wait_until("return document.querySelectorAll('.server').length === 4"))
                feed.wait_for_requests("/latest.json", 1, timeout=60)

                # The page's own first poll hangs too, so the server sees one more.
                self.assertEqual(driver.execute_async(START_FETCHES, STATS, HANGING), HANGING)
                feed.wait_for_requests("/stats.json", HANGING + 1, timeout=120)
                pending = "return window.__pending.filter((entry) => entry.outcome === null).length"

                # The update check, answered now, completes with its report.
                open(release, "w").close()
                wait_for(lambda: "update task failed at check: NoRelease(" in read_text(output_path))

                self.assertEqual(driver.execute_async(INVOKE, "connect", {"ip": "v2.korvan.invalid"}),
                                 {"resolved": None})
                self.assertEqual(prefix.settings()["launch2.ip"], "v2.korvan.invalid")
                wait_for(lambda: prefix.wine_runs())
                self.assertEqual(prefix.wine_runs(), [["start", "/d", RAGE_PATH, RAGE_PATH + r"\updater.exe"]])

                self.assertEqual(driver.execute_async(INVOKE, "plugin:window|minimize", {"label": "main"}),
                                 {"resolved": None})
                wait_for(lambda: "_NET_WM_STATE_HIDDEN" in session.property(window, "_NET_WM_STATE"))
                self.assertEqual(driver.execute(pending), HANGING)

                # Closing the window ends the launcher, the hundred transfers notwithstanding.
                try:
                    driver.execute("window.__TARVEL__.invoke('plugin:window|close', {label: 'main'}); return true")
                except WebDriverError:
                    pass  # the page may be gone before the script's result comes back
                wait_for(lambda: process_ended(pid), timeout=30)
            self.assertNotIn("update task failed at download", read_text(output_path))


if __name__ == "__main__":
    unittest.main()
