"""The server list in the real launcher window: dots and badges from the statistics feed, served by
a loopback HTTPS server under the launcher's own feed URL, and the connect buttons clicked at
screen coordinates. The registry is a real user.reg in a temporary prefix; a recording stand-in
`wine` shows whether the client's updater was started."""

import json
import os
import time
import unittest

from feed_server import FeedServer
from screen_image import ScreenImage
from server_cards import CARDS, OFFLINE, ONLINE, card_state
from wine_prefix import WinePrefix, hive_text
from xsession import XSession, stop

LAUNCHER = os.environ["LAUNCHER_BINARY"]
TITLE = "^Тарвель$"
RAGE_PATH = r"C:\RAGEMP"

BANNER = (478, 632, 324, 58)  # the error banner's box in the window
ERROR_ICON, ERROR_TEXT = "93000a", "d4d2d1"


class ServerList(unittest.TestCase):
    def setUp(self):
        self.session = XSession(1600, 900).__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)
        self.server = FeedServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)

    def start(self, prefix):
        env = prefix.environment(self.session.env)
        env.update(self.server.launcher_environment())
        process = self.session.spawn([LAUNCHER], env)
        self.addCleanup(stop, process)
        window = self.session.wait_for_window(TITLE, process=process)
        self.origin = self.session.geometry(window)[:2]
        return process

    def screen(self, name):
        path = self.session.screenshot(name)
        return path, ScreenImage(path, *self.origin, 1280, 720)

    def states(self, image):
        return {address: card_state(image, self.origin[0] + left, self.origin[1] + top)
                for address, (left, top) in CARDS.items()}

    def wait_for_states(self, name, expected, timeout):
        deadline = time.time() + timeout
        while True:
            path, image = self.screen(name)
            found = self.states(image)
            if found == expected or time.time() > deadline:
                self.assertEqual(found, expected, path)
                return
            time.sleep(0.5)

    def feed(self, rows):
        self.server.set_routes([{"path": "/stats.json", "body": json.dumps(rows),
                                 "headers": [["Content-Type", "application/json"]]}])

    def click(self, x, y):
        self.session.run(["xdotool", "mousemove", str(self.origin[0] + x), str(self.origin[1] + y), "click", "1"])

    def test_dots_and_badges_follow_the_feed(self):
        self.feed([
            {"address": "cr.tarvel.invalid", "online": True, "bonusMulti": 2},
            {"address": "v1.korvan.invalid", "online": 0, "bonusMulti": "3"},
            {"address": "v2.korvan.invalid", "online": None, "bonusMulti": 1.5},
        ])
        with WinePrefix(rage_path=RAGE_PATH) as prefix:
            process = self.start(prefix)
            self.wait_for_states("e2e/servers/feed-first.png", {
                "cr.tarvel.invalid": (ONLINE, "cr"),
                "v1.korvan.invalid": (ONLINE, None),
                "v2.korvan.invalid": (OFFLINE, "v"),
                "v3.korvan.invalid": (OFFLINE, None),
            }, timeout=60)
            polls = len(self.server.requests("/stats.json"))

            # The page asks again every minute; every server changes with the next feed.
            self.feed([
                {"address": "CR.TARVEL.INVALID", "online": True, "bonusMulti": 9},
                {"address": "v1.korvan.invalid", "online": False, "bonusMulti": 0},
                {"address": "v2.korvan.invalid", "online": True, "bonusMulti": "2"},
                {"address": "v2.korvan.invalid", "online": None, "bonusMulti": 5},
                {"address": "v3.korvan.invalid", "online": "yes", "bonusMulti": 3, "map": "cr"},
                {"address": "elsewhere.invalid", "online": True, "bonusMulti": 1},
            ])
            self.server.wait_for_requests("/stats.json", polls + 1, timeout=90)
            self.wait_for_states("e2e/servers/feed-second.png", {
                "cr.tarvel.invalid": (OFFLINE, None),
                "v1.korvan.invalid": (ONLINE, "v"),
                "v2.korvan.invalid": (ONLINE, None),
                "v3.korvan.invalid": (ONLINE, "v"),
            }, timeout=30)
            # The feed went to the web host's own name, with the page's origin.
            headers = dict(self.server.requests("/stats.json")[0]["headers"])
            self.assertEqual((headers["Host"], headers["Origin"]), ("launcher.tarvel.invalid", "tarvel://localhost"))
            self.assertIsNone(process.poll())

    def test_a_failed_connect_shows_the_banner_and_a_retry_hands_the_server_over(self):
        self.feed([])
        second_v = CARDS["v2.korvan.invalid"]
        button = (second_v[0] + 113, second_v[1] + 68)
        x, y, width, height = BANNER
        with WinePrefix(rage_path=None) as prefix:
            process = self.start(prefix)
            self.wait_for_states("e2e/servers/before-click.png", dict.fromkeys(CARDS, (OFFLINE, None)), timeout=60)
            _, image = self.screen("e2e/servers/before-click.png")
            left, top = self.origin[0] + x, self.origin[1] + y
            self.assertEqual(image.count(ERROR_ICON, left, top, width, height), 0)

            self.click(*button)
            deadline = time.time() + 30
            while True:
                path, image = self.screen("e2e/servers/banner.png")
                icon = image.count(ERROR_ICON, left, top, width, height)
                text = image.count(ERROR_TEXT, left, top, width, height)
                if (icon > 50 and text > 20) or time.time() > deadline:
                    break
                time.sleep(0.3)
            self.assertGreater(icon, 50, path)
            self.assertGreater(text, 20, path)
            # The window stays, and nothing was written or started.
            self.assertIsNone(process.poll())
            self.assertTrue(self.session.find_windows(TITLE))
            self.assertEqual(prefix.settings(), {"other": "dword:00000007"})
            self.assertEqual(prefix.wine_runs(), [])

            prefix.write_hive(hive_text(rage_path=RAGE_PATH))
            self.click(*button)
            self.assertEqual(process.wait(timeout=30), 0, process.stderr.read())
            self.assertEqual(prefix.settings(), {
                "launch2.ip": "v2.korvan.invalid", "launch2.port": "22005", "launch2.params": "Tarvel Launcher",
                "other": "dword:00000007", "rage_path": RAGE_PATH})
            # The updater is started detached; its record may come a moment after the launcher ends.
            deadline = time.time() + 30
            while not prefix.wine_runs() and time.time() < deadline:
                time.sleep(0.1)
            self.assertEqual(prefix.wine_runs(), [["start", "/d", RAGE_PATH, RAGE_PATH + r"\updater.exe"]])


if __name__ == "__main__":
    unittest.main()
