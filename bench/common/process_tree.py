"""The processes of a running program, as /proc shows them: the program and every process below it
(WebKit's web and network processes, and what starts them)."""

import os


def _stat_fields(pid):
    with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as stat:
        return stat.read().rsplit(")", 1)[1].split()


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if int(_stat_fields(entry)[1]) == pid:
                    found.append(int(entry))
            except OSError:
                continue  # ended while being read
    return found


def tree(pid):
    """The process and all its descendants, the process first."""
    pids, queue = [], [pid]
    while queue:
        current = queue.pop()
        pids.append(current)
        queue.extend(children(current))
    return pids


def name_of(path):
    """The command name in a comm file (/proc/PID/comm or /proc/PID/task/TID/comm)."""
    with open(path, encoding="utf-8", errors="replace") as comm:
        return comm.read().strip()
