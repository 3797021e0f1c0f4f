"""What the Windows program owes the WebView2 runtime, under Wine with the stand-in made as strict as
the runtime's reference describes it: a page that is only slow is not a crash, no handler of the
runtime's runs a message loop of its own (real message boxes and a real drag with the mouse button
held down show it), and a runtime older than the SDK leaves the program working.
"""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

from feed_server import FeedServer
from webview2_standin import (LauncherRun, build_files, busy_until_file, call, close_window, module_context,
                              module_wine_display, wait_for_file, window_report)
from wine_display import windows_path

PROGRAM, STANDIN, _ = build_files()

PAGE = "http://tarvel.localhost/"
OK_NULL = {"ok": True, "value": None}
PAGE_STOPPED = "Страница лаунчера перестала работать. Перезапустите лаунчер."
CANNOT_OPEN = "Не удалось открыть окно лаунчера. Закройте все копии лаунчера и запустите его снова."
NO_UPDATE = [{"path": "/latest.json", "status": 204}]
# How long the test build lets a page hang, and how often the stand-in repeats that it does.
PATIENCE_MS, REPORT_EVERY_MS = 6000, 500

wine = feed = scratch = None


def setUpModule():
    global wine, feed, scratch
    scratch = tempfile.mkdtemp(prefix="tarvel-e2e-windows-contracts-")
    unittest.addModuleCleanup(shutil.rmtree, scratch, ignore_errors=True)
    wine = module_wine_display()
    feed = module_context(FeedServer())
    feed.set_routes(NO_UPDATE)


def start(name, steps, env=None):
    folder = os.path.join(scratch, name)
    environment = {"LAUNCHER_TEST_CA_FILE": windows_path(feed.ca_file),
                   "LAUNCHER_TEST_CONNECT_TO": feed.launcher_environment()["LAUNCHER_TEST_CONNECT_TO"],
                   "LAUNCHER_TEST_UNRESPONSIVE_PATIENCE_MS": str(PATIENCE_MS)}
    environment.update(env or {})
    return LauncherRun(wine, [windows_path(PROGRAM)], folder, steps, STANDIN, environment), folder


def touch(path):
    open(path, "w").close()


def xdotool(*arguments):
    return wine.session.run(["xdotool", *map(str, arguments)])


def unresponsive_reports(entries):
    return sum(1 for entry in entries
               if entry.get("event") == "processFailed" and entry["kind"] == "RenderProcessUnresponsive")


class UnresponsivePage(unittest.TestCase):
    """The runtime repeats "unresponsive" while the page is busy; a slow page is left alone."""

    def test_short_hangs_change_nothing(self):
        release = [os.path.join(scratch, f"short-hang-release-{n}") for n in (1, 2)]
        # Two hangs, each shorter than the patience, over more than the patience in all; the pause
        # between them is longer than half of it.
        run, _ = start("short-hangs", [busy_until_file(release[0], REPORT_EVERY_MS), {"waitMs": 4000},
                                       busy_until_file(release[1], REPORT_EVERY_MS), {"waitMs": PATIENCE_MS + 1000},
                                       close_window(1)])
        seen = 0
        for number, path in enumerate(release, start=1):
            run.wait_until(lambda: unresponsive_reports(run.log()) > seen, f"hang {number}")
            time.sleep(1.5)
            touch(path)
            run.wait_until(lambda: len(run.events("responsive")) == number, f"the end of hang {number}")
            seen = unresponsive_reports(run.log())
        run.finish()
        self.assertGreater(unresponsive_reports(run.log()), 4)
        self.assertEqual((run.status, run.stderr), (0, ""))
        self.assertEqual(run.calls("ICoreWebView2::Reload"), [])
        self.assertEqual(run.replies(), {1: OK_NULL})

    def test_a_page_that_stays_hung_is_reloaded_once_then_the_player_is_told(self):
        run, _ = start("long-hang", [busy_until_file(os.path.join(scratch, "never"), REPORT_EVERY_MS)])
        run.finish()
        self.assertEqual((run.status, run.stderr.splitlines()), (0, [PAGE_STOPPED]))
        log = run.log()
        reload = next(index for index, entry in enumerate(log) if entry.get("call") == "ICoreWebView2::Reload")
        self.assertEqual([entry["uri"] for entry in run.calls("ICoreWebView2::Reload")], [PAGE])
        # The patience before the reload, and again after it, before the window closed.
        closed = next(index for index, entry in enumerate(log) if entry.get("call") == "ICoreWebView2Controller::Close")
        reports = PATIENCE_MS // REPORT_EVERY_MS - 1
        self.assertGreaterEqual(unresponsive_reports(log[:reload]), reports)
        self.assertGreaterEqual(unresponsive_reports(log[reload:closed]), reports)


class ModalWorkOutsideRuntimeHandlers(unittest.TestCase):
    """The message box and the drag's move loop run from the window's message loop, once the
    runtime's handler that asked for them has returned (LauncherRun.finish fails on a loop run
    inside one)."""

    def dismiss_message_box(self, run):
        """Waits for the player's message, then for its box on the display, and closes it with Enter."""
        run.wait_until(lambda: run.stderr, "the player's message")
        deadline = time.time() + 60
        while True:
            # The box has the program's title; the main window, when there is one, is the larger.
            boxes = [window for window in wine.session.find_windows("^Тарвель$")
                     if wine.session.geometry(window)[2] < 1000]
            if boxes:
                break
            if time.time() > deadline:
                raise AssertionError("no message box on the display")
            time.sleep(0.2)
        xdotool("windowactivate", "--sync", boxes[0])
        xdotool("key", "--clearmodifiers", "Return")

    def test_a_failed_creation_is_told_in_a_real_message_box(self):
        cases = [
            ("the environment", {"TARVEL_WEBVIEW2_STANDIN_ENVIRONMENT_FAILS": "E_ACCESSDENIED"}),
            ("the web view", {"TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS": "ERROR_INVALID_STATE"}),
        ]
        for number, (what, switches) in enumerate(cases):
            with self.subTest(what):
                run, _ = start(f"message-box-{number}", [call(1, "connect", {"ip": "v1.korvan.invalid"})],
                               dict(switches, LAUNCHER_TEST_NO_MESSAGE_BOX=None))
                try:
                    self.dismiss_message_box(run)
                finally:
                    run.finish(timeout=60)
                self.assertEqual((run.status, run.stderr.splitlines()), (1, [CANNOT_OPEN]))
                self.assertEqual(run.calls("ICoreWebView2::Navigate"), [])

    def test_a_drag_with_the_button_held_moves_the_window(self):
        held, moved = os.path.join(scratch, "drag-held"), os.path.join(scratch, "drag-moved")
        run, _ = start("drag", [window_report(), wait_for_file(held), call(1, "plugin:window|start_dragging"),
                                wait_for_file(moved), window_report(), close_window(2)])
        try:
            run.wait_until(lambda: run.events("window"), "the window")
            window = wine.session.wait_for_window("^Тарвель$", process=run.process)
            x, y, _, _ = wine.session.geometry(window)
            # A press on the page's title bar, held while the page asks for the drag; pressed again
            # while the window is not yet taking input (a busy machine, a window manager still
            # placing it).
            for attempt in range(10):
                xdotool("mousemove", "--sync", x + 300, y + 40)
                xdotool("mousedown", 1)
                pressed = time.time() + 3
                while not run.events("buttonDown") and time.time() < pressed:
                    time.sleep(0.1)
                if run.events("buttonDown"):
                    break
                xdotool("mouseup", 1)
            touch(held)
            # The pointer moves once the system's move loop runs: it follows from where it starts.
            run.wait_until(lambda: run.events("moveLoop"), "the window's move loop")
            for step in range(1, 11):
                xdotool("mousemove", "--sync", x + 300 + 10 * step, y + 40 + 5 * step)
                time.sleep(0.05)
            deadline = time.time() + 30
            while wine.session.geometry(window)[:2] != (x + 100, y + 50) and time.time() < deadline:
                time.sleep(0.1)
        finally:
            xdotool("mouseup", 1)
            # Wine's loop now and then misses a release that the window manager took during its
            # part of the move (a busy machine): another click ends it, as it would for a player.
            for attempt in range(5):
                ended = time.time() + 5
                while not [event for event in run.events("moveLoop") if not event["entered"]] and time.time() < ended:
                    time.sleep(0.1)
                if [event for event in run.events("moveLoop") if not event["entered"]] or not run.events("moveLoop"):
                    break
                xdotool("click", 1)
            touch(held)
            touch(moved)
        run.finish()
        self.assertEqual((run.status, run.stderr), (0, ""))
        self.assertEqual(run.replies(), {1: OK_NULL, 2: OK_NULL})
        before, after = (report["rect"] for report in run.events("window"))
        self.assertEqual((after[0] - before[0], after[1] - before[1]), (100, 50))
        self.assertEqual([event["entered"] for event in run.events("moveLoop")], [True, False])


class OlderRuntime(unittest.TestCase):
    """A runtime without the newer interfaces the program asks for: the older call, or the program
    goes without the feature, and the page is served and answered all the same."""

    def test_the_program_works_without_the_newer_interfaces(self):
        lacked = "ICoreWebView2_22,ICoreWebView2Settings3,ICoreWebView2Settings5,ICoreWebView2Controller2"
        run, _ = start("older-runtime", [{"request": PAGE}, call(1, "plugin:window|minimize", {"label": "main"}),
                                         close_window(2)], {"TARVEL_WEBVIEW2_STANDIN_LACKS": lacked})
        run.finish()
        self.assertEqual((run.status, run.stderr), (0, ""))
        self.assertEqual(run.replies(), {1: OK_NULL, 2: OK_NULL})
        self.assertEqual([(entry["uri"], entry["context"])
                          for entry in run.calls("ICoreWebView2::AddWebResourceRequestedFilter")],
                         [(PAGE + "*", "All")])
        self.assertEqual([(entry["uri"], entry["status"]) for entry in run.events("response")], [(PAGE, 200)])
        # Gone without.
        newer = [entry["call"] for entry in run.log() if entry.get("call", "").startswith(
            ("ICoreWebView2_22::", "ICoreWebView2Settings3::", "ICoreWebView2Settings5::",
             "ICoreWebView2Settings6::", "ICoreWebView2Controller2::"))]
        self.assertEqual(newer, [])


if __name__ == "__main__":
    unittest.main()
