"""A virtual X display for tests of the real window.

XSession starts Xvfb on a free display number with openbox (minimise, close requests) and
xcompmgr (so transparent parts of windows show the desktop), and offers small helpers around
xdotool, xprop and xwininfo. Use it as a context manager:

    with XSession(width=1600, height=900) as x:
        proc = x.spawn([launcher])
        window = x.wait_for_window("^Тарвель$")
"""

import contextlib
import fcntl
import os
import re
import shutil
import subprocess
import tempfile
import time

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUTPUT = os.path.join(REPO, "test-output")


def process_ended(pid):
    """Whether the process has ended (a zombie whose parent has not yet reaped it counts)."""
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii", errors="replace") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def stop(process):
    """Ends a program a test started, if it still runs, and collects its output."""
    if process.poll() is None:
        process.kill()
    process.communicate()


@contextlib.contextmanager
def _start_lock():
    """Held while a test session picks a display number and starts its server, or stops it: tests
    run side by side."""
    with open(os.path.join(tempfile.gettempdir(), "tarvel-test-xvfb.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def _stop(process):
    if process.poll() is None:
        process.terminate()  # Xvfb then removes its lock file and socket
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class XSession:
    def __init__(self, width=1600, height=900, window_manager=True, compositor=True):
        self.width, self.height = width, height
        self.window_manager, self.compositor = window_manager, compositor
        self.processes = []
        self.scratch = tempfile.mkdtemp(prefix="tarvel-x-")
        self.display = None  # chosen when the session starts
        self.server = None
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(
            HOME=os.path.join(self.scratch, "home"),
            XDG_DATA_HOME=os.path.join(self.scratch, "data"),
            XDG_CACHE_HOME=os.path.join(self.scratch, "cache"),
            XDG_CONFIG_HOME=os.path.join(self.scratch, "config"),
            XDG_STATE_HOME=os.path.join(self.scratch, "state"),
            XDG_RUNTIME_DIR=os.path.join(self.scratch, "runtime"),
            NO_AT_BRIDGE="1",
        )
        for key in ("HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)

    def __enter__(self):
        try:
            self._start_session()
        except BaseException:
            self.__exit__(None, None, None)  # nothing it started outlives the test
            raise
        return self

    def _start_session(self):
        self._start_display()
        self.run(["xsetroot", "-solid", "#3a6ea5"])
        if self.window_manager:
            self._start(["openbox"])
            self._wait_until("openbox did not start", lambda: "window id" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False))
        if self.compositor:
            self._start(["xcompmgr"])
            # It names the window that holds its compositing-manager selection after itself.
            self._wait_until("xcompmgr did not start", lambda: '"xcompmgr"' in self.run(
                ["xwininfo", "-root", "-children"], check=False))
        time.sleep(0.5)

    def _wait_until(self, failure, ready, timeout=30):
        """On a busy machine the helpers take a while; a test must not start before them."""
        deadline = time.time() + timeout
        while not ready():
            if time.time() > deadline:
                helper = failure.split()[0]
                with open(self._log(helper), errors="replace") as log:
                    raise RuntimeError(f"{failure}; it said: {log.read()[-2000:]}")
            time.sleep(0.05)

    def __exit__(self, *exc):
        # The display server goes last, and under the start lock: it gives up its lock file before
        # it has ended, and a server started on its number meanwhile would fail to listen while
        # clients still reached the old one.
        helpers = [process for process in self.processes if process is not self.server]
        for process in reversed(helpers):
            _stop(process)
        if self.server is not None:
            with _start_lock():
                _stop(self.server)
        shutil.rmtree(self.scratch, ignore_errors=True)

    def _start_display(self):
        """Starts Xvfb on a free display number, one session at a time (see _start_lock)."""
        with _start_lock():
            number = 100
            while os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
                number += 1
            self.display = f":{number}"
            self.env["DISPLAY"] = self.display
            # -noreset: by default the server resets whenever its last client leaves, and a client
            # that connects meanwhile (the next helper, on a busy machine) is refused.
            self.server = self._start(["Xvfb", self.display, "-screen", "0", f"{self.width}x{self.height}x24",
                                       "-nolisten", "tcp", "-noreset"])
            self._wait_until("Xvfb did not start", lambda: self.server.poll() is None and subprocess.run(
                ["xdpyinfo"], env=self.env, capture_output=True).returncode == 0, timeout=10)

    def _start(self, command):
        """Starts a helper of the session; what it says goes to a log that a failed start shows."""
        with open(self._log(command[0]), "ab") as log:
            process = subprocess.Popen(command, env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def _log(self, name):
        return os.path.join(self.scratch, name + ".log")

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise RuntimeError(f"{command} ended with status {result.returncode}: {result.stderr.strip()}")
        return result.stdout

    def spawn(self, command, extra_env=None):
        """Starts a program on the display; its output is captured for the test."""
        env = dict(self.env)
        env.update(extra_env or {})
        return subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def find_windows(self, title_pattern):
        result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title_pattern],
                                env=self.env, capture_output=True, text=True)
        return [int(line) for line in result.stdout.split()]

    def wait_for_windows(self, title_pattern, count=1, timeout=30, process=None):
        deadline = time.time() + timeout
        while time.time() < deadline:
            windows = self.find_windows(title_pattern)
            if len(windows) >= count:
                return windows
            if process is not None and process.poll() is not None:
                raise RuntimeError(f"the program ended early: {process.communicate()}")
            time.sleep(0.1)
        raise TimeoutError(f"fewer than {count} windows titled {title_pattern}")

    def wait_for_window(self, title_pattern, timeout=30, process=None):
        return self.wait_for_windows(title_pattern, 1, timeout, process)[0]

    def geometry(self, window):
        """(x, y, width, height) of the window's client area on the screen."""
        info = self.run(["xwininfo", "-id", str(window)])
        value = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
        return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")

    def property(self, window, name):
        return self.run(["xprop", "-id", str(window), name])

    def window_pid(self, window):
        """The process that owns the window (its _NET_WM_PID)."""
        return int(self.property(window, "_NET_WM_PID").split("=")[1])

    def screenshot(self, name):
        """Saves the whole screen under test-output/ and returns the path."""
        path = os.path.join(OUTPUT, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.run(["import", "-window", "root", path])
        return path

    def pixel(self, path, x, y):
        return self.run(["convert", path, "-format", f"%[hex:p{{{x},{y}}}]", "info:"]).strip()[:6].lower()

    def wait_for_pixel(self, name, x, y, colour, timeout=30):
        deadline = time.time() + timeout
        while True:
            path = self.screenshot(name)
            found = self.pixel(path, x, y)
            if found == colour or time.time() > deadline:
                return path, found
            time.sleep(0.1)
