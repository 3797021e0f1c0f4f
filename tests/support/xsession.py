"""A virtual X display for tests of the real window.

XSession starts Xvfb on a free display number with openbox (minimise, close requests) and
xcompmgr (so transparent parts of windows show the desktop), and offers small helpers around
xdotool, xprop and xwininfo. Use it as a context manager:

    with XSession(width=1600, height=900) as x:
        proc = x.spawn([launcher])
        window = x.wait_for_window("^Тарвель$")
"""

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


class XSession:
    def __init__(self, width=1600, height=900, window_manager=True, compositor=True):
        self.width, self.height = width, height
        self.window_manager, self.compositor = window_manager, compositor
        self.processes = []
        self.scratch = tempfile.mkdtemp(prefix="tarvel-x-")
        self.display = None  # chosen by Xvfb itself when it starts
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(
            HOME=os.path.join(self.scratch, "home"),
            XDG_DATA_HOME=os.path.join(self.scratch, "data"),
            XDG_CACHE_HOME=os.path.join(self.scratch, "cache"),
            XDG_CONFIG_HOME=os.path.join(self.scratch, "config"),
            XDG_RUNTIME_DIR=os.path.join(self.scratch, "runtime"),
            NO_AT_BRIDGE="1",
        )
        for key in ("HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)

    def __enter__(self):
        self._start_display()
        deadline = time.time() + 10
        while subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode != 0:
            if time.time() > deadline:
                raise RuntimeError("Xvfb did not start")
            time.sleep(0.05)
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
        return self

    def _wait_until(self, failure, ready, timeout=30):
        """On a busy machine the helpers take a while; a test must not start before them."""
        deadline = time.time() + timeout
        while not ready():
            if time.time() > deadline:
                raise RuntimeError(failure)
            time.sleep(0.05)

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def _start_display(self):
        """Starts Xvfb on the first free display number, which it picks and reports itself: tests
        that run side by side never race for one number."""
        read_end, write_end = os.pipe()
        try:
            self._start(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                         f"{self.width}x{self.height}x24", "-nolisten", "tcp"], pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            with os.fdopen(read_end, encoding="ascii") as report:
                read_end = None
                number = report.readline().strip()
        finally:
            for fd in (read_end, write_end):
                if fd is not None:
                    os.close(fd)
        if not number.isdigit():
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.env["DISPLAY"] = self.display

    def _start(self, command, pass_fds=()):
        process = subprocess.Popen(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   pass_fds=pass_fds)
        self.processes.append(process)
        return process

    def run(self, command, check=True):
        return subprocess.run(command, env=self.env, capture_output=True, text=True, check=check).stdout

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
