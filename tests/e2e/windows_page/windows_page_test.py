"""The Windows program through its real page: the real tarvel-launcher.exe of the test build under
Wine, with the WebView2 stand-in in browser mode, so that a real Chromium (the engine the WebView2
Runtime is built on) shows the page the program serves, runs its injected scripts and talks to it
over chrome.webview. The program fetches the feed itself, through Wine's Schannel, from a loopback
HTTPS server; the registry is Wine's own; the client's updater a recording program. Screenshots
come from Chromium and are kept in test-output/e2e/windows_page/.

What Chromium draws here is the page; how the Windows desktop composes the window around it is not
seen (docs/testing.md, the stand-in's browser mode).
"""

import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from chromium_relay import ChromiumRelay
from feed_server import FeedServer
from screen_image import ScreenImage
from server_cards import CARDS, OFFLINE, ONLINE, card_state
from update_packages import make_key_pair, manifest_route, signed
from webdriver import WebDriver
from webview2_standin import LauncherRun, build_files, module_context, module_wine_display
from wine_display import windows_path
from xsession import XSession

PROGRAM, STANDIN, RECORDING_PROGRAM = build_files()
WITH_ENVIRONMENT = os.environ["LAUNCHER_WITH_ENVIRONMENT"]
SECRET_KEY = os.environ.get("LAUNCHER_TEST_UPDATE_SECRET_KEY", "")
LINUX_LAUNCHER = os.environ.get("LAUNCHER_LINUX_BINARY", "")
SETTINGS_KEY = r"HKCU\Software\RAGE-MP"
ORIGIN = "http://tarvel.localhost"
TITLE = "^Тарвель$"
CONNECT_BUTTONS = ".server .base-button"
NO_CLIENT = "Ошибка получения пути RAGEMP. Возможно, RAGEMP не установлен"
PAGE_STOPPED = "Страница лаунчера перестала работать. Перезапустите лаунчер."

FEED = [
    {"address": "cr.tarvel.invalid", "online": True, "bonusMulti": 2},
    {"address": "v1.korvan.invalid", "online": 0, "bonusMulti": "3"},
    {"address": "v2.korvan.invalid", "online": None, "bonusMulti": 1.5},
]
FEED_STATES = {
    "cr.tarvel.invalid": (ONLINE, "cr"),
    "v1.korvan.invalid": (ONLINE, None),
    "v2.korvan.invalid": (OFFLINE, "v"),
    "v3.korvan.invalid": (OFFLINE, None),
}
NO_UPDATE = {"path": "/latest.json", "status": 204}
PACKAGE_PATH = "/downloads/Tarvel-Launcher-1.0.2-setup.exe"
PACKAGE_URL = f"https://launcher.tarvel.invalid{PACKAGE_PATH}"

wine = feed = relay = scratch = client = None


def setUpModule():
    global wine, feed, relay, scratch, client
    scratch = tempfile.mkdtemp(prefix="tarvel-e2e-windows-page-")
    unittest.addModuleCleanup(shutil.rmtree, scratch, ignore_errors=True)
    wine = module_wine_display()
    feed = module_context(FeedServer())
    relay = module_context(ChromiumRelay())
    client = os.path.join(scratch, "RAGEMP")
    os.makedirs(client)
    shutil.copyfile(RECORDING_PROGRAM, os.path.join(client, "updater.exe"))


def set_feed(rows, update=(NO_UPDATE,), extra=()):
    feed.set_routes([{"path": "/stats.json", "body": json.dumps(rows),
                      "headers": [["Content-Type", "application/json"]]}, *update, *extra])


def foreign_update(name, **drip):
    """The routes of an update to 1.0.2 signed with a key of the test's own (never installed: the
    program refuses it once it has the whole package), its package dripping as `drip` says."""
    folder = os.path.join(scratch, name)
    os.makedirs(folder, exist_ok=True)
    package = os.urandom(256 * 1024)
    package_file = os.path.join(folder, "package")
    with open(package_file, "wb") as out:
        out.write(package)
    signature = signed(folder, package, make_key_pair(folder))
    return [manifest_route("1.0.2", PACKAGE_URL, signature),
            {"path": PACKAGE_PATH, "bodyFile": package_file, "drip": drip}]


class BrowserTest(unittest.TestCase):
    """Each test starts the program with its own folder and the relay's next page."""

    def start(self, name, env=None, command=None):
        environment = {"LAUNCHER_TEST_CA_FILE": windows_path(feed.ca_file),
                       "LAUNCHER_TEST_CONNECT_TO": feed.launcher_environment()["LAUNCHER_TEST_CONNECT_TO"]}
        environment.update(relay.standin_environment())
        environment.update(env or {})
        pages = len(relay.pages)
        self.run_ = LauncherRun(wine, command or [windows_path(PROGRAM)], os.path.join(scratch, name), [], STANDIN,
                                environment)
        self.addCleanup(self.stop)
        self.addCleanup(self.restore_relay)
        try:
            self.page = relay.wait_for_page(pages + 1)
        except AssertionError as error:
            raise AssertionError(f"{error}; the program said: {self.run_.stderr}; "
                                 f"the stand-in: {self.run_.events('relayError')}") from None
        return self.page

    def restore_relay(self):
        relay.refuse_scripts = relay.hold_documents = False

    def stop(self):
        if self.run_.running():
            self.run_.process.kill()
            self.run_.process.wait()

    def page_calls(self, command):
        """The page's calls of `command` that reached the program, as (call id, reply or None)."""
        replies = self.run_.replies()
        calls = []
        for message in self.run_.events("message"):
            envelope = json.loads(json.loads(message["json"]))
            if json.loads(envelope["text"]).get("cmd") == command:
                calls.append((envelope["id"], replies.get(envelope["id"])))
        return calls

    def wait_for_cards(self):
        self.page.wait_for_url(ORIGIN + "/")
        self.page.wait_for("document.querySelectorAll('.server .base-button').length === 4", "four server cards")

    def wait_for_states(self, name, expected, scale=1, timeout=60):
        deadline = time.time() + timeout
        while True:
            path = self.page.screenshot(name)
            image = ScreenImage(path, 0, 0, 1280 * scale, 720 * scale)
            found = {address: card_state(image, left * scale, top * scale, scale) for address, (left, top) in CARDS.items()}
            if found == expected or time.time() > deadline:
                self.assertEqual(found, expected, path)
                return path
            time.sleep(0.5)


class PageDrawn(BrowserTest):
    def test_the_server_list_from_the_feed_the_program_fetched(self):
        set_feed(FEED)
        self.start("drawn")
        self.wait_for_cards()
        self.wait_for_states("e2e/windows_page/drawn.png", FEED_STATES)
        # The page's feed call went out from the Windows program, to the web host's own name, with
        # the asset origin; nothing the program filters went unanswered.
        headers = dict(feed.requests("/stats.json")[0]["headers"])
        self.assertEqual((headers["Host"], headers["Origin"]), ("launcher.tarvel.invalid", ORIGIN))
        self.assertEqual(self.page.errors, [])
        self.assertTrue(self.run_.running(), self.run_.stderr)



class StartOrder(BrowserTest):
    """What the program must wait for as it starts its page."""

    def test_a_script_the_runtime_cannot_add_is_a_failed_start(self):
        set_feed([])
        relay.refuse_scripts = True
        page = self.start("script-refused")
        self.run_.finish(timeout=60)
        self.assertEqual(self.run_.status, 1, self.run_.stderr)
        self.assertEqual([request for request in page.requests if request["navigation"]], [])
        # The player is told what a web view that cannot be made tells them.
        failed = LauncherRun(wine, [windows_path(PROGRAM)], os.path.join(scratch, "no-controller"), [], STANDIN,
                             {"TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS": "1"}).finish(timeout=60)
        self.assertEqual((failed.status, self.run_.stderr), (1, failed.stderr))

    def test_progress_sent_before_the_page_loaded_reaches_it_once_it_has(self):
        # The page's document waits in the relay while the update's download starts and stalls
        # before its last piece: every progress event so far comes before the page exists.
        hold = os.path.join(scratch, "early-progress-release")
        set_feed([], update=foreign_update("early-progress", pieces=8, delayMs=100, holdLastUntil=hold))
        self.addCleanup(lambda: open(hold, "w").close())
        relay.hold_documents = True
        page = self.start("early-progress")
        page.wait_for_held_document()
        feed.wait_for_requests(PACKAGE_PATH, 1, timeout=60)
        time.sleep(2)  # the pieces before the last, 100 ms apart
        page.release_documents()
        page.wait_for("document.querySelector('.update-progress__percent') !== null", "the update bar's percent")
        percent = page.evaluate("document.querySelector('.update-progress__percent').textContent")
        self.assertRegex(percent, r"^(8[0-9]) %$")  # 7 of 8 pieces came before the page



def set_rage_path(path):
    if path is None:
        wine.run(["reg", "delete", SETTINGS_KEY, "/v", "rage_path", "/f"], capture_output=True, timeout=60)
    else:
        wine.reg("add", SETTINGS_KEY, "/v", "rage_path", "/d", path, "/f")


class Connect(BrowserTest):
    def test_a_click_hands_the_server_to_the_client_once_and_the_program_ends(self):
        set_feed(FEED)
        set_rage_path(windows_path(client))
        record = os.path.join(client, "updater.exe.record")
        if os.path.exists(record):
            os.remove(record)
        # Wine's shell traces each ShellExecuteEx with its verb.
        page = self.start("connect", env={"LAUNCHER_WINEDEBUG": "-all,trace+exec"})
        self.wait_for_cards()
        self.assertEqual(page.evaluate(f"document.querySelectorAll('{CONNECT_BUTTONS}')[2].textContent.trim()"),
                         "Подключиться")
        # Сервер №2's button, twice in one batch of input events.
        page.click(CONNECT_BUTTONS, index=2, times=2)
        self.run_.finish(timeout=60)
        self.assertEqual(self.run_.status, 0, self.run_.stderr)
        starts = [line for line in self.run_.stderr.splitlines() if "updater.exe" in line and " verb=" in line]
        self.assertEqual(len(starts), 1, self.run_.stderr)
        self.assertIn('verb=L"runas"', starts[0])
        settings = wine.registry_values(SETTINGS_KEY)
        self.assertEqual({name: settings.get(name) for name in ("launch2.ip", "launch2.port", "launch2.params")}, {
            "launch2.ip": ("REG_SZ", "v2.korvan.invalid"), "launch2.port": ("REG_SZ", "22005"),
            "launch2.params": ("REG_SZ", "Tarvel Launcher")})
        # The page made one connect call, answered, and the updater started from the client's folder.
        self.assertEqual(self.page_calls("connect"), [(self.page_calls("connect")[0][0], {"ok": True, "value": None})])
        deadline = time.time() + 30
        while not os.path.exists(record) and time.time() < deadline:
            time.sleep(0.2)
        with open(record, encoding="utf-8") as lines:
            started = dict(line.partition("=")[::2] for line in lines.read().splitlines() if "=" in line)
        self.assertEqual(started["cwd"].rstrip("\\").lower(), windows_path(client).lower())

    def test_without_the_clients_folder_the_banner_says_so_and_the_window_stays(self):
        set_feed([])
        set_rage_path(None)
        page = self.start("no-client")
        self.wait_for_cards()
        page.click(CONNECT_BUTTONS, index=1)
        page.wait_for("document.querySelector('.error__text') !== null", "the error banner")
        self.assertEqual(page.evaluate("document.querySelector('.error__text').textContent"), NO_CLIENT)
        page.screenshot("e2e/windows_page/no-client-banner.png")
        time.sleep(1)
        self.assertTrue(self.run_.running(), self.run_.stderr)
        self.assertTrue(wine.session.find_windows(TITLE))


class TitleBar(BrowserTest):
    def test_the_strip_drags_and_minimise_makes_the_window_iconic(self):
        set_feed([])
        page = self.start("titlebar")
        self.wait_for_cards()
        page.press(".drag-area")
        page.wait_until(lambda: any(reply for _, reply in self.page_calls("plugin:window|start_dragging")),
                        "the program's answer to start_dragging")
        [window] = wine.session.find_windows(TITLE)
        page.click("#minimize")
        page.wait_until(lambda: "Iconic" in wine.session.property(window, "WM_STATE"), "an iconic window")
        self.assertTrue(self.run_.running(), self.run_.stderr)

    def test_close_ends_the_program(self):
        set_feed([])
        page = self.start("close")
        self.wait_for_cards()
        page.click("#close")
        self.run_.finish(timeout=60)
        self.assertEqual((self.run_.status, self.run_.stderr), (0, ""))


OTHER_WINDOW = "tarvel-other-program"
LAST_CONNECT = f"document.activeElement === [...document.querySelectorAll('{CONNECT_BUTTONS}')].at(-1)"


class Keyboard(BrowserTest):
    """Keys the player types into the window, from the X server as Wine gets them."""

    def type_keys(self, *keys):
        # Into the window the desktop has focused, as a player's keyboard types.
        wine.session.run(["xdotool", "key", "--clearmodifiers", "--delay", "100", *keys])

    def wait_for_focused(self, window, timeout=30):
        deadline = time.time() + timeout
        while wine.session.run(["xdotool", "getactivewindow"], check=False).strip() != str(window):
            if time.time() > deadline:
                raise AssertionError(f"the desktop did not focus the window {window} within {timeout} s")
            time.sleep(0.2)

    def wait_for_focus_on(self, expression, what):
        try:
            self.page.wait_for(expression, what, timeout=15)
        except AssertionError as error:
            raise AssertionError(f"{error}; keys that reached the page: {self.page.keys}; the web view's focus: "
                                 f"{self.run_.events('focus')}; MoveFocus calls: "
                                 f"{self.run_.calls('ICoreWebView2Controller::MoveFocus')}") from None

    def start_focused(self, name):
        set_feed([])
        self.start(name)
        self.wait_for_cards()
        [window] = wine.session.find_windows(TITLE)
        self.wait_for_focused(window)
        return window

    def test_keys_typed_into_the_window_reach_the_page_without_a_click(self):
        set_feed([])
        page = self.start("keys")
        self.wait_for_cards()
        page.evaluate("window.tarvelKeys = []; window.addEventListener('keydown', (event) => "
                      "window.tarvelKeys.push(event.key)); true")
        [window] = wine.session.find_windows(TITLE)
        wine.session.run(["xdotool", "windowactivate", "--sync", str(window)])
        wine.session.run(["xdotool", "type", "--delay", "50", "q"])
        page.wait_for("window.tarvelKeys.includes('q')", "the key typed into the window in the page")

    def test_tab_moves_through_the_page_from_the_start_and_round_it(self):
        self.start_focused("keyboard")
        # The title bar's buttons come first in the Tab order.
        self.type_keys("Tab")
        self.wait_for_focus_on("document.activeElement.id === 'minimize'", "the first Tab on the minimise button")
        self.type_keys("Tab")
        self.wait_for_focus_on("document.activeElement.id === 'close'", "the second Tab on the close button")
        # Shift+Tab off the first element leaves the page and comes back in at its last.
        self.type_keys("shift+Tab", "shift+Tab")
        self.wait_for_focus_on(LAST_CONNECT, "Shift+Tab off the first element round to the last connect button")
        self.assertEqual(self.page.tab_outs, ["Previous"])
        self.assertTrue(self.run_.running(), self.run_.stderr)

    def test_after_alt_tab_away_and_back_the_keys_reach_the_page(self):
        window = self.start_focused("keyboard-alt-tab")
        other = wine.session.spawn(["xmessage", "-title", OTHER_WINDOW, "another program"])
        self.addCleanup(lambda: (other.kill(), other.communicate()))
        self.wait_for_focused(wine.session.wait_for_window(f"^{OTHER_WINDOW}$"))
        self.type_keys("alt+Tab")
        self.wait_for_focused(window)
        self.type_keys("Tab")
        self.wait_for_focus_on("document.activeElement.id === 'minimize'", "the Tab after Alt+Tab on the minimise button")


@unittest.skipUnless(SECRET_KEY, "the build has no update-signing key of its own")
class Update(BrowserTest):
    def test_a_dripping_signed_update_draws_a_growing_bar_then_hands_over(self):
        folder = os.path.join(scratch, "update")
        temp = os.path.join(folder, "Temp")
        os.makedirs(temp)
        with open(RECORDING_PROGRAM, "rb") as program:
            installer = program.read()
        installer_file = os.path.join(folder, "installer")
        with open(installer_file, "wb") as out:
            out.write(installer)
        hold = os.path.join(folder, "release")
        self.addCleanup(lambda: open(hold, "w").close())
        set_feed([], update=[manifest_route("1.0.2", PACKAGE_URL, signed(folder, installer, SECRET_KEY)),
                             {"path": PACKAGE_PATH, "bodyFile": installer_file,
                              "drip": {"pieces": 10, "delayMs": 400, "holdLastUntil": hold}}])
        page = self.start("update", command=[windows_path(WITH_ENVIRONMENT), "TEMP=" + windows_path(temp),
                                             "TMP=" + windows_path(temp), "--", windows_path(PROGRAM)])

        def percent():
            text = page.evaluate("document.querySelector('.update-progress__percent')?.textContent ?? ''")
            return int(text.split()[0]) if text else None

        def bar(name):
            time.sleep(0.5)  # the fill's width eases in
            path = page.screenshot(name)
            x, y, width, height = page.evaluate("""(() => {
                const box = document.querySelector('.update-progress__track').getBoundingClientRect();
                return [box.left, box.top, box.width, box.height].map(Math.round);
            })()""")
            return ScreenImage(path, 0, 0, 1280, 720).count(ONLINE, x, y, width, height)

        page.wait_until(lambda: (percent() or 0) >= 10, "a tenth of the download on the bar")
        first = bar("e2e/windows_page/update-early.png")
        page.wait_until(lambda: percent() == 90, "the download held before its last piece")
        second = bar("e2e/windows_page/update-late.png")
        self.assertGreater(first, 0)
        self.assertGreater(second, first * 2)
        open(hold, "w").close()
        self.run_.finish(timeout=120)
        self.assertEqual(self.run_.status, 0, self.run_.stderr)
        # The installer runs detached: its record may come a moment after the program ended.
        [updater] = os.listdir(temp)
        record = os.path.join(temp, updater, "Tarvel-Launcher-1.0.2-installer.exe.record")
        deadline = time.time() + 30
        while not os.path.exists(record) and time.time() < deadline:
            time.sleep(0.2)
        with open(record, encoding="utf-8") as lines:
            self.assertIn("tail=/P /R /UPDATE /ARGS", lines.read().splitlines())


class RendererEnds(BrowserTest):
    def test_once_the_page_comes_back_and_twice_within_a_minute_the_player_is_told(self):
        set_feed(FEED)
        page = self.start("renderer-ends")
        self.wait_for_cards()
        page.crash()
        page.wait_until(lambda: page.reloads == 1, "the program's reload")
        self.wait_for_cards()
        self.wait_for_states("e2e/windows_page/after-renderer-ended.png", FEED_STATES)
        page.crash()
        self.run_.finish(timeout=60)
        self.assertEqual((self.run_.status, self.run_.stderr.splitlines()), (0, [PAGE_STOPPED]))
        # Chromium reloads the crashed page in its own target, scripts and interception kept.
        self.assertEqual((page.reloads, page.renavigations), (1, 0))


class Guard(BrowserTest):
    def test_the_page_cannot_leave_the_asset_origin_nor_open_a_window(self):
        set_feed([])
        page = self.start("guard")
        self.wait_for_cards()
        page.evaluate("""(() => {
            const frame = document.createElement('iframe');
            frame.src = 'https://example.com/framed';
            document.body.append(frame);
            window.open('https://example.com/popup');
        })()""", user_gesture=True)
        page.wait_until(lambda: page.new_windows, "the program's answer to the new window")
        page.evaluate("location.href = 'https://example.com/away'")
        page.wait_until(lambda: len(self.run_.events("navigation")) == 3, "the program's answers to the navigations")
        self.assertEqual(sorted((event["uri"], event["frame"], event["cancelled"]) for event in self.run_.events("navigation")),
                         [("http://tarvel.localhost/", False, False), ("https://example.com/away", False, True),
                          ("https://example.com/framed", True, True)])
        self.assertEqual(page.new_windows, [{"url": "https://example.com/popup", "handled": True}])
        time.sleep(1)
        self.assertEqual(page.url, ORIGIN + "/")
        self.assertEqual(page.evaluate(f"document.querySelectorAll('{CONNECT_BUTTONS}').length"), 4)
        # Nothing reached the network.
        self.assertFalse([request for request in page.requests if "example.com" in request["url"]
                          and request not in page.cancelled])


class HighDpi(BrowserTest):
    def test_at_192_dpi_the_same_page_at_scale_2(self):
        set_feed(FEED)
        wine.set_dpi(192)
        self.addCleanup(wine.set_dpi, 96)
        page = self.start("192-dpi")
        self.wait_for_cards()
        self.assertEqual((page.size, page.scale), ((1280, 720), 2.0))
        self.wait_for_states("e2e/windows_page/192-dpi.png", FEED_STATES, scale=2)


def alphas(path, points):
    """The alpha (0 to 255) of the picture at each (x, y)."""
    return [int(subprocess.run(["convert", path, "-format", f"%[fx:round(255*p{{{x},{y}}}.a)]", "info:"],
                               capture_output=True, text=True, check=True).stdout) for x, y in points]


CORNERS = [(0, 0), (1279, 0), (0, 719), (1279, 719)]
PANEL = [(640, 360), (20, 360), (640, 20)]


class Transparency(BrowserTest):
    def test_the_corners_show_through_and_the_panel_does_not(self):
        for name, env, corners in (("transparent", {}, [0] * 4),
                                   ("opaque", {"LAUNCHER_TEST_OPAQUE_BACKGROUND": "1"}, [255] * 4)):
            with self.subTest(name):
                set_feed([])
                self.start(name, env=env)
                self.wait_for_cards()
                path = self.page.screenshot(f"e2e/windows_page/background-{name}.png")
                self.assertEqual(alphas(path, CORNERS + PANEL), corners + [255] * len(PANEL), path)
                self.stop()



class RelayFailures(unittest.TestCase):
    """A relay or Chromium that is not there ends the test with a message saying so."""

    def test_a_relay_that_cannot_be_reached_is_a_browser_that_did_not_start(self):
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]  # closed once the probe goes
        run = LauncherRun(wine, [windows_path(PROGRAM)], os.path.join(scratch, "no-relay"), [], STANDIN,
                          {"TARVEL_WEBVIEW2_STANDIN_RELAY": str(port)}).finish(timeout=60)
        self.assertEqual(run.status, 1, run.stderr)
        self.assertEqual([event["message"] for event in run.events("relayError")], ["the relay cannot be reached"])

    def test_a_chromium_that_ends_fails_the_waits_at_once(self):
        with ChromiumRelay() as own:
            own.browser.process.kill()
            started = time.time()
            with self.assertRaisesRegex(AssertionError, "Chromium is gone"):
                own.wait_for_page(timeout=30)
            self.assertLess(time.time() - started, 10)


# Where the page laid out the connect buttons' labels and the online dots: centres in CSS pixels.
PLACES = """(() => {
  const centre = (box) => [box.left + box.width / 2, box.top + box.height / 2];
  const labels = [...document.querySelectorAll('.server .base-button')].map((button) => {
    const text = document.createRange();
    text.selectNodeContents(button);
    return centre(text.getBoundingClientRect());
  });
  const dots = [...document.querySelectorAll('.server__title svg')].map((dot) => centre(dot.getBoundingClientRect()));
  return { labels, dots };
})()"""
FEED_APPLIED = "document.querySelectorAll('.server-bonus').length === 2"


def drawn_dots(image, left=0, top=0):
    """The centres of the dots as drawn: the mean place of the dot colours' pixels in each card's
    title row, in the picture's pixels from (left, top)."""
    centres = []
    for card_left, card_top in CARDS.values():
        points = [(x, y) for y in range(card_top + 8, card_top + 48) for x in range(card_left + 8, card_left + 120)
                  if image.pixel(left + x, top + y) in (ONLINE, OFFLINE)]
        centres.append([sum(x for x, _ in points) / len(points), sum(y for _, y in points) / len(points)])
    return centres


@unittest.skipUnless(os.path.exists(LINUX_LAUNCHER), "no Linux test build beside this one (build/debug)")
class BesideLinux(BrowserTest):
    def test_the_labels_and_dots_are_where_the_linux_launcher_has_them(self):
        set_feed(FEED)
        page = self.start("beside-linux")
        self.wait_for_cards()
        windows_path_ = self.wait_for_states("e2e/windows_page/beside-linux-windows.png", FEED_STATES)
        windows = page.evaluate(PLACES)
        windows["drawn"] = drawn_dots(ScreenImage(windows_path_, 0, 0, 1280, 720))
        with XSession(1600, 900) as session:
            env = dict(session.env)
            env.update(feed.launcher_environment(), LAUNCHER_TEST_WEBDRIVER="1")
            with open(os.path.join(scratch, "linux-launcher.txt"), "wb") as output, \
                    WebDriver(LINUX_LAUNCHER, env, output=output) as driver:
                driver.wait_until("return " + FEED_APPLIED)
                time.sleep(0.5)  # painted
                linux = driver.execute("return " + PLACES)
                [window] = session.find_windows(TITLE)
                x, y, _, _ = session.geometry(window)
                linux_path = session.screenshot("e2e/windows_page/beside-linux-linux.png")
                linux["drawn"] = drawn_dots(ScreenImage(linux_path, x, y, 1280, 720), x, y)
                subprocess.run(["convert", linux_path, "-crop", f"1280x720+{x}+{y}", "+repage", windows_path_,
                                "+append", os.path.join(os.path.dirname(windows_path_), "beside-linux.png")],
                               check=True)
        for what in ("labels", "dots", "drawn"):
            with self.subTest(what):
                self.assertEqual(len(windows[what]), 4)
                gaps = [max(abs(a - b) for a, b in zip(mine, theirs)) for mine, theirs in zip(windows[what], linux[what])]
                self.assertLessEqual(max(gaps), 3, (windows[what], linux[what]))
        print(f"\nbeside Linux, the largest gaps in CSS pixels: "
              + ", ".join(f"{what} {max(max(abs(a - b) for a, b in zip(m, t)) for m, t in zip(windows[what], linux[what])):.2f}"
                          for what in ("labels", "dots", "drawn")))


if __name__ == "__main__":
    unittest.main()
