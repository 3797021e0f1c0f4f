"""The Linux side of the WebView2 stand-in's browser mode: a loopback port where the stand-in, in a
Windows program under Wine, asks for a page, and a real Chromium (devtools_pipe.py) that shows it.
One relay and one Chromium serve a whole test module; each web view the stand-in makes gets a page
of its own, in a browser context of its own (its own profile).

    with ChromiumRelay() as relay:
        run = LauncherRun(..., env=relay.standin_environment())
        page = relay.wait_for_page()
        page.wait_for("document.querySelector('button') !== null", "the buttons")
        page.screenshot("e2e/windows_page/drawn.png")
        page.click(".server .base-button", index=2)

The wire: one JSON object a line each way. The stand-in sends {"op": ...} (navigate, reload,
addScript with an "id" the relay answers with {"reply": id, "identifier"}, removeScript, post,
view, background, answer, newWindow, focus, blur, focusEdge, key, close); the relay sends
{"event": ...} (request, committed, sameDocument, completed, message, processFailed, newWindow,
tabOut). What each means for the
WebView2 interfaces is in the stand-in's browser_page.hpp; each page is a RelayedPage (relayed_page.py).

What the program did that no runtime would do (a filtered request left unanswered) is kept in
`page.errors`; a relay or Chromium that fails or ends fails every wait with a message saying so.
"""

import socket
import threading
import time

from devtools_pipe import BrowserGone, DevToolsPipe, ProtocolError
from relayed_page import WAIT_TIMEOUT, RelayedPage, RelayError

__all__ = ["ChromiumRelay", "RelayError", "RelayedPage"]


class ChromiumRelay:
    def __init__(self):
        self.browser = None
        self.pages = []
        self.condition = threading.Condition()
        self.listener = None
        self.held_pages = {}
        self.failures = []
        # For the pages made from now on: every document-created script the stand-in adds fails;
        # top-level documents wait for the test's release_documents().
        self.refuse_scripts = False
        self.hold_documents = False

    def __enter__(self):
        try:
            self.browser = DevToolsPipe().__enter__()
        except (BrowserGone, TimeoutError) as error:
            raise RelayError(f"the relay's Chromium did not start: {error}") from None
        # Every new page is held before it runs: a window that one of ours opens waits for the
        # program's NewWindowRequested; our own pages go on at once.
        self.browser.listen(None, self._browser_event)
        self.browser.call("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True,
                                                   "flatten": True, "filter": [{"type": "page"}]})
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()
        return self

    def __exit__(self, *exc):
        if self.listener:
            self.listener.close()
        for page in list(self.pages):
            page.end()
        if self.browser:
            self.browser.__exit__(None, None, None)

    def standin_environment(self):
        """What puts the stand-in of a program started now in browser mode, reaching this relay."""
        return {"TARVEL_WEBVIEW2_STANDIN_RELAY": str(self.port)}

    def wait_for_page(self, count=1, timeout=WAIT_TIMEOUT):
        """The `count`-th page the stand-in asked for since the relay started (1: the first)."""
        deadline = time.time() + timeout
        with self.condition:
            while len(self.pages) < count:
                self.check_browser()
                left = deadline - time.time()
                if left <= 0:
                    raise RelayError(f"the stand-in asked the relay for no page within {timeout} s"
                                     + (f" (pages that could not be made: {self.failures})" if self.failures else ""))
                self.condition.wait(min(left, 0.5))
            return self.pages[count - 1]

    def check_browser(self):
        if self.browser.gone:
            raise RelayError(f"the relay's Chromium is gone: {self.browser.gone}")

    def _browser_event(self, method, params):
        if method != "Target.attachedToTarget":
            return
        info, session = params["targetInfo"], params["sessionId"]
        opener = next((page for page in self.pages if page.target == info.get("openerId")), None)
        if opener is not None:
            opener.opened(info, session)
            return
        with self.condition:
            self.held_pages[info["targetId"]] = session
            self.condition.notify_all()

    def session_of(self, target, timeout=30):
        """The session of a page the relay made itself, held until its set-up is done."""
        deadline = time.time() + timeout
        with self.condition:
            while target not in self.held_pages:
                self.check_browser()
                left = deadline - time.time()
                if left <= 0:
                    raise TimeoutError(f"Chromium attached no session to its new page within {timeout} s")
                self.condition.wait(min(left, 0.5))
            return self.held_pages.pop(target)

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            try:
                page = RelayedPage(self, connection)
            except (BrowserGone, ProtocolError, TimeoutError, RelayError) as error:
                with self.condition:
                    self.failures.append(str(error))
                connection.close()
                continue
            with self.condition:
                self.pages.append(page)
                self.condition.notify_all()
