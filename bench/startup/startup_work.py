#!/usr/bin/env python3
"""The launcher's binary size (stripped) and the work it does before its window appears.

    startup_work.py --build BUILD_DIR [--json OUT] [--top N]

The work is counted by valgrind's callgrind (instructions, all threads of the launcher process;
the web and network processes are WebKit's own) from the start of the process until the main
window has been asked to show, on a virtual display. Costs are inclusive: a function's own
instructions and those of everything it calls.
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from xsession import XSession  # noqa: E402

SHOW = "launcher::shell::gtk::MainWindow::show*"
# Wrappers that only pass the cost on: listing them says nothing.
PASS_THROUGH = re.compile(r"\(below main\)|__libc_start|^main$|g_signal_emit|g_closure_invoke|marshal|"
                          r"_dl_catch|_dl_sysdep_start|dl_main|^0x|g_application_run|g_main_context_dispatch|"
                          r"std::function|_M_invoke|g_cclosure")


def stripped_size(binary, folder):
    stripped = os.path.join(folder, "stripped")
    subprocess.run(["strip", "-o", stripped, binary], check=True)
    return os.path.getsize(stripped)


def page_bytes(build):
    """The embedded page: the compressed bytes the table holds."""
    total = 0
    for path in glob.glob(os.path.join(build, "page", "**", "*"), recursive=True):
        if os.path.isfile(path):
            total += len(subprocess.run(["brotli", "-c", "-q", "11", "-w", "24", path], capture_output=True,
                                        check=True).stdout)
    return total


def profile(binary, folder):
    out = os.path.join(folder, "callgrind.out")
    with XSession(window_manager=False, compositor=False) as session:
        process = session.spawn(["valgrind", "--tool=callgrind", f"--dump-after={SHOW}",
                                 f"--callgrind-out-file={out}", binary])
        try:
            import time
            deadline = time.time() + 600
            while not os.path.exists(out + ".1"):
                if process.poll() is not None:
                    raise RuntimeError(f"the launcher ended under callgrind: {process.communicate()[1][-2000:]}")
                if time.time() > deadline:
                    raise TimeoutError("the window did not appear under callgrind")
                time.sleep(0.5)
            time.sleep(1)  # let the dump finish
        finally:
            process.terminate()
            process.communicate(timeout=60)
    return out + ".1"


def without_parameters(name):
    """"ns::f(int, g(x)) const" -> "ns::f"; "(anonymous namespace)" inside the name stays."""
    name = re.sub(r"\s*const$", "", name)
    if not name.endswith(")"):
        return name
    depth = 0
    for index in range(len(name) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(name[index], 0)
        if depth == 0:
            return re.sub(r"\[abi:\w+\]$", "", name[:index])
    return name


def annotate(dump):
    text = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", dump],
                          capture_output=True, text=True, check=True).stdout
    total = int(re.search(r"^([\d,]+) \(100\.0%\)\s+PROGRAM TOTALS", text, re.M).group(1).replace(",", ""))
    functions = {}
    for line in text.splitlines():
        match = re.match(r"^\s*([\d,]+) \(\s*[\d.]+%\)\s+\S*?:(.*) \[(.*)\]$", line)
        if match:
            name = without_parameters(re.sub(r"'\d+$", "", match.group(2)))
            functions.setdefault(name, (int(match.group(1).replace(",", "")), os.path.basename(match.group(3))))
    return total, functions


def phases(total, functions):
    """The start-up in steps, each the inclusive cost of the functions named (minus the named
    parts of it that are listed on their own)."""
    cost = lambda name: functions.get(name, (0, ""))[0]
    main = cost("main")
    gtk = cost("gtk_init")
    register = cost("g_application_register")
    context = cost("launcher::shell::gtk::(anonymous namespace)::makeContext")
    window = cost("launcher::shell::gtk::MainWindow::MainWindow") + cost("launcher::shell::gtk::MainWindow::show")
    http = cost("launcher::net::HttpClient::HttpClient")
    own = cost("launcher::app::runLauncher") - cost("launcher::app::ApplicationBuilder::run") - http
    rows = [
        ("loading and relocating the libraries, before main", total - main),
        ("gtk_init: GDK opens the display", gtk),
        ("the rest of GtkApplication's start-up (GTK parses its theme's CSS)", register - gtk),
        ("WebKit's web context (with an EGL display, Mesa's GL driver too)", context),
        ("the window and the web view", window),
        ("the HTTP client (libcurl and OpenSSL set-up)", http),
        ("the launcher's own set-up (context, facilities, bridge)", own),
    ]
    rows.append(("everything else", total - sum(value for _, value in rows)))
    return [{"step": step, "instructions": value} for step, value in rows]


def largest(total, functions, top):
    rows = []
    for name, (instructions, library) in sorted(functions.items(), key=lambda item: -item[1][0]):
        if PASS_THROUGH.search(name) or instructions > total:
            continue
        rows.append({"function": name, "library": library, "instructions": instructions})
        if len(rows) == top:
            break
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--top", type=int, default=15)
    parser.add_argument("--json")
    args = parser.parse_args()
    binary = os.path.join(os.path.abspath(args.build), "tarvel-launcher")
    with tempfile.TemporaryDirectory(prefix="tarvel-work-") as folder:
        size = stripped_size(binary, folder)
        total, functions = annotate(profile(binary, folder))
    result = {"stripped_bytes": size, "page_bytes": page_bytes(os.path.abspath(args.build)),
              "instructions": total, "phases": phases(total, functions),
              "largest": largest(total, functions, args.top)}
    if args.json:
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump(result, out)
    print(f"stripped {size} bytes; {total:,} instructions before the window shows", file=sys.stderr)
    for row in result["phases"]:
        print(f"  {row['instructions']:>13,} {100 * row['instructions'] / total:5.1f} %  {row['step']}", file=sys.stderr)


if __name__ == "__main__":
    main()
