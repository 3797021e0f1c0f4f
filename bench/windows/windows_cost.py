#!/usr/bin/env python3
"""The Windows program's own cost under Wine, against the minimal WebView2 host built the same way
(minimal_webview2_host.cpp), both with the WebView2 stand-in in its scripted mode: its script asks
for the document once the program navigates. For each start: the time from the process's start to
each stand-in call on the way (environment, controller, Navigate) and to the answer of the document
request, and the process's private memory at that answer. Rounds run the two in a fresh random
order in one prefix, whose services are started first; the first round is not counted.

    windows_cost.py --build BENCH_WINDOWS_BUILD_DIR [--rounds N] [--json OUT]

Times come from the stand-in's log as it grows (looked at every millisecond), so each is late by
at most about a millisecond.
"""

import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from round_bench import round_bench_arguments, write_samples  # noqa: E402
from wine_display import WineDisplay, windows_path  # noqa: E402

# The stand-in's log lines each step is timed by, in order.
STEPS = (("environment", lambda line: line.get("call", "").startswith("CreateCoreWebView2Environment")),
         ("controller", lambda line: line.get("call", "").endswith("::CreateCoreWebView2Controller")),
         ("navigate", lambda line: line.get("call") == "ICoreWebView2::Navigate"),
         ("document", lambda line: line.get("event") in ("response", "unanswered", "unfiltered")))
DOCUMENT = "http://tarvel.localhost/"


def private_memory(pid):
    """The process's private memory in KiB, and its largest parts by what is mapped (an image's
    path; "anonymous" for the heaps, stacks and the images Wine copies in)."""
    parts, name = {}, "anonymous"
    with open(f"/proc/{pid}/smaps", encoding="utf-8", errors="replace") as smaps:
        for line in smaps:
            fields = line.split()
            if "-" in fields[0] and len(fields) >= 5 and not fields[0].endswith(":"):
                name = os.path.basename(fields[5]) if len(fields) > 5 else "anonymous"
            elif fields[0] in ("Private_Clean:", "Private_Dirty:"):
                parts[name] = parts.get(name, 0) + int(fields[1])
    largest = dict(sorted(parts.items(), key=lambda item: -item[1])[:6])
    return sum(parts.values()), largest


def measure(wine, command, standin, folder):
    os.makedirs(folder, exist_ok=True)
    log_path = os.path.join(folder, "standin.jsonl")
    script = os.path.join(folder, "script.json")
    with open(script, "w", encoding="utf-8") as out:
        json.dump([{"request": DOCUMENT, "context": "Document"}], out)
    env = {"LAUNCHER_TEST_NO_MESSAGE_BOX": "1", "LAUNCHER_TEST_WEBVIEW2_LOADER": windows_path(standin),
           "TARVEL_WEBVIEW2_STANDIN_LOG": windows_path(log_path),
           "TARVEL_WEBVIEW2_STANDIN_SCRIPT": windows_path(script)}
    start = time.monotonic()
    process = wine.start([windows_path(command[0]), *command[1:]], env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    times, seen, memory, parts = {}, 0, None, {}
    try:
        deadline = start + 60
        while len(times) < len(STEPS):
            if time.monotonic() > deadline or process.poll() is not None:
                raise RuntimeError(f"{os.path.basename(command[0])}: no {STEPS[len(times)][0]} step "
                                   f"(status {process.poll()})")
            now = time.monotonic()
            lines = []
            if os.path.exists(log_path):
                with open(log_path, encoding="utf-8") as log:
                    lines = [json.loads(text) for text in log if text.endswith("\n")]
            for line in lines[seen:]:
                for name, matches in STEPS:
                    if name not in times and matches(line):
                        times[name] = (now - start) * 1000
                        if name == "document":
                            memory, parts = private_memory(process.pid)
            seen = len(lines)
            time.sleep(0.001)
    finally:
        process.kill()
        process.wait()
    document = next(line for line in lines if line.get("event") in ("response", "unanswered", "unfiltered"))
    return {"ms": times, "private_kib": memory, "private_parts_kib": parts, "document_status": document.get("status")}


def main():
    parser = round_bench_arguments()
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    minimal = os.path.join(build, "bench", "minimal_webview2_host.exe")
    # "minimal-late" makes its window only once the environment is there, as the launcher does: the
    # difference to "minimal" is what the window costs; "minimal-imports" also imports the system
    # DLLs the launcher imports beyond it, made late too: the difference is what loading those costs.
    programs = {"launcher": [os.path.join(build, "tarvel-launcher.exe")], "minimal": [minimal],
                "minimal-late": [minimal, "--window-after-environment"],
                "minimal-imports": [os.path.join(build, "bench", "minimal_webview2_host_imports.exe"),
                                    "--window-after-environment"]}
    standin = os.path.join(build, "tests", "support", "win32", "webview2_standin", "webview2_standin.dll")
    samples = {name: [] for name in programs}
    folder = tempfile.mkdtemp(prefix="tarvel-wine-cost-")
    try:
        with WineDisplay(width=1600, height=900) as wine:
            for round_number in range(args.rounds + 1):
                order = list(programs)
                random.shuffle(order)
                for name in order:
                    sample = measure(wine, programs[name], standin, os.path.join(folder, f"{round_number}-{name}"))
                    if round_number > 0:
                        samples[name].append(sample)
                    print(f"round {round_number} {name:15} " + " ".join(f"{step} {ms:6.1f}" for step, ms in
                                                                      sample["ms"].items())
                          + f" ms, private {sample['private_kib'] / 1024:.1f} MiB", file=sys.stderr)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    write_samples(samples, args.json)


if __name__ == "__main__":
    main()
