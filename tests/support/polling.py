"""Waiting for what the launcher does in its own time, in the end-to-end tests."""

import time


def wait_for(condition, timeout=60):
    """Polls `condition` every 0.1 s; fails the test when it still is not true after `timeout` s."""
    deadline = time.time() + timeout
    while not condition():
        if time.time() >= deadline:
            raise AssertionError(f"timed out after {timeout} s")
        time.sleep(0.1)


def read_text(path):
    """A file the launcher may still be writing, as far as it has got (a cut character reads as U+FFFD)."""
    with open(path, encoding="utf-8", errors="replace") as text:
        return text.read()
