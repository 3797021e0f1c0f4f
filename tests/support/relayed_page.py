"""One web view's page in the relay's Chromium (chromium_relay.py): the stand-in's wire on one side,
the page's DevTools session on the other, and what a test does with the page in between."""

import base64
import json
import os
import queue
import subprocess
import threading
import time

from devtools_pipe import BrowserGone, ProtocolError

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUTPUT = os.path.join(REPO, "test-output")

# window.chrome.webview as WebView2's documentation describes it, run before any script of the
# program's in every document: postMessage goes to the relay through the protocol's binding (taken
# and hidden before the page's scripts run), the host's messages arrive as "message" events.
WEBVIEW_SCRIPT = r"""(() => {
  const send = globalThis.__tarvelRelayPost;
  delete globalThis.__tarvelRelayPost;
  const stringify = JSON.stringify;
  const top = window === window.top;
  const Message = MessageEvent;
  class WebView extends EventTarget {
    postMessage(value) {
      send(stringify({ top, source: location.href, json: stringify(value),
                       text: typeof value === 'string' ? value : null }));
    }
  }
  const webview = new WebView();
  Object.defineProperty(window, '__tarvelRelayDeliver', {
    value: (data) => webview.dispatchEvent(new Message('message', { data })) });
  if (!window.chrome) window.chrome = {};
  Object.defineProperty(window.chrome, 'webview', { value: webview, enumerable: true });
})();"""

# The WebView2 resource contexts of the protocol's resource types.
CONTEXTS = {"Document": "Document", "Stylesheet": "Stylesheet", "Image": "Image", "Media": "Media",
            "Font": "Font", "Script": "Script", "XHR": "XmlHttpRequest", "Fetch": "Fetch",
            "TextTrack": "TextTrack", "EventSource": "EventSource", "WebSocket": "Websocket",
            "Manifest": "Manifest", "SignedExchange": "SignedExchange", "Ping": "Ping",
            "CSPViolationReport": "CspViolationReport"}

# The page's elements in their Tab order, as an expression: focusable, shown, positive tab indexes
# first in their order, then the rest in the document's.
TAB_ORDER = """[...document.querySelectorAll(
    'a[href], button, input, select, textarea, iframe, summary, [tabindex], [contenteditable]')]
  .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0)
  .sort((a, b) => (a.tabIndex || Infinity) - (b.tabIndex || Infinity))"""

# The protocol's Shift bit, and the DOM's key and code of the Windows virtual keys a test types.
SHIFT = 8
VK_TAB = 0x09
NAMED_KEYS = {0x08: "Backspace", 0x09: "Tab", 0x0D: "Enter", 0x1B: "Escape", 0x21: "PageUp", 0x22: "PageDown",
              0x23: "End", 0x24: "Home", 0x25: "ArrowLeft", 0x26: "ArrowUp", 0x27: "ArrowRight", 0x28: "ArrowDown",
              0x2E: "Delete", 0x10: "Shift", 0x11: "Control", 0x12: "Alt"}


def key_names(vk, modifiers):
    """(key, code) of a Windows virtual key; a key outside the table is "Unidentified"."""
    if vk in NAMED_KEYS:
        name = NAMED_KEYS[vk]
        return name, (name + "Left" if vk in (0x10, 0x11, 0x12) else name)
    if vk == 0x20:
        return " ", "Space"
    if 0x30 <= vk <= 0x39:
        return chr(vk), f"Digit{chr(vk)}"
    if 0x41 <= vk <= 0x5A:
        return (chr(vk) if modifiers & SHIFT else chr(vk).lower()), f"Key{chr(vk)}"
    if 0x70 <= vk <= 0x7B:
        return f"F{vk - 0x6F}", f"F{vk - 0x6F}"
    return "Unidentified", ""


WAIT_TIMEOUT = 60
# The runtime completes a document-created script asynchronously, a while after the call; until
# then a navigation the host starts goes without it. The relay takes its time likewise.
SCRIPT_REGISTRATION_DELAY = 0.5


class RelayError(AssertionError):
    pass


class RelayedPage:
    """One web view's page in Chromium, and what a test does with it."""

    def __init__(self, relay, connection):
        self.relay = relay
        self.browser = relay.browser
        self.connection = connection
        self.send_lock = threading.Lock()
        self.condition = threading.Condition()
        self.errors = []
        self.requests = []
        self.navigations = []
        self.new_windows = []
        self.frame_messages = []
        self.crashes = 0
        self.refuse_scripts = relay.refuse_scripts
        self.holding = relay.hold_documents
        self.held = []
        self.reloads = 0
        self.renavigations = 0  # reloads Chromium refused, done as a navigation to the page instead
        self.cancelled = []
        self.visible = True
        self.size = (0, 0)
        self.scale = 1.0
        self.focused = False
        self.keys = []  # (key, "down" or "up") as they reached the page
        self.tab_outs = []  # "Next" or "Previous": each Tab that left the page
        self.closed = False
        self.connected = True
        self.url = None
        self.context = self.browser.call("Target.createBrowserContext", {"disposeOnDetach": False})["browserContextId"]
        self.target = self.browser.call("Target.createTarget",
                                        {"url": "about:blank", "browserContextId": self.context})["targetId"]
        self.session = relay.session_of(self.target)
        self.browser.listen(self.session, self._event)
        for method, params in [
                ("Page.enable", {}), ("Runtime.enable", {}),
                ("Runtime.addBinding", {"name": "__tarvelRelayPost"}),
                ("Page.addScriptToEvaluateOnNewDocument", {"source": WEBVIEW_SCRIPT}),
                ("Fetch.enable", {"patterns": [{"urlPattern": "*", "requestStage": "Request"}]}),
                ("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True}),
                ("Runtime.runIfWaitingForDebugger", {})]:
            self.call(method, params)
        self.scripts = queue.Queue()
        threading.Thread(target=self._add_scripts, daemon=True).start()
        threading.Thread(target=self._read, daemon=True).start()

    # What a test does.

    def call(self, method, params=None, timeout=30):
        try:
            return self.browser.call(method, params, self.session, timeout)
        except BrowserGone as error:
            raise RelayError(f"the relay's Chromium is gone: {error}") from None

    def evaluate(self, expression, timeout=30, user_gesture=False):
        """The value of a JavaScript expression in the page's top document (awaited when a promise);
        with `user_gesture` it runs as after a click (a window it opens is not blocked)."""
        answer = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True, "userGesture": user_gesture}, timeout)
        if "exceptionDetails" in answer:
            raise RelayError(f"{expression}: {answer['exceptionDetails'].get('text')}")
        return answer["result"].get("value")

    def wait_until(self, condition, what, timeout=WAIT_TIMEOUT):
        """Polls `condition()` (on this thread) until it is true."""
        deadline = time.time() + timeout
        while True:
            self.relay.check_browser()
            value = condition()
            if value:
                return value
            if time.time() > deadline:
                raise RelayError(f"no {what} within {timeout} s (errors: {self.errors})")
            time.sleep(0.2)

    def wait_for(self, expression, what, timeout=WAIT_TIMEOUT):
        """Waits until the expression is true in the page's top document."""
        def true():
            try:
                return self.evaluate(expression, timeout=10)
            except (RelayError, ProtocolError, TimeoutError):
                return False  # between documents
        return self.wait_until(true, what, timeout)

    def centre(self, selector, index=0):
        """The centre of the `index`-th element matching `selector`, in CSS pixels of the viewport."""
        box = self.evaluate(f"""(() => {{
            const element = document.querySelectorAll({json.dumps(selector)})[{index}];
            if (!element) return null;
            const box = element.getBoundingClientRect();
            return [box.left + box.width / 2, box.top + box.height / 2];
        }})()""")
        if box is None:
            raise RelayError(f"no element {selector} [{index}] in the page")
        return box

    def click(self, selector, index=0, times=1):
        """Clicks with the left button at the element's centre, as the protocol's mouse input; all
        `times` clicks go out in one batch, before any answer is awaited."""
        x, y = self.centre(selector, index)
        self.click_at(x, y, times)

    def click_at(self, x, y, times=1):
        waiters = []
        for _ in range(times):
            for kind in ("mousePressed", "mouseReleased"):
                waiters.append(self.browser.send("Input.dispatchMouseEvent", {
                    "type": kind, "x": x, "y": y, "button": "left", "buttons": 1 if kind == "mousePressed" else 0,
                    "clickCount": 1}, self.session))
        for waiter in waiters:
            waiter.result()

    def press(self, selector, index=0):
        """A left-button press with no release, at the element's centre."""
        x, y = self.centre(selector, index)
        self.call("Input.dispatchMouseEvent", {"type": "mousePressed", "x": x, "y": y, "button": "left",
                                               "buttons": 1, "clickCount": 1})
        self.call("Input.dispatchMouseEvent", {"type": "mouseReleased", "x": x, "y": y, "button": "left",
                                               "buttons": 0, "clickCount": 1})

    def screenshot(self, name):
        """Writes the page as Chromium draws it, with alpha, to test-output/NAME; returns the path. A
        hidden web view draws nothing: the picture is then wholly transparent."""
        path = os.path.join(OUTPUT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if not self.visible:
            width, height = self.size
            subprocess.run(["convert", "-size", f"{round(width * self.scale)}x{round(height * self.scale)}",
                            "xc:none", "png32:" + path], check=True)
            return path
        data = self.call("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))
        return path

    def wait_for_held_document(self, timeout=WAIT_TIMEOUT):
        self.wait_until(lambda: self.held, "top-level document request held", timeout)

    def release_documents(self):
        """Hands the held document requests to the stand-in, and every later one at once."""
        with self.condition:
            self.holding = False
            held, self.held = self.held, []
        for entry in held:
            self._send({"event": "request", **entry})

    def crash(self):
        """Ends the page's renderer, as a crash would."""
        self.browser.send("Page.crash", {}, self.session)
        self.wait_until(lambda: self.crashes, "renderer crash reported by Chromium", timeout=30)

    def wait_for_url(self, prefix, timeout=WAIT_TIMEOUT):
        return self.wait_until(lambda: self.url and self.url.startswith(prefix), f"page at {prefix}", timeout)

    # Between Chromium and the stand-in.

    def _send(self, message):
        data = (json.dumps(message) + "\n").encode()
        with self.send_lock:
            try:
                self.connection.sendall(data)
            except OSError:
                pass  # the stand-in is gone; its page ends in _read

    def _read(self):
        reader = self.connection.makefile("rb")
        try:
            for line in reader:
                try:
                    self._op(json.loads(line))
                except (BrowserGone, ProtocolError, TimeoutError, RelayError) as error:
                    self.errors.append(f"{line.decode(errors='replace').strip()[:200]}: {error}")
        except OSError:
            pass
        self.connected = False
        self.end()

    def opened(self, info, session):
        """A window the page opened: its first request, which names what it opens, waits for the
        program's NewWindowRequested; handled, the window closes before anything is fetched."""
        asked = []

        def event(method, params):
            if method == "Fetch.requestPaused" and not asked:
                asked.append(params["requestId"])
                self._send({"event": "newWindow", "url": params["request"]["url"], "target": info["targetId"],
                            "session": session, "request": params["requestId"]})
        self.browser.listen(session, event)
        self.browser.send("Fetch.enable", {"patterns": [{"urlPattern": "*", "requestStage": "Request"}]}, session)
        self.browser.send("Runtime.runIfWaitingForDebugger", {}, session)

    def end(self):
        """The page and its browser context go (the stand-in closed the view, or its program ended)."""
        with self.condition:
            if self.closed:
                return
            self.closed = True
        self.scripts.put(None)
        self.browser.forget(self.session)
        for method, params in [("Target.closeTarget", {"targetId": self.target}),
                               ("Target.disposeBrowserContext", {"browserContextId": self.context})]:
            try:
                self.browser.call(method, params, timeout=10)
            except (BrowserGone, ProtocolError, TimeoutError):
                pass
        try:
            self.connection.close()
        except OSError:
            pass

    def _op(self, message):
        op = message["op"]
        if op == "navigate":
            # Answered once the document's request is, which the stand-in answers on this thread.
            self._later("Page.navigate", {"url": message["url"]})
        elif op == "reload":
            self._reload()
        elif op == "addScript":
            self.scripts.put(message)
        elif op == "removeScript":
            self.call("Page.removeScriptToEvaluateOnNewDocument", {"identifier": message["identifier"]})
        elif op == "post":
            # Into the document shown now: a message posted before a navigation is lost with it.
            self.browser.send("Runtime.evaluate", {"expression": f"window.__tarvelRelayDeliver({message['json']})"},
                              self.session)
        elif op == "view":
            self.size, self.scale, self.visible = (message["width"], message["height"]), message["scale"], message["visible"]
            self.call("Emulation.setDeviceMetricsOverride", {
                "width": max(1, message["width"]), "height": max(1, message["height"]),
                "deviceScaleFactor": message["scale"], "mobile": False})
        elif op == "background":
            red, green, blue, alpha = message["color"]
            self.call("Emulation.setDefaultBackgroundColorOverride",
                      {"color": {"r": red, "g": green, "b": blue, "a": alpha / 255}})
        elif op == "answer":
            self._answer(message)
        elif op == "newWindow":
            self.new_windows.append({"url": message["url"], "handled": message["handled"]})
            if message["handled"]:
                self.browser.send("Target.closeTarget", {"targetId": message["target"]})
            else:
                self.browser.send("Fetch.disable", {}, message["session"])
                self.browser.send("Fetch.continueRequest", {"requestId": message["request"]}, message["session"])
        elif op in ("focus", "blur"):
            self.focused = op == "focus"
            self.call("Emulation.setFocusEmulationEnabled", {"enabled": self.focused})
        elif op == "focusEdge":
            self.evaluate(f"(() => {{ const order = {TAB_ORDER}; order.at({-1 if message['last'] else 0})?.focus(); }})()")
        elif op == "key":
            self._key(message)
        elif op == "close":
            self.end()
        else:
            self.errors.append(f"unknown op from the stand-in: {op}")

    def _key(self, message):
        """A key the view window got, as the protocol's key event: Windows' own sequence of a key
        down without its text, the character, and the key up (Chromium's on Windows does the same).
        Tab off the page's last element (Shift+Tab off its first) leaves the page: the stand-in is
        told instead, as the runtime raises MoveFocusRequested then."""
        modifiers = message["modifiers"]
        if message["type"] == "char":
            self.call("Input.dispatchKeyEvent", {"type": "char", "text": message["text"],
                                                 "unmodifiedText": message["text"], "modifiers": modifiers})
            return
        vk = message["vk"]
        key, code = key_names(vk, modifiers)
        down = message["type"] == "down"
        if down and vk == VK_TAB and not modifiers & ~SHIFT:
            backward = bool(modifiers & SHIFT)
            if self.evaluate(f"""(() => {{ const order = {TAB_ORDER};
                    return order.length === 0 || document.activeElement === order.at({0 if backward else -1}); }})()"""):
                self.tab_outs.append("Previous" if backward else "Next")
                self._send({"event": "tabOut", "backward": backward})
                return
        self.keys.append((key, message["type"]))
        self.call("Input.dispatchKeyEvent", {"type": "rawKeyDown" if down else "keyUp", "key": key, "code": code,
                                             "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk,
                                             "autoRepeat": message.get("repeat", False), "modifiers": modifiers})

    def _add_scripts(self):
        """Adds the stand-in's scripts in their order, each a while after it came, and answers."""
        while True:
            message = self.scripts.get()
            if message is None:
                return
            time.sleep(SCRIPT_REGISTRATION_DELAY)
            try:
                if self.refuse_scripts:
                    raise ProtocolError("the test refused the script")
                identifier = self.call("Page.addScriptToEvaluateOnNewDocument",
                                       {"source": message["source"]})["identifier"]
            except (RelayError, ProtocolError, TimeoutError) as error:
                # The stand-in's completion reports the failure.
                self._send({"reply": message["id"], "error": str(error)})
                continue
            self._send({"reply": message["id"], "identifier": identifier})

    def _later(self, method, params, refused=None):
        """Sends a command whose answer waits on the stand-in; a refusal runs `refused()`, or is an error."""
        waiter = self.browser.send(method, params, self.session)

        def settle():
            try:
                waiter.result(timeout=WAIT_TIMEOUT)
            except ProtocolError as error:
                if refused is None:
                    self.errors.append(str(error))
                else:
                    refused()
            except (BrowserGone, TimeoutError) as error:
                self.errors.append(str(error))
        threading.Thread(target=settle, daemon=True).start()

    def _reload(self):
        # The same target: the scripts and the interception stay with it. A target that refuses
        # navigates to its page again.
        self.reloads += 1
        def renavigate():
            self.renavigations += 1
            self._later("Page.navigate", {"url": self.url or "about:blank"})
        self._later("Page.reload", {}, refused=renavigate)

    def _answer(self, message):
        request = message["request"]
        action = message["action"]
        if action == "fulfill":
            body = message.get("bodyBase64")
            if body is None:
                body = base64.b64encode(message.get("body", "").encode()).decode()
            params = {"requestId": request, "responseCode": message["status"],
                      "responseHeaders": [{"name": name, "value": value} for name, value in message["headers"]],
                      "body": body}
            if message["reason"]:
                params["responsePhrase"] = message["reason"]
            self.browser.send("Fetch.fulfillRequest", params, self.session)
        elif action == "continue":
            self.browser.send("Fetch.continueRequest", {"requestId": request}, self.session)
        else:
            if action == "cancel":
                self.cancelled += [entry for entry in self.requests if entry["request"] == request]
            if action == "unanswered":
                self.errors.append(f"the program left a request its filter matched unanswered: {message['url']}")
            self.browser.send("Fetch.failRequest", {"requestId": request, "errorReason": "Aborted"}, self.session)

    def _event(self, method, params):
        # On the protocol's reading thread: nothing here waits for an answer.
        if method == "Fetch.requestPaused":
            frame = params.get("frameId")
            kind = params.get("resourceType", "Other")
            entry = {"request": params["requestId"], "url": params["request"]["url"],
                     "method": params["request"]["method"], "context": CONTEXTS.get(kind, "Other"),
                     "navigation": kind == "Document", "top": frame == self.target}
            self.requests.append(entry)
            with self.condition:
                if self.holding and entry["navigation"] and entry["top"]:
                    self.held.append(entry)
                    return
            self._send({"event": "request", **entry})
        elif method == "Page.frameNavigated":
            frame = params["frame"]
            if frame.get("parentId") is None:
                self.url = frame["url"] + frame.get("urlFragment", "")
                self._send({"event": "committed", "url": self.url})
        elif method == "Page.navigatedWithinDocument":
            if params["frameId"] == self.target:
                self.url = params["url"]
                self._send({"event": "sameDocument", "url": self.url})
        elif method == "Page.frameStoppedLoading":
            if params["frameId"] == self.target:
                self._send({"event": "completed", "url": self.url})
        elif method == "Runtime.bindingCalled":
            posted = json.loads(params["payload"])
            if posted["top"]:
                self._send({"event": "message", "source": posted["source"], "json": posted["json"],
                            "text": posted["text"]})
            else:
                # A child frame's message is its frame's own event, which the program does not hear.
                self.frame_messages.append(posted)
        elif method == "Inspector.targetCrashed":
            self.crashes += 1
            self._send({"event": "processFailed", "kind": "RenderProcessExited"})
        elif method == "Target.attachedToTarget":
            # A worker of the page's: it runs as it would without the relay.
            self.browser.send("Runtime.runIfWaitingForDebugger", {}, params["sessionId"])
        elif method == "Relay.browserGone":
            self.errors.append(params["message"])
