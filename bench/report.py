#!/usr/bin/env python3
"""Prints the table of every figure and ratio from the results bench/run wrote.

    report.py RESULTS_DIR

Figures are medians with [min, max] over the rounds; a ratio is the ratio of the medians, with
the range of the round-by-round ratios (each round measures both sides back to back).
"""

import json
import os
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


def main():
    folder = sys.argv[1]
    rows = []  # (goal, measure, figure, ratio, target, verdict)

    paint = load(folder, "first_paint.json")
    if paint:
        rows.extend(paint_rows(paint))

    assets = load(folder, "assets.json")
    if assets:
        serve = benchmark_runs(assets, "serveAssets")
        decode = benchmark_runs(assets, "brotliDecodeOnly")
        rows.append((KEPT, "serve every stored asset once, µs CPU", spread(serve), "", "", ""))
        rows.append((KEPT, "libbrotli decoding them (floor), µs CPU", spread(decode), "", "", ""))
        r = ratio(serve, decode)
        rows.append((KEPT, "serving / decoding", "", ratio_text(r), "<= 1.5", verdict(r[0], 1.5)))

    verify = load(folder, "verify.json")
    if verify:
        raw = benchmark_runs(verify, "rawBlake2b")
        sodium = benchmark_runs(verify, "sodiumBlake2b")
        pieces = benchmark_runs(verify, "verifyInPieces/16384")
        whole = benchmark_runs(verify, "verifyWholePackage")
        to_rate = lambda times: [256 / (t / 1000) for t in times]  # MiB/s from ms per 256 MiB
        rows.append(("1", "raw BLAKE2b-512 over 256 MiB (OpenSSL's libcrypto), MiB/s", spread(to_rate(raw)), "", "", ""))
        if sodium:
            rows.append(("1", "libsodium's BLAKE2b-512, which verified before, MiB/s", spread(to_rate(sodium)), "", "", ""))
        rows.append(("1", "verify in 16 KiB pieces (as downloaded), MiB/s", spread(to_rate(pieces)), "", "", ""))
        rows.append(("1", "verify the whole package at once, MiB/s", spread(to_rate(whole)), "", "", ""))
        r = ratio(to_rate(pieces), to_rate(raw))
        rows.append(("1", "verification / raw BLAKE2b throughput", "", ratio_text(r), ">= 0.9", verdict(r[0], 0.9, False)))

    download = load(folder, "download.json")
    if download:
        size = download["size_mib"]
        ours = [size / s for s in download["updater_seconds"]]
        curl = [size / s for s in download["curl_seconds"]]
        rows.append(("2", f"download + verify {size} MiB from nginx on loopback into a file, MiB/s", spread(ours), "", "", ""))
        rows.append(("2", "curl -o FILE from the same server, MiB/s", spread(curl), "", "", ""))
        r = ratio(ours, curl)
        rows.append(("2", "download + verify / curl throughput", "", ratio_text(r), ">= 0.9", verdict(r[0], 0.9, False)))
        for memory in download.get("memory", []):
            ours_peak = max(memory["updater_peak_kib"]) / 1024
            curl_peak = max(memory["curl_peak_kib"]) / 1024
            rows.append(("1", f"peak RSS of a {memory['size_mib']} MiB update, MiB (highest): download + verify / curl",
                         f"{ours_peak:.0f} / {curl_peak:.0f}", f"+{ours_peak - curl_peak:.0f} MiB", "<= curl + 32 MiB",
                         verdict(ours_peak - curl_peak, 32)))

    idle = load(folder, "idle.json")
    if idle:
        ours = idle["launcher"]
        rows.append((KEPT, f"idle CPU over {idle['seconds'] / 60:.0f} min, % of one core: launcher (all processes)",
                     f"{ours['cpu_percent']:.2f}", "", "<= 1 %", verdict(ours["cpu_percent"], 1.0)))
        rows.append((KEPT, "idle CPU, % of one core: bare WebKitGTK with the same settings", f"{idle['bare']['cpu_percent']:.2f}", "", "", ""))
        rows.append((KEPT, "feed polls in that time", str(idle["feed_polls"]), "", "1 a minute", ""))
        if "launcher_stderr" in idle:
            written = idle["launcher_stderr"]
            rows.append(("5", "bytes the launcher wrote on standard error in that normal start", str(len(written.encode())),
                         "", "0", verdict(len(written), 0)))
        # The launcher's own threads: the main thread (named after the program), the HTTP I/O thread
        # and the workers; every other thread of its processes is WebKit's or GLib's.
        own = [t for t in ours["threads"] if t["process"] == "tarvel-launcher" and
               t["thread"] in ("tarvel-launcher", "http-io", "worker")]
        rates = {}
        for thread in own:
            rates[thread["thread"]] = max(rates.get(thread["thread"], 0), thread["wakeups_per_s"])
        rows.append((KEPT, "wake-ups per s of the launcher's threads (busiest of each kind)",
                     ", ".join(f"{name} {rate:.2f}" for name, rate in sorted(rates.items())), "", "", ""))
        engine = max((t for t in ours["threads"] if t not in own), key=lambda t: t["wakeups_per_s"])
        rows.append((KEPT, f"most wake-ups of a WebKit thread ({engine['process']}/{engine['thread']}), per s",
                     f"{engine['wakeups_per_s']:.2f}", "", "", ""))

    work = load(folder, "startup_work.json")
    if work:
        rows.append((KEPT, "binary size, stripped, KiB (embedded page)",
                     f"{work['stripped_bytes'] / 1024:.0f} ({work['page_bytes'] / 1024:.0f})", "", "report", ""))
        rows.append(("3", "instructions before the window shows, millions", f"{work['instructions'] / 1e6:.0f}", "", "report", ""))
        for phase in work["phases"]:
            share = 100 * phase["instructions"] / work["instructions"]
            rows.append(("3", f"  {phase['step']}", f"{phase['instructions'] / 1e6:.0f} ({share:.0f} %)", "", "", ""))

    state = load(folder, "machine.json")
    if state and "seconds" in state:
        parts = state["parts"].replace(",", " ").split()
        every = parts == ["assets", "verify", "download", "paint", "idle", "work"]
        rows.append(("6", f"bench/run ({'every part' if every else ' '.join(parts)}), minutes, build included",
                     f"{state['seconds'] / 60:.1f}", "", "<= 20" if every else "", verdict(state["seconds"], 1200) if every else ""))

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


if __name__ == "__main__":
    main()
