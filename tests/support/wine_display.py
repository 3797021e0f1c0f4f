"""A virtual X display with a window manager and a Wine prefix of its own, for tests of the Windows
program's window under Wine.

Wine's desktop process keeps the display of the process that started it, and in the prefix the
other Windows tests share it is started without one: windows can be made only in a prefix whose
services start on the display. Making a prefix takes about 7 s, so a test module makes one and
shares it. Everything started in the prefix ends with it, however the test ends.

    with WineDisplay() as wine:
        wine.set_dpi(192)
        status = wine.run([windows_path(program)], env={...}).returncode
        wine.registry_values(r"HKCU\\Software\\RAGE-MP")  # {"rage_path": ("REG_SZ", "C:\\...")}
"""

import os
import re
import shutil
import subprocess
import tempfile

from xsession import REPO, XSession

WINE_RUN = os.path.join(REPO, "tools", "wine-run")
# Where Wine 8 reads the system's DPI from, as Windows does; each program reads it as it starts.
DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
REG_VALUE = re.compile(r"^    (.*?)    (REG_[A-Z_]+)    ?(.*)$")


def windows_path(path):
    """The Linux path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WineDisplay:
    # Room for the window at 192 DPI (2560 × 1440) and around it.
    def __init__(self, width=3200, height=1800):
        self.session = XSession(width, height, compositor=False)
        self.root = None
        self.env = None

    def __enter__(self):
        try:
            self.session.__enter__()
            self.root = tempfile.mkdtemp(prefix="tarvel-wine-")
            self.env = dict(self.session.env, LAUNCHER_WINE_ROOT=self.root)
            subprocess.run([WINE_RUN, "--start-services"], env=self.env, check=True, timeout=180)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        try:
            if self.root is not None:
                # Ends the prefix's server and with it every Windows process still running in it.
                subprocess.run([WINE_RUN, "--stop-services"], env=self.env, check=False, timeout=120)
        finally:
            if self.root is not None:
                shutil.rmtree(self.root, ignore_errors=True)
                self.root = None
            self.session.__exit__(None, None, None)

    def environment(self, extra=None):
        env = dict(self.env)
        env.update(extra or {})
        return env

    def run(self, command, env=None, check=False, **options):
        """Runs a Windows program (its path as Wine sees it, or a Wine built-in such as `reg`)."""
        return subprocess.run([WINE_RUN, *command], env=self.environment(env), check=check, **options)

    def start(self, command, env=None, **options):
        """Starts a Windows program; the process is Wine's own for it (wine-run hands over)."""
        return subprocess.Popen([WINE_RUN, *command], env=self.environment(env), **options)

    def reg(self, *arguments):
        # Under LC_ALL=C, `reg add` mangles non-ASCII data.
        self.run(["reg", *arguments], env={"LC_ALL": "C.UTF-8"}, check=True, stdout=subprocess.DEVNULL,
                 stderr=subprocess.DEVNULL, timeout=60)

    def set_dpi(self, dpi):
        """The system DPI of programs started from now on (96 is 100 %)."""
        self.reg("add", DESKTOP_KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")

    def registry_values(self, key):
        """The key's values as {name: (type, data as `reg query` prints it)}; None when there is no
        such key. `reg query` prints non-ASCII characters as "?"."""
        query = self.run(["reg", "query", key], capture_output=True, text=True, timeout=60)
        if query.returncode != 0:
            return None
        values = {}
        for line in query.stdout.splitlines():
            found = REG_VALUE.match(line.rstrip("\r"))
            if found:
                values[found.group(1)] = (found.group(2), found.group(3))
        return values
