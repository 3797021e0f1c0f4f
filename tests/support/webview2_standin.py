"""Starts of the Windows program with the WebView2 stand-in (tests/support/win32/webview2_standin)
in place of the runtime, under a WineDisplay: the stand-in plays a script of page events and logs
every call the program makes and every event it plays, one JSON object a line.

    steps = [window_report(), call(1, "plugin:window|minimize", {"label": "main"}), close_window(2)]
    run = LauncherRun(wine, [windows_path(program)], folder, steps, standin=dll).finish()
    run.status, run.stderr, run.replies()[1], run.events("window")
"""

import json
import os
import subprocess
import time
import unittest

from wine_display import WineDisplay, windows_path

def build_files():
    """The test build's program, stand-in DLL and recording program, as launcher_windows_e2e_test
    (tests/CMakeLists.txt) names them in the environment."""
    return (os.environ["LAUNCHER_PROGRAM"], os.environ["LAUNCHER_WEBVIEW2_STANDIN"],
            os.environ["LAUNCHER_RECORDING_PROGRAM"])


def module_context(manager):
    """Enters `manager` for the rest of the test module (call it from setUpModule); it is left once
    the module's tests are done."""
    entered = manager.__enter__()
    unittest.addModuleCleanup(manager.__exit__, None, None, None)
    return entered


def module_wine_display():
    """A WineDisplay of the test module's own, stopped once its tests are done."""
    return module_context(WineDisplay())


# The stand-in puts the program's per-run call key, read from its injected script, in its place.
CALL_KEY = "@CALL_KEY@"


def call(call_id, command, args=None, key=CALL_KEY, source=None):
    """A page call as the page side of the bridge posts it: {"id", "text"}, the text being the
    bridge's own message. `source` is the posting document's URL (the page's, unless given)."""
    text = json.dumps({"cmd": command, "key": key, "payload": {"json": {} if args is None else args}})
    step = {"message": json.dumps({"id": call_id, "text": text})}
    if source is not None:
        step["source"] = source
    return step


def close_window(call_id):
    return call(call_id, "plugin:window|close", {"label": "main"})


def window_report():
    return {"window": True}


def process_failed(kind):
    """ProcessFailed with the kind's name as the SDK's enumerator reads in CamelCase
    ("RenderProcessExited"); "BrowserProcessExited" also closes the view."""
    return {"processFailed": kind}


def wait_for_file(path):
    return {"waitForFile": windows_path(path)}


def busy_until_file(path, every_ms):
    """The page hangs, reported unresponsive every `every_ms`, until the file exists."""
    return {"busyUntilFile": windows_path(path), "everyMs": every_ms}


class LauncherRun:
    """One start of the program: its script, the stand-in's log and its output in `folder`.
    `standin` None starts it without the stand-in (with the loader it finds itself). A variable of
    `env` given as None is left out (LAUNCHER_TEST_NO_MESSAGE_BOX: the player's messages in real
    message boxes)."""

    def __init__(self, wine, command, folder, steps, standin, env=None):
        os.makedirs(folder, exist_ok=True)
        self.log_path = os.path.join(folder, "standin.jsonl")
        script = os.path.join(folder, "script.json")
        with open(script, "w", encoding="utf-8") as out:
            json.dump(steps, out, ensure_ascii=False)
        environment = {"LAUNCHER_TEST_NO_MESSAGE_BOX": "1",
                       "TARVEL_WEBVIEW2_STANDIN_LOG": windows_path(self.log_path),
                       "TARVEL_WEBVIEW2_STANDIN_SCRIPT": windows_path(script)}
        if standin is not None:
            environment["LAUNCHER_TEST_WEBVIEW2_LOADER"] = windows_path(standin)
        environment.update(env or {})
        environment = {name: value for name, value in environment.items() if value is not None}
        self.stdout_path = os.path.join(folder, "stdout.txt")
        self.stderr_path = os.path.join(folder, "stderr.txt")
        with open(self.stdout_path, "wb") as stdout, open(self.stderr_path, "wb") as stderr:
            self.process = wine.start(command, env=environment, stdin=subprocess.DEVNULL, stdout=stdout,
                                      stderr=stderr)
        self.status = None

    def finish(self, timeout=120):
        """Waits for the program to end by itself; one still running then is ended and fails the test,
        as does a message loop the program ran inside one of the runtime's handlers (which the
        runtime forbids: its events stop meanwhile)."""
        try:
            self.status = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError(f"the program did not end within {timeout} s; it said: {self.stderr}") from None
        nested = self.events("nestedMessageLoop")
        if nested:
            raise AssertionError(f"a message loop ran inside a handler of the runtime's: {nested}")
        return self

    def running(self):
        return self.process.poll() is None

    @property
    def stdout(self):
        return _read(self.stdout_path)

    @property
    def stderr(self):
        return _read(self.stderr_path)

    def log(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as lines:
            # A line being written is not yet whole.
            return [json.loads(line) for line in lines if line.endswith("\n")]

    def events(self, name):
        return [entry for entry in self.log() if entry.get("event") == name]

    def calls(self, name):
        return [entry for entry in self.log() if entry.get("call") == name]

    def replies(self):
        """The program's replies to page calls, by call id: the bridge's answers, read."""
        replies = {}
        for posted in self.events("postedJson"):
            envelope = json.loads(posted["json"])
            if "id" in envelope:
                replies[envelope["id"]] = json.loads(envelope["text"])
        return replies

    def page_events(self, name):
        """The details of the host events `name` posted to the page ({"event", "detail"}), in order."""
        envelopes = [json.loads(posted["json"]) for posted in self.events("postedJson")]
        return [envelope["detail"] for envelope in envelopes if envelope.get("event") == name]

    def wait_until(self, condition, what, timeout=60):
        """Polls `condition` while the program runs."""
        deadline = time.time() + timeout
        while not condition():
            if not self.running():
                raise AssertionError(f"the program ended before {what}; it said: {self.stderr}")
            if time.time() > deadline:
                raise AssertionError(f"no {what} within {timeout} s")
            time.sleep(0.1)


def _read(path):
    with open(path, encoding="utf-8", errors="replace") as text:
        return text.read()
