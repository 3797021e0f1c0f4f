#!/usr/bin/env python3
"""The cost of an open, idle window. The launcher runs with its feeds served on loopback (the page
polls the statistics feed every minute; the update feed says there is nothing new), the bare
WebKitGTK program beside it, each on a virtual display of its own, over the same minutes. For
each program: the CPU time of its process tree as a share of one core, and the wake-ups of every
thread (context switches per second), so that a timer firing more often than its work needs
stands out. What the launcher writes on standard error in that normal start is kept too: nothing
is expected.

    idle_cost.py --build BUILD_DIR [--seconds 300] [--json OUT]

The launcher must be built with the test hooks (the bench preset has them): they send the feed
host to the loopback server and trust its throw-away CA.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from feed_rows import feed_rows  # noqa: E402
from feed_server import FeedServer  # noqa: E402
from process_tree import name_of, tree  # noqa: E402
from xsession import XSession  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
SETTLE_SECONDS = 20


def cpu_ticks(path):
    with open(path, encoding="utf-8") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime and stime


def snapshot(pid):
    """CPU ticks per process and (name, switches, ticks) per thread of the tree."""
    processes, threads = {}, {}
    for process in tree(pid):
        try:
            processes[process] = (name_of(f"/proc/{process}/comm"), cpu_ticks(f"/proc/{process}/stat"))
            for tid in os.listdir(f"/proc/{process}/task"):
                base = f"/proc/{process}/task/{tid}"
                switches = 0
                with open(f"{base}/status", encoding="utf-8") as status:
                    for line in status:
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches += int(line.split()[1])
                threads[(process, int(tid))] = (name_of(f"{base}/comm"), switches, cpu_ticks(f"{base}/stat"))
        except OSError:
            continue  # ended while being read
    return processes, threads


def cost(before, after, seconds):
    (processes_before, threads_before), (processes_after, threads_after) = before, after
    ticks = sum(t for pid, (_, t) in processes_after.items()) - sum(
        t for pid, (_, t) in processes_before.items() if pid in processes_after)
    rows = []
    for key, (name, switches, thread_ticks) in threads_after.items():
        _, switches_before, ticks_before = threads_before.get(key, (name, 0, 0))
        process_name = processes_after[key[0]][0]
        rows.append({"process": process_name, "thread": name, "tid": key[1],
                     "wakeups_per_s": (switches - switches_before) / seconds,
                     "cpu_s": (thread_ticks - ticks_before) / TICK})
    rows.sort(key=lambda row: -row["wakeups_per_s"])
    return {"cpu_percent": 100.0 * ticks / TICK / seconds, "cpu_s": ticks / TICK, "threads": rows}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--seconds", type=float, default=300)
    parser.add_argument("--json")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    with FeedServer() as feed, XSession() as launcher_x, XSession() as bare_x, \
            tempfile.TemporaryFile() as launcher_errors:
        feed.set_routes([{"path": "/stats.json", "headers": [["Content-Type", "application/json"]],
                          "body": json.dumps(feed_rows(build))},
                         {"path": "/latest.json", "status": 204}])
        quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
        launcher = subprocess.Popen([os.path.join(build, "tarvel-launcher")],
                                    env={**launcher_x.env, **feed.launcher_environment()},
                                    stdout=subprocess.DEVNULL, stderr=launcher_errors)
        bare = subprocess.Popen([os.path.join(build, "bench", "bare_webview"), "--launcher-settings"], env=bare_x.env,
                                **quiet)
        try:
            launcher_x.wait_for_window("^Тарвель$", timeout=120, process=launcher)
            bare_x.wait_for_window("^Тарвель$", timeout=120, process=bare)
            time.sleep(SETTLE_SECONDS)
            polls_before = len(feed.requests("/stats.json"))
            before = {"launcher": snapshot(launcher.pid), "bare": snapshot(bare.pid)}
            start = time.monotonic()
            time.sleep(args.seconds)
            after = {"launcher": snapshot(launcher.pid), "bare": snapshot(bare.pid)}
            seconds = time.monotonic() - start
            polls = len(feed.requests("/stats.json")) - polls_before
        finally:
            for process in (launcher, bare):
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        launcher_errors.seek(0)
        stderr = launcher_errors.read().decode("utf-8", "replace")
    result = {name: cost(before[name], after[name], seconds) for name in before}
    result["launcher_stderr"] = stderr
    result["seconds"] = seconds
    result["feed_polls"] = polls
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(result, out)
    for name in ("launcher", "bare"):
        print(f"{name}: {result[name]['cpu_percent']:.3f} % of one core over {seconds:.0f} s", file=sys.stderr)
        for row in result[name]["threads"][:8]:
            print(f"  {row['process'][:15]:15} {row['thread'][:15]:15} {row['wakeups_per_s']:7.2f} wake-ups/s "
                  f"{row['cpu_s']:6.2f} s", file=sys.stderr)
    print(f"feed polls: {polls}", file=sys.stderr)
    print(f"launcher's standard error: {stderr!r}", file=sys.stderr)


if __name__ == "__main__":
    main()
