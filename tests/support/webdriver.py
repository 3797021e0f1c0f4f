"""A small W3C WebDriver client for WebKitWebDriver, over plain HTTP (urllib).

WebKitWebDriver starts the given program itself, with its own environment and its own standard
output and error, so the environment of the program under test is the one handed to `WebDriver`,
and its output goes to `output` (a file) when one is given:

    with WebDriver(launcher, env) as driver:
        driver.execute_async("arguments[0](document.title)")
"""

import json
import socket
import subprocess
import time
import urllib.error
import urllib.request

ELEMENT = "element-6066-11e4-a52e-4f735466cecf"


class WebDriverError(RuntimeError):
    def __init__(self, status, value):
        super().__init__(f"{status}: {value}")
        self.status = status
        self.error = value.get("error") if isinstance(value, dict) else None


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class WebDriver:
    def __init__(self, binary, env, args=(), start_timeout=60, output=None):
        self.binary, self.env, self.args = binary, env, list(args)
        self.output = output
        self.start_timeout = start_timeout
        self.driver = None
        self.session = None
        self.base = None

    def __enter__(self):
        port = _free_port()
        self.base = f"http://127.0.0.1:{port}"
        output = self.output if self.output is not None else subprocess.DEVNULL
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=self.env,
                                       stdout=output, stderr=output)
        try:
            deadline = time.time() + self.start_timeout
            while True:
                try:
                    self._call("GET", "/status")
                    break
                except (urllib.error.URLError, ConnectionError):
                    if time.time() > deadline or self.driver.poll() is not None:
                        raise RuntimeError("WebKitWebDriver did not start")
                    time.sleep(0.1)
            capabilities = {"webkitgtk:browserOptions": {"binary": self.binary, "args": self.args}}
            value = self._call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
            self.session = value["sessionId"]
            self.command("POST", "/timeouts", {"script": 60000, "pageLoad": 60000, "implicit": 0})
        except BaseException:
            self._stop_driver()
            raise
        return self

    def __exit__(self, *exc):
        try:
            if self.session is not None:
                self.command("DELETE", "")
        except (WebDriverError, OSError):
            pass
        finally:
            self._stop_driver()

    def _stop_driver(self):
        if self.driver is not None and self.driver.poll() is None:
            self.driver.terminate()
            try:
                self.driver.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.driver.kill()
                self.driver.wait()

    def _call(self, method, path, body=None, timeout=120):
        data = None if body is None else json.dumps(body).encode("utf-8")
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read().decode("utf-8"))["value"]
        except urllib.error.HTTPError as error:
            payload = error.read().decode("utf-8", "replace")
            try:
                value = json.loads(payload)["value"]
            except (ValueError, KeyError):
                value = payload
            raise WebDriverError(error.code, value) from None

    def command(self, method, path, body=None):
        return self._call(method, f"/session/{self.session}{path}", body)

    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """Runs `script` as a function body; it answers by calling its last argument."""
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)})

    def url(self):
        return self.command("GET", "/url")

    def navigate(self, url):
        return self.command("POST", "/url", {"url": url})

    def find(self, css):
        return self.command("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]

    def find_all(self, css):
        return [e[ELEMENT] for e in self.command("POST", "/elements", {"using": "css selector", "value": css})]

    def text(self, element):
        return self.command("GET", f"/element/{element}/text")

    def click(self, element):
        return self.command("POST", f"/element/{element}/click", {})

    def wait_until(self, script, *args, timeout=60):
        """Polls a synchronous script until it returns a true value, and returns that value."""
        deadline = time.time() + timeout
        while True:
            value = self.execute(script, *args)
            if value or time.time() > deadline:
                return value
            time.sleep(0.2)
