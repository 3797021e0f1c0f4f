"""A headless Chromium (Debian's /usr/bin/chromium) driven through the DevTools protocol over its
pipe (--remote-debugging-pipe: the browser reads commands on its descriptor 3 and writes answers
and events on 4, each message JSON ended by a NUL byte).

    with DevToolsPipe() as browser:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.listen(session, lambda method, params: ...)
        browser.call("Page.navigate", {"url": "http://example.invalid/"}, session)

Every call waits a bounded time; a browser that ends or stops answering fails the call with a
message that says so, and every later call fails at once.
"""

import json
import os
import subprocess
import tempfile
import threading

CHROMIUM = "/usr/bin/chromium"
CALL_TIMEOUT = 30


class BrowserGone(RuntimeError):
    pass


class ProtocolError(RuntimeError):
    """Chromium refused a command."""


class DevToolsPipe:
    def __init__(self, arguments=()):
        self.arguments = list(arguments)
        self.process = None
        self.lock = threading.Lock()
        self.next_id = 0
        self.waiting = {}
        self.listeners = {}
        self.gone = None

    def __enter__(self):
        self.profile = tempfile.TemporaryDirectory(prefix="tarvel-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def descriptors():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        command = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                   "--disable-component-update", "--no-first-run", "--disable-sync", "--remote-debugging-pipe",
                   "--hide-scrollbars", "--mute-audio",
                   # Frames stay in the page's renderer, so that one session sees all their requests.
                   "--disable-features=IsolateOrigins,site-per-process",
                   "--user-data-dir=" + self.profile.name, *self.arguments, "about:blank"]
        try:
            self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.DEVNULL, pass_fds=(3, 4), preexec_fn=descriptors)
        except OSError as error:
            self.profile.cleanup()
            raise BrowserGone(f"Chromium ({CHROMIUM}) did not start: {error}") from None
        finally:
            os.close(to_browser_read)
            os.close(from_browser_write)
        threading.Thread(target=self._read, daemon=True).start()
        try:
            self.version = self.call("Browser.getVersion")["product"]
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        if self.process is None:
            return
        try:
            self.call("Browser.close", timeout=5)
        except (BrowserGone, TimeoutError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        self.process = None
        self.profile.cleanup()

    def listen(self, session, handler):
        """`handler(method, params)` gets the events of `session` (None: the browser's own), on the
        reading thread: it must not wait for an answer itself."""
        self.listeners[session] = handler

    def forget(self, session):
        self.listeners.pop(session, None)

    def send(self, method, params=None, session=None):
        """Sends a command; returns a waiter whose `result()` is the answer."""
        waiter = _Waiter(method)
        with self.lock:
            if self.gone:
                raise BrowserGone(self.gone)
            self.next_id += 1
            message = {"id": self.next_id, "method": method, "params": params or {}}
            if session:
                message["sessionId"] = session
            self.waiting[self.next_id] = waiter
            try:
                os.write(self.to_browser, json.dumps(message).encode() + b"\0")
            except OSError as error:
                self.waiting.pop(self.next_id)
                raise BrowserGone(f"Chromium took no command: {error}") from None
        return waiter

    def call(self, method, params=None, session=None, timeout=CALL_TIMEOUT):
        return self.send(method, params, session).result(timeout)

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = os.read(self.from_browser, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            pending += chunk
            *messages, pending = pending.split(b"\0")
            for raw in messages:
                self._dispatch(json.loads(raw))
        status = self.process.poll() if self.process else None
        with self.lock:
            self.gone = f"Chromium ended (status {status})" if status is not None else "Chromium closed its pipe"
            waiting, self.waiting = self.waiting, {}
        for waiter in waiting.values():
            waiter.fail(self.gone)
        for handler in list(self.listeners.values()):
            handler("Relay.browserGone", {"message": self.gone})
        os.close(self.from_browser)

    def _dispatch(self, message):
        if "id" in message:
            with self.lock:
                waiter = self.waiting.pop(message["id"], None)
            if waiter:
                waiter.settle(message)
            return
        handler = self.listeners.get(message.get("sessionId"))
        if handler:
            try:
                handler(message["method"], message.get("params", {}))
            except Exception as error:  # a handler's fault must not stop the reading
                print(f"devtools_pipe: {message['method']} handler failed: {error!r}", flush=True)


class _Waiter:
    def __init__(self, method):
        self.method = method
        self.done = threading.Event()
        self.answer = None
        self.error = None
        self.refused = False

    def settle(self, message):
        if "error" in message:
            self.error = f"{self.method}: {message['error'].get('message')}"
            self.refused = True
        self.answer = message.get("result", {})
        self.done.set()

    def fail(self, text):
        self.error = f"{self.method}: {text}"
        self.done.set()

    def result(self, timeout=CALL_TIMEOUT):
        if not self.done.wait(timeout):
            raise TimeoutError(f"Chromium gave no answer to {self.method} within {timeout} s")
        if self.error:
            raise (ProtocolError if self.refused else BrowserGone)(self.error)
        return self.answer
