#!/usr/bin/env python3
"""Prints the table of every figure and ratio from the results bench/run wrote.

    report.py RESULTS_DIR [--readme README]

With --readme the table also replaces the one in README between the markers below (bench/run
does so after a run of every part), so that the report there is always a run's.

Figures are medians with [min, max] over the rounds; a ratio is the ratio of the medians, with
the range of the round-by-round ratios (each round measures both sides back to back).
"""

import contextlib
import io
import json
import os
import pathlib
import statistics
import sys


def load(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as source:
        return json.load(source)


def spread(values, scale=1.0, digits=0):
    values = [v * scale for v in values]
    form = f"{{:.{digits}f}}"
    return f"{form.format(statistics.median(values))} [{form.format(min(values))}, {form.format(max(values))}]"


def ratio(ours, theirs):
    """Ratio of medians, and the range of the paired per-round ratios."""
    pairs = [a / b for a, b in zip(ours, theirs)]
    return statistics.median(ours) / statistics.median(theirs), min(pairs), max(pairs)


def ratio_text(value):
    return f"{value[0]:.2f} [{value[1]:.2f}, {value[2]:.2f}]"


def verdict(value, limit, at_most=True):
    return "met" if (value <= limit if at_most else value >= limit) else "missed"


def benchmark_runs(data, name, field="cpu_time"):
    return [b[field] for b in data["benchmarks"] if b.get("run_type") == "iteration" and b["run_name"] == name]


# What bench/run measures when no part is named.
EVERY_PART = ["truth", "cold", "windows", "assets", "verify", "download", "paint", "idle", "work"]

# The goal column numbers the goals of the current round; a figure of an earlier round's goals is
# kept in the table, so that what was met stays met, and is marked so.
KEPT = "kept"
GL_WARNING = "Disabled hardware acceleration because GTK failed to initialize GL"
CHOICE_LABELS = {"dmabuf-renderer": "WebKit's DMA-BUF renderer left on",
                 "render-device": "the render node left to EGL",
                 "script-jit": "JavaScriptCore's JIT left on"}


def comparison_rows(goal, what, values, changes, targets):
    """The launcher against its yardsticks, then each engine choice left out against the launcher."""
    rows = []
    for other, label in (("bare-same", "bare WebKitGTK with the launcher's engine settings"), ("chromium", "Chromium"),
                         ("bare", "bare WebKitGTK"), ("bare-choices", "bare WebKitGTK with the engine choices too")):
        if other in values:
            target, limit = targets.get(other, ("", None))
            r = ratio(values["launcher"], values[other])
            rows.append((goal, f"launcher / {label}", "", ratio_text(r), target,
                         verdict(r[0], limit) if limit is not None else ""))
    for name, label in changes.items():
        r = ratio(values[name], values["launcher"])
        rows.append((goal, f"{what}, {label[len('launcher'):].lstrip(', ')} / launcher", "", ratio_text(r), "", ""))
    return rows


def paint_rows(paint):
    """First paint (goal 3), memory after it (goal 4) and the GL warning (goal 5)."""
    rows = []
    get = lambda name, key: [s[key] for s in paint[name]]
    ms = {name: get(name, "first_paint_ms") for name in paint}
    pss = {name: get(name, "pss_kib") for name in paint}
    cpu = {name: get(name, "cpu_ms") for name in paint}
    labels = {"launcher": "launcher", "bare": "bare WebKitGTK (WebKit's defaults)",
              "bare-same": "bare WebKitGTK with the launcher's engine settings",
              "bare-js": "the same, running one line of script",
              "bare-choices": "bare WebKitGTK with the launcher's settings and its engine choices",
              "chromium": "Chromium --app"}
    labels = {name: label for name, label in labels.items() if name in paint}
    changes = {name: f"launcher, {CHOICE_LABELS[name[len('launcher-without-'):]]}"
               for name in paint if name.startswith("launcher-without-")}
    if "launcher-small-theme" in paint:
        changes["launcher-small-theme"] = "launcher with an empty GTK theme (not adopted)"
    for name, label in {**labels, **changes}.items():
        rows.append(("3", f"start to first paint, ms: {label}", spread(ms[name]), "", "", ""))
    for name in labels:
        rows.append(("3", f"CPU time to first paint, ms: {name}", spread(cpu[name]), "", "", ""))
    rows.extend(comparison_rows("3", "first paint", ms, changes, {"bare-same": ("<= 0.80", 0.80),
                                                                 "chromium": ("<= 0.50", 0.50)}))
    # Where the rest of the way to Chromium's half goes: how late the web process starts, and what
    # it takes on its own from its start to the first paint.
    web_start = {name: [next((p["start_ms"] for p in sample["processes"] if "WebProc" in p["name"]), None)
                        for sample in paint[name]] for name in ("launcher", "bare-same") if name in paint}
    for name, starts in web_start.items():
        if None in starts:
            continue
        rows.append(("3", f"web process started, ms after the program (10 ms ticks): {labels[name]}", spread(starts), "", "", ""))
    if "launcher" in web_start and None not in web_start["launcher"] and "chromium" in ms:
        alone = [paint_ms - start for paint_ms, start in zip(ms["launcher"], web_start["launcher"])]
        rows.append(("3", "the launcher's web process alone, its start to the first paint, ms", spread(alone), "", "", ""))
        r = ratio(alone, ms["chromium"])
        rows.append(("3", "that web process alone / Chromium (a floor for the launcher)", "", ratio_text(r), "", ""))
    for name, label in (("bare-same", "bare WebKitGTK with the same settings"),
                        ("bare-choices", "bare WebKitGTK with the engine choices too")):
        if name in ms:
            r = ratio(ms[name], ms["chromium"])
            rows.append(("3", f"{label} / Chromium (a floor)", "", ratio_text(r), "", ""))
    for name, label in {**labels, **changes}.items():
        rows.append(("4", f"PSS after first paint, MiB: {label}", spread(pss[name], 1 / 1024, 1), "", "", ""))
    rows.extend(comparison_rows("4", "PSS", pss, changes, {"bare-same": ("<= 1.0", 1.0), "chromium": ("report", None)}))
    for name in ("launcher", "bare-same", "bare-js", *[n for n in ("bare-choices",) if n in paint], *changes):
        parts = {}
        for sample in paint[name]:
            for process in sample["processes"]:
                kind = "web" if "WebProc" in process["name"] else "network" if "Network" in process["name"] else "ui"
                parts.setdefault(kind, []).append(process["pss_kib"] / 1024)
        text = ", ".join(f"{kind} {statistics.median(values):.1f}" for kind, values in sorted(parts.items()))
        rows.append(("4", f"PSS by process, MiB: {({**labels, **changes})[name]}", text, "", "", ""))
    for name in ("launcher", *[n for n in changes if n.endswith("dmabuf-renderer")]):
        if "stderr" in paint[name][0]:
            warned = sum(GL_WARNING in sample["stderr"] for sample in paint[name])
            rows.append(("5", f"runs that warned about GL on standard error: {({**labels, **changes})[name]}",
                         f"{warned} of {len(paint[name])}", "", "0" if name == "launcher" else "",
                         verdict(warned, 0) if name == "launcher" else ""))
    return rows


TRUTH_LABELS = {"launcher": "launcher", "bare-same": "bare WebKitGTK with the launcher's settings, fetch",
                "chromium": "Chromium --app, fetch"}


def truth_rows(truth):
    """Time to the feed's values on screen (goal 1), and where it goes on the feed's way."""
    rows = []
    ms = {name: [s["first_paint_ms"] for s in samples] for name, samples in truth.items()}
    for name, label in TRUTH_LABELS.items():
        rows.append(("1", f"start to the feed's values on screen, ms: {label}", spread(ms[name]), "", "", ""))
    for other, limit in (("chromium", 0.80), ("bare-same", 1.0)):
        r = ratio(ms["launcher"], ms[other])
        rows.append(("1", f"launcher / {TRUTH_LABELS[other]}", "", ratio_text(r), f"<= {limit:.2f}", verdict(r[0], limit)))
    for name, label in TRUTH_LABELS.items():
        way = [s["feed"] for s in truth[name]]
        connection = [w["connection_ms"] for w in way]
        request = [w["request_ms"] for w in way]
        answer = [w["answer_ms"] for w in way]
        frame = [s["first_paint_ms"] - w["answer_ms"] for s, w in zip(truth[name], way)]
        rows.append(("1", f"  the feed's way, ms after the start: {label}",
                     f"connection {statistics.median(connection):.0f}, request at the server "
                     f"{statistics.median(request):.0f}, answer back {statistics.median(answer):.0f}, "
                     f"then the frame +{statistics.median(frame):.0f}", "", "", ""))
    # The launcher warms up two connections to the feeds' host at its start (requests for "/"); its
    # update check and the page's feed then each take one of them.
    for path, label in (("/", "the launcher's connection warm-up"), ("/latest.json", "the launcher's update check")):
        found = [[r for r in s["feed"]["requests_before_truth"] if r["path"] == path] for s in truth["launcher"]]
        if all(found):
            rows.append(("1", f"  {label}, ms after the start",
                         f"connection {statistics.median(f[0]['connection_ms'] for f in found):.0f}, request at the "
                         f"server {statistics.median(f[0]['ms'] for f in found):.0f}", "", "", ""))
    return rows


COLD_LABELS = {"launcher": "launcher", "bare-same": "bare WebKitGTK with the launcher's settings",
               "chromium": "Chromium --app"}


def process_kind(name):
    return "web" if "WebProc" in name else "network" if "Network" in name else "ui"


def cold_rows(cold):
    """The first paint after the page cache was dropped (goal 2), with what each program read."""
    if "not_measured" in cold:
        return [("2", "cold start to first paint", f"not measured: {cold['not_measured']}", "", "<= 0.90", "")]
    rows = []
    ms = {name: [s["first_paint_ms"] for s in samples] for name, samples in cold.items()}
    for name, label in COLD_LABELS.items():
        rows.append(("2", f"cold start to first paint, ms: {label}", spread(ms[name]), "", "", ""))
    r = ratio(ms["launcher"], ms["bare-same"])
    rows.append(("2", f"cold: launcher / {COLD_LABELS['bare-same']}", "", ratio_text(r), "<= 0.90", verdict(r[0], 0.90)))
    r = ratio(ms["launcher"], ms["chromium"])
    rows.append(("2", "cold: launcher / Chromium --app", "", ratio_text(r), "report", ""))
    for name, label in COLD_LABELS.items():
        total = [sum(p["read_bytes"] for p in s["processes"]) / 2**20 for s in cold[name]]
        parts = {}
        for sample in cold[name]:
            kinds = {}
            for process in sample["processes"]:
                kind = "chromium" if name == "chromium" else process_kind(process["name"])
                kinds[kind] = kinds.get(kind, 0) + process["read_bytes"] / 2**20
            for kind, value in kinds.items():
                parts.setdefault(kind, []).append(value)
        by_process = ", ".join(f"{kind} {statistics.median(values):.0f}" for kind, values in sorted(parts.items()))
        rows.append(("2", f"read from disk by the first paint, MiB: {label}", f"{spread(total)} ({by_process})",
                     "", "report", ""))
    return rows


WINDOWS_STEPS = (("environment", "environment asked for"), ("controller", "controller asked for"),
                 ("navigate", "first Navigate"), ("document", "the document answered"))


def windows_rows(windows):
    """The Windows program under Wine against the minimal WebView2 host (goal 3)."""
    if "not_measured" in windows:
        return [("3", "the Windows program under Wine", f"not measured: {windows['not_measured']}", "", "", "")]
    rows = []
    get = lambda name, step: [s["ms"][step] for s in windows[name]]
    for name, label in (("launcher", "launcher"), ("minimal", "minimal WebView2 host")):
        rows.append(("3", f"Wine, ms from the start: {label}", ", ".join(
            f"{text} {statistics.median(get(name, step)):.0f}" for step, text in WINDOWS_STEPS), "", "", ""))
    for step, text in (("navigate", "first Navigate"), ("document", "the document answered")):
        for name, label in (("launcher", "launcher"), ("minimal", "minimal host")):
            rows.append(("3", f"Wine, start to {text}, ms: {label}", spread(get(name, step)), "", "", ""))
        r = ratio(get("launcher", step), get("minimal", step))
        rows.append(("3", f"Wine, start to {text}: launcher / minimal host", "", ratio_text(r), "<= 1.2",
                     verdict(r[0], 1.2)))
    memory = {name: [s["private_kib"] / 1024 for s in windows[name]] for name in ("launcher", "minimal")}
    for name, label in (("launcher", "launcher"), ("minimal", "minimal host")):
        rows.append(("3", f"Wine, private memory at the document's answer, MiB: {label}", spread(memory[name], 1, 1),
                     "", "", ""))
    r = ratio(memory["launcher"], memory["minimal"])
    rows.append(("3", "Wine, private memory: launcher / minimal host", "", ratio_text(r), "<= 1.5", verdict(r[0], 1.5)))
    # What the launcher spends before its first Navigate beyond the minimal host, and where: the
    # minimal host made like the launcher (window once the environment is there, the same system
    # imports) leaves the launcher's own work before the environment and between it and the
    # controller (the window and the web view's set-up).
    median = lambda name, step: statistics.median(get(name, step))
    extra = median("launcher", "navigate") - median("minimal", "navigate")
    text = f"{extra:.0f}"
    if "minimal-imports" in windows:
        step = lambda name, first, then: median(name, then) - (median(name, first) if first else 0)
        text += (f" (the window made after the environment {median('minimal-late', 'navigate') - median('minimal', 'navigate'):+.0f};"
                 f" the system imports {step('minimal-imports', None, 'environment') - step('minimal-late', None, 'environment'):+.0f};"
                 f" own work before the environment {step('launcher', None, 'environment') - step('minimal-imports', None, 'environment'):+.0f},"
                 f" environment to controller {step('launcher', 'environment', 'controller') - step('minimal-imports', 'environment', 'controller'):+.0f},"
                 f" controller to Navigate {step('launcher', 'controller', 'navigate') - step('minimal-imports', 'controller', 'navigate'):+.0f})")
        imports = [s["private_kib"] / 1024 for s in windows["minimal-imports"]]
        rows.append(("3", "Wine, private memory, MiB: the minimal host with the launcher's system imports",
                     spread(imports, 1, 1), "", "", ""))
    rows.append(("3", "Wine, the launcher's ms before its first Navigate beyond the minimal host's", text, "", "report", ""))
    for name, label in (("launcher", "launcher"), ("minimal", "minimal host")):
        parts = windows[name][0]["private_parts_kib"]
        rows.append(("3", f"Wine, largest private parts, MiB: {label}",
                     ", ".join(f"{part} {kib / 1024:.1f}" for part, kib in parts.items()), "", "", ""))
    return rows


def main():
    folder = sys.argv[1]
    rows = []  # (goal, measure, figure, ratio, target, verdict)

    truth = load(folder, "truth.json")
    if truth:
        rows.extend(truth_rows(truth))

    cold = load(folder, "cold_paint.json")
    if cold:
        rows.extend(cold_rows(cold))

    windows = load(folder, "windows.json")
    if windows:
        rows.extend(windows_rows(windows))

    # The earlier rounds' goals, kept.
    kept = []
    paint = load(folder, "first_paint.json")
    if paint:
        kept.extend(paint_rows(paint))

    assets = load(folder, "assets.json")
    if assets:
        serve = benchmark_runs(assets, "serveAssets")
        decode = benchmark_runs(assets, "brotliDecodeOnly")
        kept.append((KEPT, "serve every stored asset once, µs CPU", spread(serve), "", "", ""))
        kept.append((KEPT, "libbrotli decoding them (floor), µs CPU", spread(decode), "", "", ""))
        r = ratio(serve, decode)
        kept.append((KEPT, "serving / decoding", "", ratio_text(r), "<= 1.5", verdict(r[0], 1.5)))

    verify = load(folder, "verify.json")
    if verify:
        raw = benchmark_runs(verify, "rawBlake2b")
        sodium = benchmark_runs(verify, "sodiumBlake2b")
        pieces = benchmark_runs(verify, "verifyInPieces/16384")
        whole = benchmark_runs(verify, "verifyWholePackage")
        to_rate = lambda times: [256 / (t / 1000) for t in times]  # MiB/s from ms per 256 MiB
        kept.append(("1", "raw BLAKE2b-512 over 256 MiB (OpenSSL's libcrypto), MiB/s", spread(to_rate(raw)), "", "", ""))
        if sodium:
            kept.append(("1", "libsodium's BLAKE2b-512, which verified before, MiB/s", spread(to_rate(sodium)), "", "", ""))
        kept.append(("1", "verify in 16 KiB pieces (as downloaded), MiB/s", spread(to_rate(pieces)), "", "", ""))
        kept.append(("1", "verify the whole package at once, MiB/s", spread(to_rate(whole)), "", "", ""))
        r = ratio(to_rate(pieces), to_rate(raw))
        kept.append(("1", "verification / raw BLAKE2b throughput", "", ratio_text(r), ">= 0.9", verdict(r[0], 0.9, False)))

    download = load(folder, "download.json")
    if download:
        size = download["size_mib"]
        ours = [size / s for s in download["updater_seconds"]]
        curl = [size / s for s in download["curl_seconds"]]
        kept.append(("2", f"download + verify {size} MiB from nginx on loopback into a file, MiB/s", spread(ours), "", "", ""))
        kept.append(("2", "curl -o FILE from the same server, MiB/s", spread(curl), "", "", ""))
        r = ratio(ours, curl)
        kept.append(("2", "download + verify / curl throughput", "", ratio_text(r), ">= 0.9", verdict(r[0], 0.9, False)))
        for memory in download.get("memory", []):
            ours_peak = max(memory["updater_peak_kib"]) / 1024
            curl_peak = max(memory["curl_peak_kib"]) / 1024
            kept.append(("1", f"peak RSS of a {memory['size_mib']} MiB update, MiB (highest): download + verify / curl",
                         f"{ours_peak:.0f} / {curl_peak:.0f}", f"+{ours_peak - curl_peak:.0f} MiB", "<= curl + 32 MiB",
                         verdict(ours_peak - curl_peak, 32)))

    idle = load(folder, "idle.json")
    if idle:
        ours = idle["launcher"]
        kept.append((KEPT, f"idle CPU over {idle['seconds'] / 60:.0f} min, % of one core: launcher (all processes)",
                     f"{ours['cpu_percent']:.2f}", "", "<= 1 %", verdict(ours["cpu_percent"], 1.0)))
        kept.append((KEPT, "idle CPU, % of one core: bare WebKitGTK with the same settings", f"{idle['bare']['cpu_percent']:.2f}", "", "", ""))
        kept.append((KEPT, "feed polls in that time", str(idle["feed_polls"]), "", "1 a minute", ""))
        if "launcher_stderr" in idle:
            written = idle["launcher_stderr"]
            kept.append(("5", "bytes the launcher wrote on standard error in that normal start", str(len(written.encode())),
                         "", "0", verdict(len(written), 0)))
        # The launcher's own threads: the main thread (named after the program), the HTTP I/O thread
        # and the workers; every other thread of its processes is WebKit's or GLib's.
        own = [t for t in ours["threads"] if t["process"] == "tarvel-launcher" and
               t["thread"] in ("tarvel-launcher", "http-io", "worker")]
        rates = {}
        for thread in own:
            rates[thread["thread"]] = max(rates.get(thread["thread"], 0), thread["wakeups_per_s"])
        kept.append((KEPT, "wake-ups per s of the launcher's threads (busiest of each kind)",
                     ", ".join(f"{name} {rate:.2f}" for name, rate in sorted(rates.items())), "", "", ""))
        engine = max((t for t in ours["threads"] if t not in own), key=lambda t: t["wakeups_per_s"])
        kept.append((KEPT, f"most wake-ups of a WebKit thread ({engine['process']}/{engine['thread']}), per s",
                     f"{engine['wakeups_per_s']:.2f}", "", "", ""))

    work = load(folder, "startup_work.json")
    if work:
        kept.append((KEPT, "binary size, stripped, KiB (embedded page)",
                     f"{work['stripped_bytes'] / 1024:.0f} ({work['page_bytes'] / 1024:.0f})", "", "report", ""))
        kept.append(("3", "instructions before the window shows, millions", f"{work['instructions'] / 1e6:.0f}", "", "report", ""))
        for phase in work["phases"]:
            share = 100 * phase["instructions"] / work["instructions"]
            kept.append(("3", f"  {phase['step']}", f"{phase['instructions'] / 1e6:.0f} ({share:.0f} %)", "", "", ""))

    rows.extend((KEPT, *row[1:]) for row in kept)

    state = load(folder, "machine.json")
    if state and "seconds" in state:
        parts = state["parts"].replace(",", " ").split()
        every = parts == EVERY_PART
        rows.append(("4", f"bench/run ({'every part' if every else ' '.join(parts)}), minutes, build included",
                     f"{state['seconds'] / 60:.1f}", "", "<= 25" if every else "", verdict(state["seconds"], 1500) if every else ""))

    # By goal, this round's in their order and the kept figures last; within a goal as made.
    rows.sort(key=lambda row: (row[0] == KEPT, row[0]))
    headers = ("goal", "measure", "figure: median [min, max]", "ratio [min, max]", "target", "")
    widths = [max(len(str(row[i])) for row in [headers, *rows]) for i in range(len(headers))]
    line = lambda row: "| " + " | ".join(str(cell).ljust(width) for cell, width in zip(row, widths)) + " |"
    print(line(headers))
    print("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    for row in rows:
        print(line(row))
    if state:
        print(f"\n{state['cpus']} CPUs ({state['model']}), load average before/after each part: "
              + "; ".join(f"{part} {before}/{after}" for part, before, after in state["loads"]))


# The table in bench/README.md stands between these two lines; the prose around them is kept.
TABLE_START = "<!-- bench/report.py writes the table below from the last run: not edited by hand -->"
TABLE_END = "<!-- end of the table bench/report.py writes -->"


def write_table(readme, table):
    """Replaces what stands between the markers in README with TABLE; the rest stays as it is."""
    text = readme.read_text(encoding="utf-8")
    start, end = text.find(TABLE_START), text.find(TABLE_END)
    if start < 0 or end < start or text.count(TABLE_START) != 1 or text.count(TABLE_END) != 1:
        raise SystemExit(f"report.py: {readme} needs one line {TABLE_START!r} and, after it, one {TABLE_END!r}")
    updated = f"{text[:start + len(TABLE_START)]}\n\n{table.strip()}\n\n{text[end:]}"
    if updated != text:
        readme.write_text(updated, encoding="utf-8")


if __name__ == "__main__":
    if "--readme" in sys.argv[2:]:
        readme = pathlib.Path(sys.argv[sys.argv.index("--readme") + 1])
        with contextlib.redirect_stdout(io.StringIO()) as table:
            main()
        print(table.getvalue(), end="")
        write_table(readme, table.getvalue())
    else:
        main()
