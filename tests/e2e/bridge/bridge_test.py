"""Page calls through the real launcher, driven by WebKitWebDriver: answers, refusals, and that
nothing but the program's own page reaches the host. The registry is a real user.reg in a
temporary prefix; a recording stand-in `wine` shows whether the client's updater was started."""

import os
import stat
import time
import unittest

from feed_server import FeedServer
from page_calls import FETCH, INVOKE
from webdriver import WebDriver, WebDriverError
from wine_prefix import WinePrefix, hive_text
from xsession import XSession

LAUNCHER = os.environ["LAUNCHER_BINARY"]
PAGE = "tarvel://localhost/"
TITLE = "^Тарвель$"
RAGE_PATH = r"C:\RAGEMP"
NO_PATH = "Ошибка получения пути RAGEMP. Возможно, RAGEMP не установлен"
UPDATER_START = ["start", "/d", RAGE_PATH, RAGE_PATH + r"\updater.exe"]

# Adds one frame to the page and reports what is in it once it has had its chance to load: a
# second frame, on the asset origin and added after it, loads in any case, and a refused frame
# gives no sign of its own. A frame's script reports to the page with postMessage.
FRAME = """
const [kind, source, done] = arguments;
const reports = [];
window.addEventListener('message', (event) => reports.push(event.data));
const frame = document.createElement('iframe');
if (kind === 'srcdoc') frame.srcdoc = source; else frame.src = source;
document.body.appendChild(frame);
const control = document.createElement('iframe');
control.addEventListener('load', () => setTimeout(() => {
  let location = null;
  try { location = frame.contentWindow.location.href; } catch (error) { location = 'cross-origin'; }
  done({location, reports});
}, 500));
control.src = '/?control';
document.body.appendChild(control);
"""

# Adds a frame on the asset origin and answers its location once it has loaded.
LOAD_FRAME = """
const [source, done] = arguments;
const frame = document.createElement('iframe');
frame.addEventListener('load', () => done(frame.contentWindow.location.href));
frame.src = source;
document.body.appendChild(frame);
"""

FRAME_SCRIPT = """<script>
const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvel;
parent.postMessage({ran: true, tarvel: typeof window.__TARVEL__}, '*');
handler.postMessage(JSON.stringify({cmd: 'connect', key: 'guessed', payload: {json: {ip: 'frame.invalid'}}}))
  .then((reply) => parent.postMessage({reply}, '*'));
</script>"""

# The same call, posted through the handler of a same-origin frame that the page itself fills in.
POST_FROM_FRAME = """
const [done] = arguments;
const frame = document.createElement('iframe');
document.body.appendChild(frame);
const handler = frame.contentWindow.webkit.messageHandlers.tarvel;
handler.postMessage(JSON.stringify({cmd: 'connect', key: 'guessed', payload: {json: {ip: 'frame.invalid'}}}))
  .then((reply) => done({reply: JSON.parse(reply), tarvel: typeof frame.contentWindow.__TARVEL__}));
"""


# Posts a message of the page's own making straight to the host's handler, as any page script
# can; the injected entry point and its call key are not used.
FORGE = """
const [kind, done] = arguments;
const connect = (key, ip) => JSON.stringify({cmd: 'connect', key, payload: {json: {ip}}});
const guessed = '0'.repeat(64);
const messages = {
  'no key': () => JSON.stringify({cmd: 'connect', payload: {json: {ip: 'forged.invalid'}}}),
  'a wrong key': () => connect(guessed, 'forged.invalid'),
  'not a text': () => ({cmd: 'connect', key: guessed}),
  'a huge message': () => connect(guessed, 'x'.repeat(32 << 20)),
  'deep nesting': () => '['.repeat(1 << 20),
  'invalid UTF-8': () => connect(guessed, 'a' + String.fromCharCode(0xD800) + 'b').replace('\\ud800', '\ud800'),
};
Promise.resolve(window.webkit.messageHandlers.tarvel.postMessage(messages[kind]())).then(
  (reply) => done({reply: JSON.parse(reply)}), (error) => done({error: String(error)}));
"""

# Calls `connect` through the page's own entry point with an argument object built here.
INVOKE_BUILT = """
const [kind, done] = arguments;
let deep = 'v1.korvan.invalid';
for (let i = 0; i < 200; i += 1) deep = [deep];
const args = {
  'a huge argument object': {ip: 'v3.korvan.invalid', notes: 'x'.repeat(16 << 20),
                             rows: Array.from({length: 100000}, (_, i) => ({i, online: true}))},
  'deep nesting': {ip: 'v1.korvan.invalid', extra: deep},
  'invalid UTF-8': {ip: 'a' + String.fromCharCode(0xD800) + 'b'},
}[kind];
window.__TARVEL__.invoke('connect', args).then(
  (value) => done({resolved: value === undefined ? 'undefined' : value}),
  (error) => done({rejected: error, type: typeof error}));
"""


def install_url_recorder(env, folder):
    """Makes a script that records its URL and environment the user's default handler for https."""
    script = os.path.join(folder, "record-url")
    with open(script, "w", encoding="utf-8") as out:
        out.write(f'#!/bin/sh\nenv > "{folder}/opened-env.new"\nprintf %s "$1" > "{folder}/opened-url"\n'
                  f'mv "{folder}/opened-env.new" "{folder}/opened-env"\n')
    os.chmod(script, os.stat(script).st_mode | stat.S_IXUSR)
    applications = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "record-url.desktop"), "w", encoding="utf-8") as out:
        out.write(f"[Desktop Entry]\nType=Application\nName=Record URL\nExec={script} %u\n"
                  "MimeType=x-scheme-handler/https;\n")
    os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w", encoding="utf-8") as out:
        out.write("[Default Applications]\nx-scheme-handler/https=record-url.desktop\n")


class PageCalls(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = XSession(1600, 900).__enter__()
        install_url_recorder(cls.session.env, cls.session.scratch)
        cls.prefix = WinePrefix(rage_path=RAGE_PATH)
        cls.outside = FeedServer(plain=True).__enter__()
        cls.outside.set_routes([{"path": "/frame.html", "body": "<html><body>" + FRAME_SCRIPT + "</body></html>",
                                 "headers": [["Content-Type", "text/html"]]}])
        cls.feed = FeedServer().__enter__()
        cls.release = os.path.join(cls.feed.folder, "release")
        cls.feed.set_routes([{"path": "/held.json", "body": "[]", "holdUntil": cls.release}])
        env = cls.prefix.environment(cls.session.env)
        env.update(cls.feed.launcher_environment())
        env["LAUNCHER_TEST_WEBDRIVER"] = "1"
        # An engine variable the user set stays theirs, for the programs the launcher opens too.
        env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
        try:
            cls.driver = WebDriver(LAUNCHER, env).__enter__()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "driver", None) is not None:
            cls.driver.__exit__(None, None, None)
        if getattr(cls, "feed", None) is not None:
            cls.feed.__exit__(None, None, None)
        cls.outside.__exit__(None, None, None)
        cls.prefix.__exit__(None, None, None)
        cls.session.__exit__(None, None, None)

    def setUp(self):
        # A fresh page for every test: no banner, no frames left over.
        self.driver.navigate(PAGE)
        self.assertTrue(self.driver.wait_until("return document.querySelectorAll('.server').length === 4"))
        self.prefix.write_hive(hive_text(rage_path=RAGE_PATH))
        self.runs_before = len(self.prefix.wine_runs())

    def invoke(self, command, args):
        return self.driver.execute_async(INVOKE, command, args)

    def assert_users_environment(self, variables):
        """A started program gets none of the engine variables the launcher set for its own window,
        and the one the user set as they set it."""
        self.assertEqual([name for name in ("GDK_GL", "WEBKIT_WEB_RENDER_DEVICE_FILE", "JSC_useJIT") if name in variables], [])
        self.assertEqual(variables.get("WEBKIT_DISABLE_DMABUF_RENDERER"), "1")

    def assert_host_untouched(self, hive_before):
        self.assertEqual(self.prefix.hive(), hive_before)
        self.assertEqual(len(self.prefix.wine_runs()), self.runs_before, "the updater was started")

    def test_connect_writes_the_settings_and_answers_null(self):
        self.assertEqual(self.invoke("connect", {"ip": "v2.korvan.invalid", "extra": [1]}), {"resolved": None})
        self.assertEqual(self.prefix.settings(), {
            "launch2.ip": "v2.korvan.invalid", "launch2.port": "22005", "launch2.params": "Tarvel Launcher",
            "other": "dword:00000007", "rage_path": RAGE_PATH})
        self.assertEqual(self.prefix.wine_runs()[self.runs_before:], [UPDATER_START])
        self.assert_users_environment(self.prefix.wine_environment())

    def test_refused_and_malformed_calls_reject_with_plain_text(self):
        cases = [
            ("plugin:window|set_size", {"label": "main", "value": {"Logical": {"width": 10, "height": 10}}},
             "Command plugin:window|set_size not allowed by ACL"),
            ("plugin:nothing|here", {}, "Command plugin:nothing|here not allowed by ACL"),
            ("connect", {}, "invalid args `ip` for command `connect`: command connect missing required key ip"),
            ("connect", {"ip": 7}, "invalid args `ip` for command `connect`: "),
            ("connect", {"ip": "v1.korvan.invalid", "port": 70000}, "invalid args `port` for command `connect`: "),
            ("Connect", {"ip": "v1.korvan.invalid"}, "Command Connect not found"),
        ]
        hive = self.prefix.hive()
        for command, args, text in cases:
            with self.subTest(command=command, args=args):
                answer = self.invoke(command, args)
                self.assertEqual(answer.get("type"), "string", answer)
                if text.endswith(": "):
                    self.assertTrue(answer["rejected"].startswith(text), answer)
                else:
                    self.assertEqual(answer["rejected"], text)
        self.assert_host_untouched(hive)

    def test_failing_connect_rejects_with_the_plain_russian_text(self):
        # The key missing (connect creates it empty), or rage_path of another type.
        for name, hive, settings_after in [
            ("no settings key", hive_text(settings_key=False), {}),
            ("rage_path as a number", hive_text().replace('"other"=', '"rage_path"=dword:00000001\n"other"='),
             {"rage_path": "dword:00000001", "other": "dword:00000007"}),
        ]:
            with self.subTest(name):
                self.prefix.write_hive(hive)
                self.assertEqual(self.invoke("connect", {"ip": "v1.korvan.invalid"}),
                                 {"rejected": NO_PATH, "type": "string"})
                self.assertEqual(self.prefix.settings(), settings_after)
                self.assertEqual(len(self.prefix.wine_runs()), self.runs_before)

    def test_the_page_shows_a_failed_connect_in_its_banner(self):
        self.prefix.write_hive(hive_text(settings_key=False))
        second_v = self.driver.find_all(".project_game-map-v .server .base-button")[1]
        self.driver.click(second_v)
        self.assertEqual(self.driver.wait_until(
            "const text = document.querySelector('.error__text'); return text && text.textContent"), NO_PATH)
        # The window stays: the page still answers on its own origin.
        self.assertEqual(self.driver.url(), PAGE)
        self.assertEqual(len(self.prefix.wine_runs()), self.runs_before)

    def test_frames_never_reach_the_host(self):
        hive = self.prefix.hive()
        outside = f"http://127.0.0.1:{self.outside.port}/frame.html"
        # Frames outside the asset origin are refused before they load: their script never runs.
        for kind, source in [("srcdoc", FRAME_SCRIPT), ("src", "data:text/html," + FRAME_SCRIPT), ("src", outside)]:
            with self.subTest(kind=kind, source=source[:30]):
                self.assertEqual(self.driver.execute_async(FRAME, kind, source),
                                 {"location": "about:blank", "reports": []})
        self.assertEqual(self.outside.requests(), [], "an outside frame was requested")
        # A frame on the asset origin loads, but gets no entry point and no key: its call is refused.
        self.assertEqual(self.driver.execute_async(LOAD_FRAME, "tarvel://localhost/framed"),
                         "tarvel://localhost/framed")
        # Such a frame runs the page's own scripts, not the test's: post from an empty frame instead.
        self.assertEqual(self.driver.execute_async(POST_FROM_FRAME), {
            "reply": {"ok": False, "error": "Command connect not allowed by ACL"}, "tarvel": "undefined"})
        self.assert_host_untouched(hive)

    def test_the_view_never_leaves_the_asset_origin(self):
        hive = self.prefix.hive()
        outside = f"http://127.0.0.1:{self.outside.port}/frame.html"
        # Nor does the page open another window.
        self.driver.execute("window.open(arguments[0], '_blank')", outside)
        self.driver.command("POST", "/timeouts", {"pageLoad": 5000})
        try:
            for url in [outside, "data:text/html," + FRAME_SCRIPT]:
                with self.subTest(url=url[:30]):
                    # The refused load never completes, so the driver gives up waiting for it.
                    with self.assertRaises(WebDriverError) as refused:
                        self.driver.navigate(url)
                    self.assertEqual(refused.exception.error, "timeout")
                    self.assertEqual(self.driver.url(), PAGE)
        finally:
            self.driver.command("POST", "/timeouts", {"pageLoad": 60000})
        # A navigation on the asset origin still completes.
        self.driver.navigate(PAGE + "?after")
        self.assertEqual(self.driver.url(), PAGE + "?after")
        self.assertEqual(len(self.driver.command("GET", "/window/handles")), 1)
        self.assertEqual(self.outside.requests(), [], "the outside page was requested")
        self.assertEqual(self.invoke("plugin:window|set_size", {}),
                         {"rejected": "Command plugin:window|set_size not allowed by ACL", "type": "string"})
        self.assert_host_untouched(hive)

    def assert_host_alive(self):
        self.assertTrue(self.session.find_windows(TITLE), "the window is gone")
        self.assertEqual(self.invoke("plugin:window|set_size", {}),
                         {"rejected": "Command plugin:window|set_size not allowed by ACL", "type": "string"})

    def test_forged_messages_are_refused_and_the_host_stays(self):
        hive = self.prefix.hive()
        invalid = {"ok": False, "error": "invalid message"}
        refused = {"ok": False, "error": "Command connect not allowed by ACL"}
        for kind, answer in [("no key", invalid), ("a wrong key", refused), ("not a text", invalid),
                             ("a huge message", refused), ("deep nesting", invalid),
                             ("invalid UTF-8", invalid)]:
            with self.subTest(kind):
                self.assertEqual(self.driver.execute_async(FORGE, kind), {"reply": answer})
        self.assert_host_untouched(hive)
        self.assert_host_alive()

    def test_odd_arguments_through_the_entry_point(self):
        hive = self.prefix.hive()
        # Too deep, or not Unicode: the message is not read at all.
        for kind in ["deep nesting", "invalid UTF-8"]:
            with self.subTest(kind):
                self.assertEqual(self.driver.execute_async(INVOKE_BUILT, kind),
                                 {"rejected": "invalid message", "type": "string"})
        self.assert_host_untouched(hive)
        # A huge object is carried whole; its extra keys are ignored.
        self.assertEqual(self.driver.execute_async(INVOKE_BUILT, "a huge argument object"), {"resolved": None})
        self.assertEqual(self.prefix.settings()["launch2.ip"], "v3.korvan.invalid")
        self.assert_host_alive()

    def test_a_url_opens_with_the_users_environment(self):
        url = "https://example.invalid/news?a=1&b=2"
        self.assertEqual(self.invoke("plugin:opener|open_url", {"url": url}), {"resolved": None})
        recorded = os.path.join(self.session.scratch, "opened-env")
        deadline = time.time() + 30
        while not os.path.exists(recorded) and time.time() < deadline:
            time.sleep(0.1)
        with open(recorded, encoding="utf-8") as lines:
            variables = dict(line.rstrip("\n").split("=", 1) for line in lines if "=" in line)
        with open(os.path.join(self.session.scratch, "opened-url"), encoding="utf-8") as opened:
            self.assertEqual(opened.read(), url)
        self.assert_users_environment(variables)

    def test_calls_after_a_navigation_elsewhere(self):
        hive = self.prefix.hive()
        outside = f"http://127.0.0.1:{self.outside.port}/frame.html"
        # The page sends itself elsewhere: refused, it stays where it is, and its calls still work.
        self.driver.execute("window.location.href = arguments[0]; return true", outside)
        time.sleep(1)
        self.assertEqual(self.driver.url(), PAGE)
        self.assertEqual(self.outside.requests(), [], "the outside page was requested")
        self.assert_host_untouched(hive)
        # A call still under way when its page is replaced: its answer has no page left to reach.
        self.driver.execute("""
          const invoke = window.__TARVEL__.invoke;
          invoke('plugin:http|fetch', {clientConfig: {method: 'GET', url: arguments[0], headers: [], data: null}})
            .then((rid) => invoke('plugin:http|fetch_send', {rid}));
          return true""", "https://launcher.tarvel.invalid/held.json")
        self.feed.wait_for_requests("/held.json", 1, timeout=30)
        self.driver.navigate(PAGE + "?next")
        open(self.release, "w").close()
        self.assertEqual(self.driver.execute_async(FETCH, "https://launcher.tarvel.invalid/held.json"),
                         {"status": 200, "body": "[]"})
        self.assertEqual(self.driver.url(), PAGE + "?next")
        self.assert_host_alive()


if __name__ == "__main__":
    unittest.main()
