"""The processes a program started, as /proc shows them: WebKit's web and network processes are
children (or, sandboxed, grandchildren) of the program that owns the web view."""

import os

from xsession import process_ended


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat", encoding="utf-8") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[1]) == pid:
                found.append(int(entry))
    return found


def tree(pid):
    """`pid` and every process below it."""
    pids, queue = [], [pid]
    while queue:
        current = queue.pop()
        pids.append(current)
        queue.extend(children(current))
    return pids


def name_of(path):
    """The name in a /proc comm file (cut to 15 bytes by the kernel)."""
    with open(path, encoding="utf-8") as comm:
        return comm.read().strip()


def named_below(pid, name):
    """The processes below `pid` whose comm is `name` and that still run (not zombies)."""
    found = []
    for process in tree(pid)[1:]:
        try:
            if name_of(f"/proc/{process}/comm") == name and not process_ended(process):
                found.append(process)
        except OSError:
            continue  # it ended meanwhile
    return found
