"""The update bar of the real test-build launcher while it downloads a newer release from a
loopback HTTPS feed (the feed's release address kept, as in e2e/update). The packages here can never
be installed: they are signed with a key of the test's own, or cut short, so each download ends in
a failure and the window stays to show what follows it.
"""

import os
import re
import shutil
import tempfile
import time
import unittest

from feed_server import FeedServer
from polling import wait_for
from screen_image import ScreenImage
from update_packages import make_key_pair, manifest_route, signed
from webdriver import WebDriver
from xsession import XSession

LAUNCHER = os.environ["LAUNCHER_BINARY"]
TITLE = "^Тарвель$"
PACKAGE_PATH = "/downloads/tarvel-launcher-1.0.2-linux-x86_64.tar.gz"
PACKAGE_URL = f"https://launcher.tarvel.invalid{PACKAGE_PATH}"
BAR_GREEN = "00a63e"  # the bar's fill; nothing else in the title bar has this colour
# The bar's text and percentage, or null while there is no bar.
BAR = """const bar = document.querySelector('.update-progress');
return bar && [bar.querySelector('.update-progress__label').textContent,
               bar.querySelector('.update-progress__percent')?.textContent ?? null];"""
NO_BAR = "return document.querySelector('.update-progress') === null"
DOWNLOADING = "Обновление лаунчера…"


class UpdateProgress(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="tarvel-e2e-update-progress-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)
        self.feed = FeedServer().__enter__()
        self.addCleanup(self.feed.__exit__, None, None, None)
        self.package = os.urandom(2 * 1024 * 1024)
        self.package_file = os.path.join(self.scratch, "package")
        with open(self.package_file, "wb") as out:
            out.write(self.package)
        keys = os.path.join(self.scratch, "keys")
        os.makedirs(keys)
        self.signature = signed(keys, self.package, make_key_pair(keys))

    def offer(self, package_route):
        self.feed.set_routes([manifest_route("1.0.2", PACKAGE_URL, self.signature),
                              dict(package_route, path=PACKAGE_PATH, bodyFile=self.package_file),
                              {"path": "/stats.json", "body": "[]"}])

    def run_launcher(self, session, output):
        env = dict(session.env)
        env.update(self.feed.launcher_environment(), LAUNCHER_TEST_WEBDRIVER="1")
        return WebDriver(LAUNCHER, env, output=output)

    @staticmethod
    def title_band(session, window, path):
        """The picture of the window's title bar (the top 80 pixels)."""
        x, y, width, _ = session.geometry(window)
        return ScreenImage(path, x, y, width, 80)

    def green_in_title_bar(self, session, window, name):
        path = session.screenshot(name)
        band = self.title_band(session, window, path)
        return band.count(BAR_GREEN, band.x, band.y, band.width, band.height)

    def watch_bar(self, driver, until):
        """The bar's distinct states, in order, sampled until `until(states)` holds."""
        states = []
        deadline = time.time() + 120
        while not until(states) and time.time() < deadline:
            state = driver.execute(BAR)
            if not states or states[-1] != state:
                states.append(state)
            time.sleep(0.1)
        return states

    @staticmethod
    def percents(states):
        """The percentages the downloading bar showed, in order."""
        return [int(re.fullmatch(r"(\d+) %", state[1]).group(1)) for state in states if state and state[1] is not None]

    def failure_report(self, output_path):
        with open(output_path, encoding="utf-8", errors="replace") as output:
            return [line for line in output.read().splitlines() if line.startswith("update task failed")]

    def test_a_dripping_download_shows_a_growing_percentage_and_its_failure_hides_the_bar(self):
        # 40 pieces a quarter of a second apart; the last one waits until the test has seen the bar
        # grow, however slowly the machine starts the window.
        release = os.path.join(self.scratch, "release-last-piece")
        self.offer({"drip": {"pieces": 40, "delayMs": 250, "holdLastUntil": release}})
        output_path = os.path.join(self.scratch, "output")
        with open(output_path, "w", encoding="utf-8") as output, XSession(1600, 900) as session, \
                self.run_launcher(session, output) as driver:
            window = session.wait_for_window(TITLE)
            self.assertTrue(driver.wait_until("return document.querySelectorAll('.server').length === 4"))
            self.assertTrue(driver.wait_until("const b = (() => {" + BAR + "})(); return b && b[1] !== null"))
            # The percentage is in the document before the next frame paints it, and its first
            # value may be 0 %: the fill shows within a few pieces.
            wait_for(lambda: self.green_in_title_bar(session, window, "e2e-update-progress/downloading.png") > 0)

            states = self.watch_bar(driver, lambda states: len(set(self.percents(states))) >= 3)
            open(release, "w").close()
            states += self.watch_bar(driver, lambda _: self.failure_report(output_path))
            self.assertTrue(all(state is None or state[0] == DOWNLOADING for state in states), states)
            percents = self.percents(states)
            self.assertGreaterEqual(len(set(percents)), 3, states)
            self.assertEqual(percents, sorted(percents), states)

            # The signature is not the build's: the download fails after its last byte, quietly.
            self.assertTrue(self.failure_report(output_path)[0].startswith(
                "update task failed at download: Minisign("), self.failure_report(output_path))
            self.assertTrue(driver.wait_until(NO_BAR))
            wait_for(lambda: self.green_in_title_bar(session, window, "e2e-update-progress/failed.png") == 0)
            self.assertEqual(driver.execute("return document.querySelectorAll('.server').length"), 4)

    def test_a_download_cut_short_hides_the_bar(self):
        # The response announces twice the bytes it sends, then the server closes the connection.
        release = os.path.join(self.scratch, "release-last-piece")
        self.offer({"drip": {"pieces": 20, "delayMs": 250, "holdLastUntil": release}, "noContentLength": True,
                    "headers": [["Content-Length", str(2 * len(self.package))]]})
        output_path = os.path.join(self.scratch, "output")
        with open(output_path, "w", encoding="utf-8") as output, XSession(1600, 900) as session, \
                self.run_launcher(session, output) as driver:
            session.wait_for_window(TITLE)
            states = self.watch_bar(driver, lambda states: self.percents(states))
            open(release, "w").close()
            states += self.watch_bar(driver, lambda _: self.failure_report(output_path))
            self.assertTrue(self.failure_report(output_path)[0].startswith("update task failed at download: "))
            percents = self.percents(states)
            self.assertTrue(percents and 0 < percents[-1] <= 50, states)
            self.assertTrue(driver.wait_until(NO_BAR))


if __name__ == "__main__":
    unittest.main()
