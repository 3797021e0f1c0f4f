"""The real launcher window under a virtual display with a window manager and a compositor."""

import json
import os
import re
import unittest

from feed_server import FeedServer
from xsession import XSession

LAUNCHER = os.environ["LAUNCHER_BINARY"]
TITLE = "^Тарвель$"
PANEL = "141414"


def motif_decorations(session, window):
    # _MOTIF_WM_HINTS = flags, functions, decorations, ...
    values = re.findall(r"0x[0-9a-f]+|\d+", session.property(window, "_MOTIF_WM_HINTS").split("=")[1])
    return int(values[0], 0), int(values[1], 0), int(values[2], 0)


class MainWindow(unittest.TestCase):
    def close_and_expect_success(self, session, process):
        session.run(["wmctrl", "-c", "Тарвель"])
        self.assertEqual(process.wait(timeout=30), 0, process.stderr.read())

    def test_window_is_a_centred_undecorated_fixed_size_transparent_panel(self):
        with XSession(1600, 900) as session:
            process = session.spawn([LAUNCHER])
            window = session.wait_for_window(TITLE, process=process)
            x, y, width, height = session.geometry(window)
            self.assertEqual((width, height), (1280, 720))
            self.assertEqual((x, y), ((1600 - 1280) // 2, (900 - 720) // 2))

            flags, functions, decorations = motif_decorations(session, window)
            self.assertTrue(flags & 2, "decorations are set through the Motif hints")
            self.assertEqual(decorations, 0, "no system frame")
            self.assertFalse(functions & 0x10, "no maximise function")
            hints = session.property(window, "WM_NORMAL_HINTS")
            self.assertIn("program specified minimum size: 1280 by 720", hints)
            self.assertIn("program specified maximum size: 1280 by 720", hints)
            self.assertNotIn("_NET_WM_STATE_SKIP_TASKBAR", session.property(window, "_NET_WM_STATE"))

            path, colour = session.wait_for_pixel("e2e/window/main-window.png", x + 600, y + 40, PANEL)
            self.assertEqual(colour, PANEL, path)
            # The rounded corner is transparent: the desktop shows through, not black.
            desktop = session.pixel(path, x - 20, y - 20)
            self.assertEqual(session.pixel(path, x + 1, y + 1), desktop)
            self.assertNotEqual(desktop, "000000")

            self.close_and_expect_success(session, process)

    def test_a_normal_start_writes_nothing_on_standard_error(self):
        # Both feeds answer as in everyday use: the statistics, and no update.
        with XSession(1600, 900) as session, FeedServer() as feed:
            feed.set_routes([{"path": "/stats.json", "headers": [["Content-Type", "application/json"]],
                              "body": json.dumps([])},
                             {"path": "/latest.json", "status": 204}])
            process = session.spawn([LAUNCHER], feed.launcher_environment())
            window = session.wait_for_window(TITLE, process=process)
            x, y = session.geometry(window)[:2]
            session.wait_for_pixel("e2e/window/normal-start.png", x + 600, y + 40, PANEL)
            feed.wait_for_requests("/stats.json", 1, timeout=60)
            feed.wait_for_requests("/latest.json", 1, timeout=60)
            session.run(["wmctrl", "-c", "Тарвель"])
            _, errors = process.communicate(timeout=30)
            self.assertEqual(process.returncode, 0)
            self.assertEqual(errors, "")

    def test_window_scales_by_whole_factors(self):
        with XSession(3000, 1700) as session:
            process = session.spawn([LAUNCHER], {"GDK_SCALE": "2"})
            window = session.wait_for_window(TITLE, process=process)
            self.assertEqual(session.geometry(window)[2:], (2560, 1440))
            self.close_and_expect_success(session, process)

    def test_a_second_copy_opens_a_second_window(self):
        with XSession(1600, 900) as session:
            first = session.spawn([LAUNCHER])
            session.wait_for_window(TITLE, process=first)
            second = session.spawn([LAUNCHER])
            windows = session.wait_for_windows(TITLE, count=2, process=second)
            self.assertEqual(len(windows), 2)
            self.assertIsNone(first.poll())
            self.assertIsNone(second.poll())
            for window in windows:
                session.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
                session.run(["wmctrl", "-i", "-c", hex(window)])
            self.assertEqual(first.wait(timeout=30), 0)
            self.assertEqual(second.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
