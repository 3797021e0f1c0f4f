#!/usr/bin/env python3
"""Start-up to the first paint of the server list, and memory after it, in one session: the
launcher, the bare WebKitGTK program (the floor, with WebKit's defaults; "bare-same" makes the
launcher's engine settings as they were before the launcher's own engine choices, "bare-js" also
runs one line of script) and Debian's Chromium in app mode showing the same built page (a peer).
"bare-choices" also makes the launcher's later engine choices: the floor for a program that makes
them. Each "launcher-without-X" leaves one of the launcher's engine choices at WebKit's default (a test
hook of the bench build), so each choice's effect is the difference to "launcher";
"launcher-small-theme" gives the launcher an empty GTK theme, to show what GTK's theme costs.
Rounds run them all in a fresh random order, each with a fresh profile, on one virtual display with
a window manager and a compositor, so the machine's state weighs on all of them alike. The first
round warms the caches and is not counted.

    first_paint.py --build BUILD_DIR [--rounds N] [--json OUT] [--cold]

With --cold, only the launcher, "bare-same" and Chromium run, each after the page cache is dropped
(`sync; echo 3 > /proc/sys/vm/drop_caches`, as root), and every round counts; where that is
refused, the JSON says {"not_measured": why}. Each sample also has what each process read from the
disk by the first paint.

The screen watcher (paint_watch) starts each program and reports when the green label of a
server's connect button first shows on the screen, then the PSS of the program's process tree
one second later.
"""

import functools
import http.server
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from round_bench import round_bench_arguments, write_samples  # noqa: E402
from xsession import XSession  # noqa: E402

WINDOW = ["--window-position=160,90", "--window-size=1280,720"]


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".woff2": "font/woff2", ".webp": "image/webp"}

    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(PageHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


COLD_PROGRAMS = ("launcher", "bare-same", "chromium")


def drop_caches():
    """Empties the page cache, so that the next start reads its files from the disk; the reason
    when that is refused."""
    subprocess.run(["sync"], check=True)
    try:
        with open("/proc/sys/vm/drop_caches", "w", encoding="ascii") as control:
            control.write("3\n")
    except OSError as error:
        return f"the page cache cannot be dropped here ({error.strerror})"
    return None


# The launcher's engine choices, by the names its test hook LAUNCHER_TEST_ENGINE_DEFAULTS knows.
CHOICES = ("dmabuf-renderer", "render-device", "script-jit")


def small_theme(profile):
    """An empty GTK theme in the profile, for the run that shows what parsing the real one costs."""
    folder = os.path.join(profile, "data", "themes", "Empty", "gtk-3.0")
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "gtk.css"), "w").close()
    return {"GTK_THEME": "Empty"}


def programs(build, page_url):
    """Each program: (its command for a profile, extra environment for that profile)."""
    launcher = os.path.join(build, "tarvel-launcher")
    table = {
        "launcher": lambda profile: [launcher],
        "bare": lambda profile: [os.path.join(build, "bench", "bare_webview")],
        "bare-same": lambda profile: [os.path.join(build, "bench", "bare_webview"), "--launcher-settings"],
        "bare-js": lambda profile: [os.path.join(build, "bench", "bare_webview"), "--launcher-settings", "--one-script"],
        "bare-choices": lambda profile: [os.path.join(build, "bench", "bare_webview"), "--launcher-settings",
                                         "--engine-choices"],
        "chromium": lambda profile: [
            "chromium", "--no-sandbox", "--test-type", f"--user-data-dir={profile}/chromium", "--no-first-run",
            "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-gpu", "--password-store=basic", *WINDOW, f"--app={page_url}"],
        "launcher-small-theme": lambda profile: ([launcher], small_theme(profile)),
    }
    for choice in CHOICES:
        table[f"launcher-without-{choice}"] = (
            lambda profile, choice=choice: ([launcher], {"LAUNCHER_TEST_ENGINE_DEFAULTS": choice}))
    return table


def command_and_environment(entry, profile):
    made = entry(profile)
    return made if isinstance(made, tuple) else (made, {})


def measure(session, watch, command, profile, shader_cache, extra_env=None, watch_options=()):
    env = dict(session.env)
    env.update(extra_env or {})
    env.update(HOME=f"{profile}/home", XDG_DATA_HOME=f"{profile}/data", XDG_CACHE_HOME=f"{profile}/cache",
               XDG_CONFIG_HOME=f"{profile}/config", MESA_SHADER_CACHE_DIR=shader_cache)
    os.makedirs(env["HOME"], exist_ok=True)
    done = subprocess.run([watch, *watch_options, "--", *command], env=env, capture_output=True, text=True, timeout=180)
    if done.returncode != 0:
        raise RuntimeError(f"{command[0]}: {done.stderr.strip()}")
    sample = json.loads(done.stdout)
    sample["stderr"] = done.stderr[-4000:]  # what the program wrote there (the watcher writes only on failure)
    return sample


def main():
    parser = round_bench_arguments()
    parser.add_argument("--cold", action="store_true")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    watch = os.path.join(build, "bench", "paint_watch")
    if args.cold and (refused := drop_caches()):
        print(f"first_paint.py: cold start not measured: {refused}", file=sys.stderr)
        if args.json:
            with open(args.json, "w", encoding="utf-8") as out:
                json.dump({"not_measured": refused}, out)
        return
    server = serve(os.path.join(build, "page"))
    table = programs(build, f"http://127.0.0.1:{server.server_address[1]}/")
    if args.cold:
        table = {name: table[name] for name in COLD_PROGRAMS}
    samples = {name: [] for name in table}
    # Mesa's compiled shaders belong to the machine rather than to a profile: that cache is kept
    # across runs, as on a desktop where GL has been used before.
    shader_cache = tempfile.mkdtemp(prefix="tarvel-shaders-")
    with XSession(width=1600, height=900) as session:
        for round_number in range(0 if args.cold else 1, args.rounds + 1):
            order = list(table)
            random.shuffle(order)
            for name in order:
                profile = tempfile.mkdtemp(prefix="tarvel-paint-")
                try:
                    command, extra_env = command_and_environment(table[name], profile)
                    if args.cold:
                        drop_caches()
                    sample = measure(session, watch, command, profile, shader_cache, extra_env)
                finally:
                    shutil.rmtree(profile, ignore_errors=True)
                if round_number > 0:
                    samples[name].append(sample)
                print(f"round {round_number} {name:34} {sample['first_paint_ms']:8.1f} ms "
                      f"{sample['pss_kib'] / 1024:7.1f} MiB", file=sys.stderr)
    server.shutdown()
    shutil.rmtree(shader_cache, ignore_errors=True)
    write_samples(samples, args.json)


if __name__ == "__main__":
    main()
