"""The page's own title bar in the real launcher window, under openbox: the drag strip moves the
window, the minimise button minimises it and the close button ends the launcher. The pointer is
driven at screen coordinates with xdotool."""

import os
import time
import unittest

from xsession import XSession, stop

LAUNCHER = os.environ["LAUNCHER_BINARY"]
TITLE = "^Тарвель$"
PANEL = "141414"
# Window coordinates (CSS pixels) by the page's fixed layout: the drag strip covers 0..1150 by
# 0..80; the minimise button spans 1165..1215 and the close button 1215..1265, 15..65 down.
ON_DRAG_STRIP = (600, 40)
ON_MINIMISE = (1190, 40)
ON_CLOSE = (1240, 40)


class TitleBar(unittest.TestCase):
    def setUp(self):
        self.session = XSession(1600, 900).__enter__()
        self.addCleanup(self.session.__exit__, None, None, None)
        self.process = self.session.spawn([LAUNCHER])
        self.addCleanup(stop, self.process)
        self.window = self.session.wait_for_window(TITLE, process=self.process)
        self.origin = self.session.geometry(self.window)[:2]
        # The page is drawn (and its scripts run) once the panel shows under the title bar.
        path, colour = self.session.wait_for_pixel(
            "e2e/titlebar/started.png", self.origin[0] + 600, self.origin[1] + 40, PANEL)
        self.assertEqual(colour, PANEL, path)

    def xdotool(self, *arguments):
        self.session.run(["xdotool", *map(str, arguments)])

    def at(self, point):
        return self.origin[0] + point[0], self.origin[1] + point[1]

    def wait_until(self, condition, timeout=30):
        deadline = time.time() + timeout
        while not condition() and time.time() < deadline:
            time.sleep(0.1)
        return condition()

    def map_state(self):
        info = self.session.run(["xwininfo", "-id", str(self.window)])
        return next(line.split(":")[1].strip() for line in info.splitlines() if "Map State" in line)

    def test_a_press_and_drag_on_the_strip_moves_the_window(self):
        x, y = self.at(ON_DRAG_STRIP)
        dx, dy = 100, -50
        expected = (self.origin[0] + dx, self.origin[1] + dy)
        self.xdotool("mousemove", x, y, "mousedown", 1)
        # The page asks the host to start the move while the button is still down.
        time.sleep(0.3)
        for step in range(1, 11):
            self.xdotool("mousemove", x + dx * step // 10, y + dy * step // 10)
        # The move follows the pointer from the press on, however late it began: nudge the pointer
        # until the window has caught up, then let go.
        def caught_up():
            self.xdotool("mousemove", x + dx + 1, y + dy, "mousemove", x + dx, y + dy)
            return self.session.geometry(self.window)[:2] == expected

        moved = self.wait_until(caught_up)
        self.xdotool("mouseup", 1)
        self.assertTrue(moved, f"{self.session.geometry(self.window)} after a drag by {(dx, dy)} from {self.origin}")
        self.assertEqual(self.session.geometry(self.window)[:2], expected)
        self.session.screenshot("e2e/titlebar/dragged.png")
        self.assertIsNone(self.process.poll())

    def test_the_minimise_button_minimises_the_window(self):
        self.assertEqual(self.map_state(), "IsViewable")
        self.xdotool("mousemove", *self.at(ON_MINIMISE), "click", 1)
        self.assertTrue(self.wait_until(
            lambda: "_NET_WM_STATE_HIDDEN" in self.session.property(self.window, "_NET_WM_STATE")))
        self.assertEqual(self.map_state(), "IsUnMapped")
        self.session.screenshot("e2e/titlebar/minimised.png")
        self.assertIsNone(self.process.poll())
        # Restored, it is the same window.
        self.session.run(["wmctrl", "-i", "-a", hex(self.window)])
        self.assertTrue(self.wait_until(lambda: self.map_state() == "IsViewable"))

    def test_the_close_button_ends_the_launcher(self):
        self.xdotool("mousemove", *self.at(ON_CLOSE), "click", 1)
        self.assertEqual(self.process.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
