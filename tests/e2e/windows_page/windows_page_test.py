"""The Windows program through its real page: the real tarvel-launcher.exe of the test build under
Wine, with the WebView2 stand-in in browser mode, so that a real Chromium (the engine the WebView2
Runtime is built on) shows the page the program serves, runs its injected scripts and talks to it
over chrome.webview. The program fetches the feed itself, through Wine's Schannel, from a loopback
HTTPS server; the registry is Wine's own; the client's updater a recording program. Screenshots
come from Chromium and are kept in test-output/e2e/windows_page/.

What Chromium draws here is the page; how the Windows desktop composes the window around it is not
seen (see the README's Windows section).
"""

import json
import os
import shutil
import tempfile
import time
import unittest

from chromium_relay import ChromiumRelay
from feed_server import FeedServer
from screen_image import ScreenImage
from update_packages import make_key_pair, manifest_route, signed
from webview2_standin import LauncherRun, build_files, module_context, module_wine_display
from wine_display import windows_path

PROGRAM, STANDIN, RECORDING_PROGRAM = build_files()
SETTINGS_KEY = r"HKCU\Software\RAGE-MP"
ORIGIN = "http://tarvel.localhost"

# As the Linux window's tests read the page (tests/e2e/servers): the card's top left corners in
# CSS pixels and the colours of the dots and badges.
ONLINE, OFFLINE = "00a63e", "fb2c36"
BADGE = {"v": "00a63e", "cr": "ffb110"}
CARDS = {
    "cr.tarvel.invalid": (364, 316),
    "v1.korvan.invalid": (690, 309),
    "v2.korvan.invalid": (690, 413),
    "v3.korvan.invalid": (690, 517),
}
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


def card_state(image, left, top):
    """(dot colour, badge or None) of one card, read as the Linux tests read it."""
    x, y, width, height = left + 8, top + 8, 210, 40
    dot = image.leftmost((ONLINE, OFFLINE), x, y, width, height)
    badges = [project for project, colour in BADGE.items() if image.count(colour, x, y, width, height) > 100]
    return dot, badges[0] if len(badges) == 1 else (badges or None)


class BrowserTest(unittest.TestCase):
    """Each test starts the program with its own folder and the relay's next page."""

    def start(self, name, env=None):
        environment = {"LAUNCHER_TEST_CA_FILE": windows_path(feed.ca_file),
                       "LAUNCHER_TEST_CONNECT_TO": feed.launcher_environment()["LAUNCHER_TEST_CONNECT_TO"]}
        environment.update(relay.standin_environment())
        environment.update(env or {})
        pages = len(relay.pages)
        self.run_ = LauncherRun(wine, [windows_path(PROGRAM)], os.path.join(scratch, name), [], STANDIN, environment)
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

    def wait_for_cards(self):
        self.page.wait_for_url(ORIGIN + "/")
        self.page.wait_for("document.querySelectorAll('.server .base-button').length === 4", "four server cards")

    def wait_for_states(self, name, expected, scale=1, timeout=60):
        deadline = time.time() + timeout
        while True:
            path = self.page.screenshot(name)
            image = ScreenImage(path, 0, 0, 1280 * scale, 720 * scale)
            found = {address: card_state(image, left * scale, top * scale) for address, (left, top) in CARDS.items()}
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


if __name__ == "__main__":
    unittest.main()
