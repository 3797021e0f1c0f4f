"""The page's web process dying under the real launcher window: WebKit's web process is killed
(SIGKILL, as the kernel's out-of-memory killer does). The page comes back once; when it dies again
within a minute a message says so instead, and the window can still be closed."""

import json
import os
import signal
import time
import unittest

from feed_server import FeedServer
from polling import wait_for
from process_tree import named_below
from screen_image import ScreenImage
from xsession import XSession, stop

LAUNCHER = os.environ["LAUNCHER_BINARY"]
TITLE = "^Тарвель$"
ONLINE, OFFLINE = "00a63e", "fb2c36"
# The title row of the "Тарвель" server's card in the window (CSS pixels): its dot is the row's
# leftmost mark of either colour.
TITLE_ROW = (372, 324, 210, 40)
WEB_PROCESS = "WebKitWebProces"  # the kernel cuts a process name to 15 bytes
PAGE_STOPPED = "Страница лаунчера перестала работать. Перезапустите лаунчер."


class WebProcessDeath(unittest.TestCase):
    def setUp(self):
        self.session = XSession(1600, 900).__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)
        self.feed = FeedServer().__enter__()
        self.addCleanup(self.feed.__exit__, None, None, None)
        self.set_online(False)

    def set_online(self, online):
        """The statistics feed from now on: the "Тарвель" server online, or not in it (offline)."""
        rows = [{"address": "cr.tarvel.invalid", "online": 120, "bonusMulti": None}] if online else []
        self.feed.set_routes([{"path": "/stats.json", "body": json.dumps(rows),
                               "headers": [["Content-Type", "application/json"]]},
                              {"path": "/latest.json", "status": 204}])

    def web_process(self, process, other_than=None):
        """The launcher's web process once one runs that is not `other_than`."""
        found = []

        def running():
            found[:] = [pid for pid in named_below(process.pid, WEB_PROCESS) if pid != other_than]
            return bool(found) or process.poll() is not None

        wait_for(running, timeout=30)
        self.assertIsNone(process.poll(), "the launcher ended")
        self.assertEqual(len(found), 1, found)
        return found[0]

    def wait_for_dot(self, name, origin, colour):
        """Until the server's dot on the screen has `colour`: what the page painted last."""
        x, y, width, height = TITLE_ROW
        deadline = time.time() + 30
        while True:
            path = self.session.screenshot(name)
            image = ScreenImage(path, *origin, 1280, 720)
            found = image.leftmost((ONLINE, OFFLINE), origin[0] + x, origin[1] + y, width, height)
            if found == colour or time.time() > deadline:
                self.assertEqual(found, colour, path)
                return
            time.sleep(0.5)

    def test_the_page_comes_back_once_then_a_message_says_it_stopped_and_the_window_still_closes(self):
        # Either window closes the launcher: the message (its page is gone for good), or the
        # launcher's own window, while the message is up.
        for closed in ("the message", "the window"):
            with self.subTest(closed=closed):
                self.set_online(False)
                asked = len(self.feed.requests("/stats.json"))
                process = self.session.spawn([LAUNCHER], self.feed.launcher_environment())
                try:
                    self.die_twice_and_close(process, asked, closed)
                finally:
                    stop(process)

    def die_twice_and_close(self, process, asked, closed):
        window = self.session.wait_for_window(TITLE, process=process)
        origin = self.session.geometry(window)[:2]
        # The page asks the host for the statistics feed at start, and shows it.
        asked = len(self.feed.wait_for_requests("/stats.json", asked + 1, timeout=60))
        self.wait_for_dot("e2e/web_process/first.png", origin, OFFLINE)
        # What a page loaded from now on shows; the dead page's last picture stays as it was.
        self.set_online(True)

        first = self.web_process(process)
        os.kill(first, signal.SIGKILL)
        second = self.web_process(process, other_than=first)
        # A new page asks again, long before the minute's poll would be due, and paints.
        self.feed.wait_for_requests("/stats.json", asked + 1, timeout=30)
        self.wait_for_dot("e2e/web_process/back.png", origin, ONLINE)
        self.assertEqual(self.session.find_windows(TITLE), [window], "a message after one death")

        os.kill(second, signal.SIGKILL)
        windows = self.session.wait_for_windows(TITLE, count=2, process=process)
        message = next(found for found in windows if found != window)
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", self.session.property(message, "_NET_WM_WINDOW_TYPE"))
        self.assertIn(hex(window), self.session.property(message, "WM_TRANSIENT_FOR"))
        self.session.screenshot(f"e2e/web_process/message-{closed.split()[1]}.png")
        self.assertIsNone(process.poll())

        self.session.run(["wmctrl", "-i", "-c", hex(message if closed == "the message" else window)])
        self.assertEqual(process.wait(timeout=30), 0)
        stderr = process.communicate()[1]
        self.assertEqual(stderr.count(PAGE_STOPPED), 1, stderr)
        self.assertEqual(self.session.find_windows(TITLE), [])


if __name__ == "__main__":
    unittest.main()
