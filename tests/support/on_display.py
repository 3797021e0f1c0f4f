"""Runs a test program on a virtual X display of its own, without a window manager, for tests of
GTK widgets that need a display but no real window:

    on_display.py PROGRAM [ARGUMENT...]

The display is picked and started as the end-to-end sessions do (under their lock), so tests side
by side never race for a number; its exit status is the program's."""

import subprocess
import sys

from xsession import XSession

with XSession(640, 480, window_manager=False, compositor=False) as session:
    status = subprocess.run(sys.argv[1:], env=session.env).returncode
sys.exit(status)
