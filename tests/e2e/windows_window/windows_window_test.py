"""The Windows program's window under Wine: the real tarvel-launcher.exe of the test build, with the
WebView2 stand-in in place of the runtime, on a virtual display with a window manager, in a Wine
prefix of the module's own. Each start plays a script of page events (requests, page messages,
navigations, new windows) and the stand-in logs what the program answered and did. The registry
is Wine's own in that prefix, the client's updater a recording program, the update feed a loopback
HTTPS server.

The stand-in runs no page: painting, transparency, the page's scripts in a real browser and real
mouse drags need the real runtime on Windows. The page side of the bridge is run here in Node.
"""

import base64
import json
import math
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from feed_server import FeedServer
from webview2_standin import (LauncherRun, build_files, call, close_window, module_context, module_wine_display,
                              process_failed, wait_for_file, window_report)
from wine_display import windows_path

PROGRAM, STANDIN, RECORDING_PROGRAM = build_files()
PAGE_ANSWERS = os.environ["LAUNCHER_PAGE_ANSWERS"]
PAGE_DIR = os.environ["LAUNCHER_PAGE_DIR"]
LINUX_PAGE_ANSWERS = os.environ["LAUNCHER_LINUX_PAGE_ANSWERS"]

ORIGIN = "http://tarvel.localhost"
PAGE = ORIGIN + "/"
SETTINGS_KEY = r"HKCU\Software\RAGE-MP"
OK_NULL = {"ok": True, "value": None}
NO_RUNTIME = ("Для работы лаунчера нужна среда Microsoft Edge WebView2 Runtime. "
              "Установите её с сайта Microsoft и запустите лаунчер снова.")
NO_LOADER = "Не найден файл WebView2Loader.dll. Переустановите лаунчер."
PAGE_STOPPED = "Страница лаунчера перестала работать. Перезапустите лаунчер."
CANNOT_OPEN = "Не удалось открыть окно лаунчера. Закройте все копии лаунчера и запустите его снова."
NO_UPDATE = [{"path": "/latest.json", "status": 204}]

WS_POPUP, WS_CAPTION, WS_SYSMENU, WS_THICKFRAME = 0x80000000, 0x00C00000, 0x00080000, 0x00040000
WS_MINIMIZEBOX, WS_MAXIMIZEBOX = 0x00020000, 0x00010000
WS_EX_APPWINDOW, WS_EX_NOREDIRECTIONBITMAP = 0x00040000, 0x00200000

wine = feed = scratch = client = None


def setUpModule():
    global wine, feed, scratch, client
    scratch = tempfile.mkdtemp(prefix="tarvel-e2e-windows-window-")
    unittest.addModuleCleanup(shutil.rmtree, scratch, ignore_errors=True)
    wine = module_wine_display()
    feed = module_context(FeedServer())
    feed.set_routes(NO_UPDATE)
    # The outside client: its folder in the registry, and a recording program for its updater.
    client = os.path.join(scratch, "RAGEMP")
    os.makedirs(client)
    shutil.copyfile(RECORDING_PROGRAM, os.path.join(client, "updater.exe"))
    wine.reg("add", SETTINGS_KEY, "/v", "rage_path", "/d", windows_path(client), "/f")


def start(name, steps, command=None, standin=STANDIN, env=None):
    """Starts the program with the feed in reach; its files go to a folder named for the start."""
    environment = {"LAUNCHER_TEST_CA_FILE": windows_path(feed.ca_file),
                   "LAUNCHER_TEST_CONNECT_TO": feed.launcher_environment()["LAUNCHER_TEST_CONNECT_TO"]}
    environment.update(env or {})
    return LauncherRun(wine, command or [windows_path(PROGRAM)], os.path.join(scratch, name), steps, standin,
                       environment)


def touch(path):
    open(path, "w").close()


class MainWindow(unittest.TestCase):
    """The window as it opens at 96 and at 192 DPI, and the page's window commands."""

    DPIS = (96, 192)

    @classmethod
    def setUpClass(cls):
        cls.runs = {}
        steps = [window_report(), call(1, "plugin:window|minimize", {"label": "main"}), window_report(),
                 call(2, "plugin:window|start_dragging"), close_window(3)]
        try:
            for dpi in cls.DPIS:
                wine.set_dpi(dpi)
                cls.runs[dpi] = start(f"window-{dpi}", steps).finish()
        finally:
            wine.set_dpi(96)

    def test_a_frameless_window_of_the_logical_size_centred_in_the_work_area(self):
        for dpi, run in self.runs.items():
            with self.subTest(dpi=dpi):
                window = run.events("window")[0]
                self.assertEqual(window["dpi"], dpi)
                style = window["style"]
                self.assertEqual(style & (WS_CAPTION | WS_THICKFRAME | WS_MAXIMIZEBOX), 0, hex(style))
                wanted = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX
                self.assertEqual(style & wanted, wanted, hex(style))
                # A taskbar button; no redirection surface, so that where the page paints nothing
                # the desktop shows.
                self.assertEqual(window["exStyle"], WS_EX_APPWINDOW | WS_EX_NOREDIRECTIONBITMAP)
                width, height = 1280 * dpi // 96, 720 * dpi // 96
                self.assertEqual(window["client"], [width, height])
                left, top, right, bottom = window["workArea"]
                x, y = left + (right - left - width) // 2, top + (bottom - top - height) // 2
                self.assertEqual(window["rect"], [x, y, x + width, y + height])
                self.assertEqual((window["title"], window["bigIcon"], window["smallIcon"]),
                                 ("Тарвель", True, True))
                self.assertEqual((window["visible"], window["foreground"], window["iconic"]), (True, True, False))

    def test_the_window_is_cut_to_the_corners_of_the_pages_panel(self):
        # The page's own radius, from its built style sheet: the program's copy must follow it.
        radius = page_panel_radius()
        for dpi, run in self.runs.items():
            with self.subTest(dpi=dpi):
                region = run.events("window")[0]["region"]
                self.assertIsNotNone(region, "the window has no region")
                width, height = 1280 * dpi // 96, 720 * dpi // 96
                self.assertEqual(region["bounds"], [0, 0, width, height])
                # The radius whose quarter circle leaves out that much of the corner; aliased corners
                # are a pixel either way.
                found = math.sqrt(region["cornerLeftOut"] / (1 - math.pi / 4))
                self.assertAlmostEqual(found, radius * dpi / 96, delta=1)

    def test_minimise_drag_and_close_from_the_page(self):
        for dpi, run in self.runs.items():
            with self.subTest(dpi=dpi):
                self.assertEqual(run.replies(), {1: OK_NULL, 2: OK_NULL, 3: OK_NULL})
                self.assertTrue(run.events("window")[1]["iconic"])
                # Closing the last window ends the program, with nothing to report.
                self.assertEqual((run.status, run.stderr), (0, ""))


def page_panel_radius():
    """The border radius of the page's `.container`, in CSS pixels, as the built page styles it."""
    radii = set()
    for folder, _, names in os.walk(PAGE_DIR):
        for name in names:
            if name.endswith(".css"):
                with open(os.path.join(folder, name), encoding="utf-8") as sheet:
                    for rule in re.findall(r"\.container(?:\.svelte-[\w-]+)?\s*\{([^}]*)\}", sheet.read()):
                        radii.update(re.findall(r"border-radius:\s*(\d+(?:\.\d+)?)px", rule))
    if len(radii) != 1:
        raise AssertionError(f"the page's .container radius is not one value: {radii}")
    return float(radii.pop())


def fnv1a(data):
    value = 14695981039346656037
    for byte in data:
        value = ((value ^ byte) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return value


def reference_answers():
    """How the page store answers, by request path, from the page_answers helper of the Linux build
    (as tests/integration/page_store compares it) or, without that build, of this one under Wine."""
    if os.path.exists(LINUX_PAGE_ANSWERS):
        output = subprocess.run([LINUX_PAGE_ANSWERS], check=True, capture_output=True, text=True).stdout
    else:
        output = wine.run([windows_path(PAGE_ANSWERS)], check=True, capture_output=True, text=True,
                          encoding="utf-8").stdout
    answers = {}
    for line in output.splitlines():
        answer = json.loads(line)
        # The helper serves its own origin; the program names its origin in the same place.
        answer["headers"] = [[name, ORIGIN if name == "Access-Control-Allow-Origin" else value]
                             for name, value in answer["headers"]]
        answers[answer.pop("request")] = answer
    return answers


class AssetOrigin(unittest.TestCase):
    """What the program answers the web view for its own origin, compared with the page store."""

    @classmethod
    def setUpClass(cls):
        cls.expected = reference_answers()
        start_module = next(path for path in cls.expected
                            if re.fullmatch(r"/_app/immutable/entry/start\.[^/]+\.js", path))
        font = next(path for path in cls.expected if path.endswith(".woff2"))
        # (request step, the page store's request it must answer as; None: not the program's to answer)
        cls.cases = [
            ({"request": PAGE}, "/"),
            ({"request": PAGE + "no/such/page"}, "/no/such/page"),
            ({"request": PAGE + "%5Fapp/version.json", "context": "XmlHttpRequest"}, "/%5Fapp/version.json"),
            ({"request": ORIGIN + start_module + "?v=1#x", "context": "Script"}, start_module),
            ({"request": ORIGIN + font, "context": "Font"}, font),
            # Method and headers are not looked at.
            ({"request": PAGE, "method": "POST", "context": "Fetch"}, "/"),
            ({"request": "https://example.com/app.js", "context": "Script"}, None),
        ]
        cls.launcher = start("assets", [step for step, _ in cls.cases] + [close_window(1)]).finish()

    def test_the_view_first_goes_to_the_root_of_the_asset_origin(self):
        self.assertEqual([entry["uri"] for entry in self.launcher.calls("ICoreWebView2::Navigate")], [PAGE])
        # The form that covers every frame and worker of the page, which this runtime has.
        self.assertEqual([(entry["uri"], entry["context"], entry["sourceKinds"]) for entry in self.launcher.calls(
            "ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds")],
                         [(ORIGIN + "/*", "All", 0xFFFFFFFF)])
        self.assertEqual(self.launcher.calls("ICoreWebView2::AddWebResourceRequestedFilter"), [])

    def test_requests_are_answered_as_the_page_store_answers(self):
        answered = [entry for entry in self.launcher.log() if entry.get("event") in ("response", "unfiltered")]
        self.assertEqual(len(answered), len(self.cases))
        for (step, path), answer in zip(self.cases, answered):
            with self.subTest(request=step["request"], context=step.get("context")):
                self.assertEqual(answer["uri"], step["request"])
                if path is None:
                    self.assertEqual(answer["event"], "unfiltered")
                    continue
                expected = self.expected[path]
                body = (answer["body"].encode("utf-8") if "body" in answer
                        else base64.b64decode(answer["bodyBase64"]))
                self.assertEqual((answer["status"], answer["reason"]), (200, "OK"))
                # Exactly the two headers, as the page store gives them.
                self.assertEqual(answer["headers"], expected["headers"])
                self.assertEqual([name for name, _ in answer["headers"]],
                                 ["Access-Control-Allow-Origin", "Content-Type"])
                self.assertEqual((len(body), fnv1a(body)), (expected["length"], expected["fnv1a"]))
        # A damaged document (the 500 answer) would need a damaged page inside the program; the page
        # store's own tests show that answer.


# Runs the injected script the program gave the stand-in, as a frame and as the top frame (whose
# page calls `connect`), and hands the top frame the program's logged reply to that call.
PAGE_SIDE = r"""
const vm = require('vm');
const input = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const load = (top) => {
  const posted = [];
  const listeners = [];
  const events = new EventTarget();
  const window = {
    chrome: {
      webview: {
        postMessage: (text) => posted.push(text),
        addEventListener: (type, listener) => listeners.push(listener),
      },
    },
    addEventListener: events.addEventListener.bind(events),
    removeEventListener: events.removeEventListener.bind(events),
    dispatchEvent: events.dispatchEvent.bind(events), CustomEvent,
    document: { addEventListener() {} }, btoa, atob,
  };
  window.window = window;
  window.top = top ? window : {};
  vm.createContext(window);
  vm.runInContext(input.script, window);
  return { window, posted, listeners };
};
(async () => {
  const frame = load(false);
  const top = load(true);
  const pending = top.window.__TARVEL__.invoke('connect', { ip: 'v2.korvan.invalid' });
  for (const listener of top.listeners) listener({ data: input.reply });
  const value = await pending;
  // A host event on the same channel reaches the page's listener.
  const heard = [];
  top.window.__TARVEL__.listen('update-progress', (detail) => heard.push(detail));
  for (const listener of top.listeners) listener({ data: input.event });
  console.log(JSON.stringify({
    frame: typeof frame.window.__TARVEL__, framePosted: frame.posted, posted: top.posted,
    value: value === undefined ? 'undefined' : value, heard,
  }));
})();
"""


class PageCalls(unittest.TestCase):
    """Page messages, navigations and new windows, in one start."""

    REFUSED = [
        # (what, the call step, the refusal)
        ("a wrong key", call(2, "connect", {"ip": "forged.invalid"}, key="0" * 64), "connect"),
        ("no key, as a frame would post", call(3, "connect", {"ip": "forged.invalid"}, key=""), "connect"),
        ("a page of another origin", call(4, "connect", {"ip": "forged.invalid"}, source="https://example.com/"),
         "connect"),
        ("a name-alike origin",
         call(5, "connect", {"ip": "forged.invalid"}, source="http://tarvel.localhost.example.com/"), "connect"),
        ("an operation not granted", call(6, "plugin:window|set_size", {"label": "main"}),
         "plugin:window|set_size"),
    ]
    NAVIGATIONS = [
        # (URL, in a frame, cancelled); the last one that goes ahead stays the page's
        ("https://example.com/", False, True),
        ("http://tarvel.localhost.example.com/", False, True),
        ("http://tarvel.localhost:8080/", False, True),
        ("https://example.com/ad.html", True, True),
        ("data:text/html,<p>x</p>", True, True),
        (ORIGIN + "/framed", True, False),
        (PAGE + "?after", False, False),
    ]
    NEW_WINDOWS = ["https://example.com/", PAGE + "popup"]

    @classmethod
    def setUpClass(cls):
        steps = [call(1, "connect", {"ip": "v2.korvan.invalid", "extra": [1]})]
        steps += [step for _, step, _ in cls.REFUSED]
        steps += [{"navigation": url, "frame": frame} for url, frame, _ in cls.NAVIGATIONS]
        steps += [{"newWindow": url} for url in cls.NEW_WINDOWS]
        # From the page's new place on the asset origin, calls still work.
        steps += [call(7, "plugin:window|start_dragging"), close_window(8)]
        cls.launcher = start("calls", steps).finish()
        cls.settings = wine.registry_values(SETTINGS_KEY)

    def test_connect_writes_the_clients_settings_and_starts_its_updater(self):
        self.assertEqual(self.launcher.replies()[1], OK_NULL)
        self.assertEqual(self.settings, {
            "rage_path": ("REG_SZ", windows_path(client)), "launch2.ip": ("REG_SZ", "v2.korvan.invalid"),
            "launch2.port": ("REG_SZ", "22005"), "launch2.params": ("REG_SZ", "Tarvel Launcher")})
        record = os.path.join(client, "updater.exe.record")
        with open(record, encoding="utf-8") as lines:
            started = dict(line.partition("=")[::2] for line in lines.read().splitlines() if "=" in line)
        self.assertEqual(started["cwd"].rstrip("\\").lower(), windows_path(client).lower())
        self.assertEqual(started["tail"], "")

    def test_calls_from_outside_the_pages_own_script_are_refused_with_the_acl_text(self):
        replies = self.launcher.replies()
        for what, step, command in self.REFUSED:
            with self.subTest(what):
                call_id = json.loads(step["message"])["id"]
                self.assertEqual(replies[call_id], {"ok": False, "error": f"Command {command} not allowed by ACL"})
        # None of them reached `connect`: the accepted call's address stays.
        self.assertEqual(self.settings["launch2.ip"], ("REG_SZ", "v2.korvan.invalid"))
        self.assertEqual((replies[7], replies[8], self.launcher.status), (OK_NULL, OK_NULL, 0))

    def test_the_entry_point_is_the_top_frames_and_its_calls_are_answered(self):
        # WebView2 injects the script into every frame, and hands the host only the top frame's
        # messages: a frame gets no entry point and no key.
        scripts = self.launcher.calls("ICoreWebView2::AddScriptToExecuteOnDocumentCreated")
        self.assertEqual(len(scripts), 1)
        script = scripts[0]["javaScript"]
        key = re.search(r'const callKey = "([0-9a-f]{64})";', script).group(1)
        replies = (json.loads(event["json"]) for event in self.launcher.events("postedJson"))
        reply = next(envelope for envelope in replies if envelope.get("id") == 1)
        event = {"event": "update-progress", "detail": {"phase": "installing", "received": 5, "total": 5}}
        node = subprocess.run(["node", "-e", PAGE_SIDE],
                              input=json.dumps({"script": script, "reply": reply, "event": event}),
                              capture_output=True, text=True, check=True, timeout=60)
        found = json.loads(node.stdout)
        self.assertEqual((found["frame"], found["framePosted"]), ("undefined", []))
        # The page's call goes out as the program reads it, and the program's reply settles it.
        posted = [json.loads(text) for text in found["posted"]]
        self.assertEqual([(message["id"], json.loads(message["text"])) for message in posted], [
            (1, {"cmd": "connect", "key": key, "payload": {"json": {"ip": "v2.korvan.invalid"}}})])
        self.assertIsNone(found["value"])
        self.assertEqual(found["heard"], [event["detail"]])

    def test_the_view_never_leaves_the_asset_origin(self):
        navigations = [(event["uri"], event["frame"], event["cancelled"])
                       for event in self.launcher.events("navigation")]
        self.assertEqual(navigations, self.NAVIGATIONS)

    def test_the_page_opens_no_window_of_its_own(self):
        opened = [(event["uri"], event["handled"], event["newWindow"])
                  for event in self.launcher.events("newWindow")]
        self.assertEqual(opened, [(url, True, False) for url in self.NEW_WINDOWS])


class BackgroundUpdate(unittest.TestCase):
    def test_page_calls_are_answered_while_the_update_check_waits_for_the_feed(self):
        folder = os.path.join(scratch, "update")
        os.makedirs(folder)
        held, release = os.path.join(folder, "held"), os.path.join(folder, "release")
        feed.set_routes([dict(NO_UPDATE[0], holdUntil=release)])
        self.addCleanup(feed.set_routes, NO_UPDATE)
        asked_before = len(feed.requests("/latest.json"))
        run = start("update", [wait_for_file(held), call(1, "plugin:window|minimize", {"label": "main"}),
                               wait_for_file(release), close_window(2)])
        try:
            feed.wait_for_requests("/latest.json", asked_before + 1, timeout=60)
            touch(held)
            run.wait_until(lambda: 1 in run.replies(), "answer to the page's call")
            self.assertEqual(run.replies()[1], OK_NULL)
            self.assertTrue(run.running())
        finally:
            touch(release)
        run.finish()
        self.assertEqual((run.status, run.stderr), (0, ""))
        self.assertEqual(len(feed.requests("/latest.json")), asked_before + 1)


class ProcessFailure(unittest.TestCase):
    """The runtime's processes failing under the page: a render process that exits is replaced by
    reloading the page, once a minute; a second failure within that minute, or the loss of the
    browser process (and the view with it), tells the player, whose answer closes the window (at
    once, under LAUNCHER_TEST_NO_MESSAGE_BOX). Hangs: windows_runtime_contracts_test."""

    def test_the_page_is_reloaded_once_then_the_player_is_told_and_the_window_closes(self):
        cases = [
            # (what, the steps, reloads, what the player is told); a start that tells nothing ends by
            # the page's own close
            ("a render process exited; the page goes on", [process_failed("RenderProcessExited"), close_window(1)],
             1, []),
            ("a GPU process, which the runtime brings back itself, then a render process that exits twice",
             [process_failed("GpuProcessExited"), process_failed("RenderProcessExited"),
              process_failed("RenderProcessExited")], 1, [PAGE_STOPPED]),
            ("the browser process exited", [process_failed("BrowserProcessExited")], 0, [PAGE_STOPPED]),
        ]
        for number, (what, steps, reloads, message) in enumerate(cases):
            with self.subTest(what):
                run = start(f"process-failed-{number}", steps).finish(timeout=60)
                self.assertEqual((run.status, run.stderr.splitlines()), (0, message))
                self.assertEqual([entry["uri"] for entry in run.calls("ICoreWebView2::Reload")], [PAGE] * reloads)
                # The same view throughout: the page is not navigated anew.
                self.assertEqual([entry["uri"] for entry in run.calls("ICoreWebView2::Navigate")], [PAGE])
                if not message:
                    self.assertEqual(run.replies(), {1: OK_NULL})


class NoRuntime(unittest.TestCase):
    """Without a usable WebView2 the player is told why, and nothing else happens."""

    def test_the_player_is_told_and_the_program_ends_with_status_1(self):
        lonely = os.path.join(scratch, "lonely")
        os.makedirs(lonely)
        shutil.copyfile(PROGRAM, os.path.join(lonely, "tarvel-launcher.exe"))
        cases = [
            # (what, the program, the stand-in, its switches, the message)
            ("the loader beside the program, and no runtime in Wine", PROGRAM, None, {}, NO_RUNTIME),
            ("no runtime, as the stand-in says", PROGRAM, STANDIN, {"TARVEL_WEBVIEW2_STANDIN_NO_RUNTIME": "1"},
             NO_RUNTIME),
            ("no loader beside the program", os.path.join(lonely, "tarvel-launcher.exe"), None, {}, NO_LOADER),
            # Only a missing runtime asks for an install; other failures ask for a new start.
            ("a runtime that cannot make the web view", PROGRAM, STANDIN,
             {"TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS": "E_FAIL"}, CANNOT_OPEN),
            ("a web view refused its user data folder", PROGRAM, STANDIN,
             {"TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS": "E_ACCESSDENIED"}, CANNOT_OPEN),
            ("a web view that finds its runtime gone", PROGRAM, STANDIN,
             {"TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS": "ERROR_FILE_NOT_FOUND"}, NO_RUNTIME),
            ("an environment refused its user data folder", PROGRAM, STANDIN,
             {"TARVEL_WEBVIEW2_STANDIN_ENVIRONMENT_FAILS": "E_ACCESSDENIED"}, CANNOT_OPEN),
            ("an environment another copy made with other options", PROGRAM, STANDIN,
             {"TARVEL_WEBVIEW2_STANDIN_ENVIRONMENT_FAILS": "ERROR_INVALID_STATE"}, CANNOT_OPEN),
            ("an environment without its runtime", PROGRAM, STANDIN,
             {"TARVEL_WEBVIEW2_STANDIN_ENVIRONMENT_FAILS": "ERROR_FILE_NOT_FOUND"}, NO_RUNTIME),
            ("a view that would not take the page's script", PROGRAM, STANDIN,
             {"TARVEL_WEBVIEW2_STANDIN_SCRIPT_FAILS": "E_ACCESSDENIED"}, CANNOT_OPEN),
        ]
        settings = wine.registry_values(SETTINGS_KEY)
        for number, (what, program, standin, switches, message) in enumerate(cases):
            with self.subTest(what):
                asked_before = len(feed.requests("/latest.json"))
                # Had a page been shown, it would have connected.
                run = start(f"no-runtime-{number}", [call(1, "connect", {"ip": "v1.korvan.invalid"})],
                            command=[windows_path(program)], standin=standin, env=switches).finish()
                self.assertEqual((run.status, run.stderr.splitlines()), (1, [message]))
                self.assertEqual(run.calls("ICoreWebView2::Navigate"), [])
                self.assertEqual(len(feed.requests("/latest.json")), asked_before, "the update task ran")
                self.assertEqual(wine.registry_values(SETTINGS_KEY), settings)
                if switches.get("TARVEL_WEBVIEW2_STANDIN_CONTROLLER_FAILS"):
                    # The window was there when its web view failed.
                    self.assertEqual(len(run.calls("ICoreWebView2Environment::CreateCoreWebView2Controller")), 1)
                    self.assertEqual(len(run.events("controllerFailed")), 1)


if __name__ == "__main__":
    unittest.main()
