#!/usr/bin/env python3
"""The long run: the real launcher on a virtual display with its feeds on loopback, for 30 minutes.

The statistics feed answers in turns 200 (the build's rows), 500, malformed JSON, 200 after a 10 s
stall, and a dropped connection; the update feed has nothing new. Meanwhile a WebDriver client
makes 20,000 statistics fetches through the page's `http` operations (each as the page's own poll
makes it) and 200 `connect` calls against a test prefix (a real user.reg, a recording stand-in for
`wine`), both spread evenly over the run. At every mark (the start, then every 5 minutes) new calls
pause until every call has settled and the feed has been quiet for longer than its stall, and then
each process of the launcher (the program and WebKit's web and network processes) is measured:
RSS, PSS, open descriptors and threads (the fewest of five looks a second apart).

    soak.py --build BUILD_DIR [--json OUT]

    SOAK_MINUTES=30         the run's length; the call counts scale with it (20,000 and 200 for 30)
    SOAK_MARK_MINUTES=5     the time between marks
    SOAK_FETCHES, SOAK_CONNECTS   the call counts, when given

The goals, each with its verdict: from the first mark after the start on, no process's RSS grows
by more than 5 MiB, and its descriptors and threads stay the same; no call is left pending; the
hive parses and holds one complete set of values (those of the last connect).

The launcher must be built with the test hooks (the bench preset has them): they send the feed
host to the loopback server, trust its throw-away CA and let WebDriver drive the window.
"""

import argparse
import json
import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from feed_rows import feed_rows  # noqa: E402
from feed_server import WEB_HOST, FeedServer  # noqa: E402
from page_calls import INVOKE, READ_BODY  # noqa: E402
from process_tree import name_of, tree  # noqa: E402
from webdriver import WebDriver  # noqa: E402
from wine_prefix import WinePrefix, parse_hive  # noqa: E402
from xsession import XSession  # noqa: E402

TITLE = "^Тарвель$"
RAGE_PATH = r"C:\RAGEMP"
STATS_URL = f"https://{WEB_HOST}/stats.json"
STALL_MS = 10000
MAX_PENDING = 64  # calls under way at once; a stalled turn holds one for 10 s
RSS_GROWTH_LIMIT_KIB = 5 * 1024
SETTLE_TIMEOUT = 60
POOLED = "idle connection to the feed"
THREAD_LOOKS = 5

# Starts `count` statistics fetches and answers at once with the counters. Each fetch goes as the
# page's own poll goes (the page's http wrapper and fetchStats): prepare and send; for a status
# outside 200 to 299 the body is released unread; otherwise it is read to its end and parsed.
START_FETCHES = READ_BODY + """
const [url, count, done] = arguments;
const invoke = window.__TARVEL__.invoke;
const soak = window.__soak = window.__soak || {started: 0, settled: 0, outcomes: {}};
const count_outcome = (outcome) => {
  soak.outcomes[outcome] = (soak.outcomes[outcome] || 0) + 1;
  soak.settled += 1;
};
async function fetchOnce() {
  const rid = await invoke('plugin:http|fetch', {clientConfig: {method: 'GET', url, headers: [], data: null}});
  const answer = await invoke('plugin:http|fetch_send', {rid});
  if (answer.status < 200 || answer.status > 299) {
    invoke('plugin:http|fetch_cancel_body', {rid: answer.rid}).catch(() => {});
    return 'status ' + answer.status;
  }
  const text = await readBody(answer.rid);
  try {
    JSON.parse(text);
    return 'status 200, JSON';
  } catch (error) {
    return 'status 200, not JSON';
  }
}
for (let i = 0; i < count; ++i) {
  soak.started += 1;
  fetchOnce().then(count_outcome, (error) => count_outcome('error: ' + String(error).replace(/\\(.*\\)/, '(URL)')));
}
done({started: soak.started, settled: soak.settled});
"""

COUNTERS = "const s = window.__soak || {started: 0, settled: 0, outcomes: {}}; return s;"


def feed_routes(rows):
    """The statistics feed in its five turns, and an update feed with nothing new."""
    rows_json = json.dumps(rows)
    turns = [{"body": rows_json},
             {"status": 500, "body": "internal error"},
             {"body": rows_json[: len(rows_json) // 2]},
             {"body": rows_json, "stallMs": STALL_MS},
             {"drop": True}]
    return [{"path": "/stats.json", "headers": [["Content-Type", "application/json"]], "turns": turns},
            {"path": "/latest.json", "status": 204}]


def leading_numbers(path, names):
    """The number at the start of each named field of a /proc file of "Name: value" lines."""
    found = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            name, _, rest = line.partition(":")
            if name in names:
                found[name] = int(rest.split()[0])
    return found


def role_of(pid, launcher_pid):
    if pid == launcher_pid:
        return "launcher"
    name = name_of(f"/proc/{pid}/comm")
    if name.startswith("WebKitWebProces"):
        return "web"
    if name.startswith("WebKitNetworkPr"):
        return "network"
    return name


def connection_inodes(pid, port):
    """The socket inodes of the process's TCP connections to the loopback port `port`."""
    inodes = set()
    for table in ("tcp", "tcp6"):
        try:
            with open(f"/proc/{pid}/net/{table}", encoding="ascii") as lines:
                next(lines)
                for line in lines:
                    fields = line.split()
                    if int(fields[2].rsplit(":", 1)[1], 16) == port:
                        inodes.add(fields[9])
        except OSError:
            continue
    return inodes


def thread_names(pid):
    names = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            name = name_of(f"/proc/{pid}/task/{tid}/comm")
        except OSError:
            continue  # ended while being read
        names[name] = names.get(name, 0) + 1
    return names


def descriptor_kinds(pid, feed_port):
    """The process's open descriptors by kind (file, socket, pipe, anon_inode...); its connections
    to the feed are a kind of their own."""
    to_feed = connection_inodes(pid, feed_port)
    kinds = {}
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue  # closed while being read
        kind = target.split(":")[0] if ":" in target and not target.startswith("/") else "file"
        if kind == "socket" and target[len("socket:["):-1] in to_feed:
            kind = POOLED
        kinds[kind] = kinds.get(kind, 0) + 1
    return kinds


def measure(launcher_pid, feed_port):
    """RSS, PSS (KiB), descriptors and threads of each process of the launcher, by role. A mark is
    taken with no call under way, so a connection to the feed is an idle one that the HTTP client
    keeps for the next request: those are counted apart."""
    processes = {}
    for pid in tree(launcher_pid):
        try:
            memory = leading_numbers(f"/proc/{pid}/smaps_rollup", {"Rss", "Pss"})
            threads = leading_numbers(f"/proc/{pid}/status", {"Threads"})["Threads"]
            names = thread_names(pid)
            kinds = descriptor_kinds(pid, feed_port)
            role = role_of(pid, launcher_pid)
        except OSError:
            continue  # ended while being read
        processes[role if role not in processes else f"{role} {pid}"] = {
            "pid": pid, "rss_kib": memory["Rss"], "pss_kib": memory["Pss"], "fds": sum(kinds.values()),
            "pooled": kinds.get(POOLED, 0), "fd_kinds": kinds, "threads": threads, "thread_names": names}
    return processes


class Soak:
    def __init__(self, driver, feed, prefix, launcher_pid, seconds, fetches, connects):
        self.driver, self.feed, self.prefix = driver, feed, prefix
        self.launcher_pid = launcher_pid
        self.seconds, self.fetches, self.connects = seconds, fetches, connects
        self.connects_made = 0
        self.connect_failures = []
        self.last_ip = None
        self.paused = 0.0  # seconds spent at marks, added to the schedule
        self.started = self.settled = 0

    def counters(self):
        return self.driver.execute(COUNTERS)

    def take(self, counters):
        self.started, self.settled = counters["started"], counters["settled"]

    def run_until(self, start, until):
        """Starts the calls as they fall due until the run's clock (marks excluded) reaches `until`
        and every call due by then has been started."""
        while True:
            elapsed = min(until, time.monotonic() - start - self.paused)
            share = min(1.0, elapsed / self.seconds)
            due = int(self.fetches * share) - self.started
            room = MAX_PENDING - (self.started - self.settled)
            if min(due, room) > 0:
                self.take(self.driver.execute_async(START_FETCHES, STATS_URL, min(due, room)))
            else:
                self.take(self.counters())
            if self.connects_made < int(self.connects * share):
                self.connect()
            elif elapsed >= until and due <= 0:
                return
            time.sleep(0.2)

    def connect(self):
        self.connects_made += 1
        ip = f"{self.connects_made}.soak.korvan.invalid"
        answer = self.driver.execute_async(INVOKE, "connect", {"ip": ip})
        if answer != {"resolved": None}:
            self.connect_failures.append(answer)
        self.last_ip = ip

    def settle(self):
        """Waits until every call has settled and the feed has been quiet for longer than a stall;
        answers the calls still pending (0 unless one hangs)."""
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while True:
            counters = self.counters()
            pending = counters["started"] - counters["settled"]
            if pending == 0 or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        # The page's own poll (once a minute) takes its turns too; a mark waits out its stall.
        quiet_since, seen = time.monotonic(), len(self.feed.requests("/stats.json"))
        deadline = time.monotonic() + 2 * SETTLE_TIMEOUT
        while time.monotonic() - quiet_since < STALL_MS / 1000 + 10 and time.monotonic() < deadline:
            time.sleep(0.5)
            now = len(self.feed.requests("/stats.json"))
            if now != seen:
                quiet_since, seen = time.monotonic(), now
        return pending

    def mark(self, minute):
        began = time.monotonic()
        pending = self.settle()
        counters = self.counters()
        processes = measure(self.launcher_pid, self.feed.port)
        # Workers that come and go (JavaScriptCore's collector helpers, GLib's thread pools) are not
        # growth: a thread counts when it is there in every one of a few looks a second apart.
        for _ in range(THREAD_LOOKS - 1):
            time.sleep(1)
            for role, process in measure(self.launcher_pid, self.feed.port).items():
                if role in processes and process["threads"] < processes[role]["threads"]:
                    processes[role].update(threads=process["threads"], thread_names=process["thread_names"])
        sample = {"minute": minute, "pending": pending, "fetches_started": counters["started"],
                  "connects": self.connects_made, "processes": processes}
        self.paused += time.monotonic() - began
        return sample


def hive_verdict(prefix, last_ip):
    """Whether the hive parses and its settings key holds one complete set of the last values."""
    try:
        keys = parse_hive(prefix.hive())
    except ValueError as error:
        return False, f"the hive does not parse: {error}"
    settings = [values for key, values in keys if key == "Software\\\\RAGE-MP"]
    if len(settings) != 1:
        return False, f"{len(settings)} settings keys"
    names = [name for name, _ in settings[0]]
    if sorted(names) != sorted(set(names)):
        return False, f"values named twice: {names}"
    expected = {"other": "dword:00000007", "rage_path": RAGE_PATH, "launch2.ip": last_ip,
                "launch2.port": "22005", "launch2.params": "Tarvel Launcher"}
    if dict(settings[0]) != expected:
        return False, f"the settings key holds {dict(settings[0])}"
    others = [key for key, _ in keys if key != "Software\\\\RAGE-MP"]
    if others != ["Control Panel\\\\Desktop", "Software\\\\Wine\\\\Debug"]:
        return False, f"other keys changed: {others}"
    return True, f"{len(keys)} keys; the settings key holds the last connect's values once"


def verdicts(marks, soak, counters, pending_at_end, hive):
    """(goal, met, detail) for each goal."""
    found = []
    after_start = marks[1:] if len(marks) > 2 else marks
    roles = sorted(set.intersection(*(set(mark["processes"]) for mark in after_start)))
    for role in roles:
        values = [mark["processes"][role] for mark in after_start]
        growth = values[-1]["rss_kib"] - values[0]["rss_kib"]
        found.append((f"RSS growth of {role} ≤ 5 MiB", growth <= RSS_GROWTH_LIMIT_KIB, f"{growth / 1024:+.1f} MiB"))
        descriptors = [value["fds"] - value["pooled"] for value in values]
        pooled = [value["pooled"] for value in values]
        found.append((f"fds of {role} constant (the HTTP client's idle connections apart)", len(set(descriptors)) == 1,
                      " → ".join(map(str, descriptors))))
        if any(pooled):
            found.append((f"idle connections of {role} bounded by the calls under way at once",
                          max(pooled) <= MAX_PENDING, " → ".join(map(str, pooled))))
        threads = [value["threads"] for value in values]
        found.append((f"threads of {role} constant", len(set(threads)) == 1, " → ".join(map(str, threads))))
    for role in sorted(set().union(*(set(mark["processes"]) for mark in marks)) - set(roles)):
        found.append((f"{role} present at every mark", False, "came or went during the run"))
    pending = [mark["pending"] for mark in marks] + [pending_at_end]
    complete = counters["settled"] == counters["started"] == soak.fetches
    found.append(("no call left pending", not any(pending) and complete and not soak.connect_failures,
                  f"pending at the marks and the end: {pending}; fetches {counters['settled']}/{counters['started']}"
                  f" of {soak.fetches}; connects {soak.connects_made - len(soak.connect_failures)}/{soak.connects}"))
    runs = len(soak.prefix.wine_runs())
    found.append(("the updater was started once per connect", runs == soak.connects, f"{runs} starts"))
    found.append(("the hive parses and holds one complete set of values", *hive))
    return found


def print_progress(mark):
    shown = ", ".join(f"{role} {process['rss_kib'] / 1024:.1f} MiB, {process['fds']} fds, {process['threads']} threads"
                      for role, process in sorted(mark["processes"].items()))
    print(f"mark {mark['minute']:g} min: {shown}", file=sys.stderr, flush=True)


def print_table(marks, found, counters):
    print("fds: all open descriptors (of them, the HTTP client's idle connections to the feed)")
    print(f"{'mark':>6}  {'process':<10} {'RSS MiB':>8} {'PSS MiB':>8} {'fds':>9} {'threads':>7}")
    for mark in marks:
        for role, process in sorted(mark["processes"].items()):
            fds = f"{process['fds']} ({process['pooled']})"
            print(f"{mark['minute']:>4g} m  {role:<10} {process['rss_kib'] / 1024:8.1f} {process['pss_kib'] / 1024:8.1f} "
                  f"{fds:>9} {process['threads']:7d}")
    print("outcomes of the fetches:", ", ".join(f"{name}: {count}" for name, count in sorted(counters["outcomes"].items())))
    for goal, met, detail in found:
        print(f"{'met   ' if met else 'MISSED'} {goal}: {detail}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--json")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    minutes = float(os.environ.get("SOAK_MINUTES", "30"))
    mark_minutes = float(os.environ.get("SOAK_MARK_MINUTES", "5"))
    fetches = int(os.environ.get("SOAK_FETCHES", round(20000 * minutes / 30)))
    connects = int(os.environ.get("SOAK_CONNECTS", round(200 * minutes / 30)))
    scratch = tempfile.TemporaryDirectory(prefix="tarvel-soak-")
    output_path = os.path.join(scratch.name, "launcher-output")
    with scratch, FeedServer() as feed, XSession(1600, 900) as session, WinePrefix(rage_path=RAGE_PATH) as prefix, \
            open(output_path, "w", encoding="utf-8") as output:
        feed.set_routes(feed_routes(feed_rows(build)))
        env = prefix.environment(session.env)
        env.update(feed.launcher_environment(), TMPDIR=scratch.name, LAUNCHER_TEST_WEBDRIVER="1")
        with WebDriver(os.path.join(build, "tarvel-launcher"), env, output=output) as driver:
            launcher_pid = session.window_pid(session.wait_for_window(TITLE, timeout=120))
            driver.wait_until("return document.querySelectorAll('.server').length === 4")
            soak = Soak(driver, feed, prefix, launcher_pid, minutes * 60, fetches, connects)
            start = time.monotonic()
            marks = [soak.mark(0)]
            print_progress(marks[-1])
            minute = 0.0
            while minute < minutes:
                minute = min(minutes, minute + mark_minutes)
                soak.run_until(start, minute * 60)
                marks.append(soak.mark(minute))
                print_progress(marks[-1])
            pending_at_end = marks[-1]["pending"]
            counters = soak.counters()
        hive = hive_verdict(prefix, soak.last_ip)
        found = verdicts(marks, soak, counters, pending_at_end, hive)
    print_table(marks, found, counters)
    if args.json:
        os.makedirs(os.path.dirname(os.path.abspath(args.json)), exist_ok=True)
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump({"minutes": minutes, "fetches": fetches, "connects": connects, "marks": marks,
                       "outcomes": counters["outcomes"], "load": open("/proc/loadavg").read().split()[:3],
                       "goals": [{"goal": g, "met": m, "detail": d} for g, m, d in found]}, out, indent=1)
    return 0 if all(met for _, met, _ in found) else 1


if __name__ == "__main__":
    sys.exit(main())
