#!/usr/bin/env python3
"""Time to truth: from a program's start to the first frame that shows the statistics feed's values
(the servers' online dots, red in the first paint, all drawn green; their bonus badges come in the
same update of the page), the feed
served over HTTPS on loopback behind a relay that delays each direction by 30 ms (delay_relay.py).
The launcher asks for the feed through its own host; its yardsticks, Chromium --app and the bare
WebKitGTK program with the launcher's settings, show the same built page whose calls go straight
to the feed with the browser's fetch (fetch-transport.js, run before the page's scripts). Chromium
maps the feed's host to the relay and trusts the certificate by its key; the bare program reaches
it through the relay's CONNECT port and accepts any certificate. The feed server adds
Access-Control-Allow-Origin for them. Nothing is kept between starts: each has a fresh profile.

    time_to_truth.py --build BUILD_DIR [--rounds N] [--json OUT]

For each start, besides the time: when the program opened the connection that carried the feed's
request, when the request reached the server and when the answer was handed back to the program
(all after the program's start), from the relay's and the server's logs.
"""

import base64
import hashlib
import json
import os
import random
import shutil
import ssl
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
from feed_rows import feed_rows  # noqa: E402
from round_bench import round_bench_arguments, write_samples  # noqa: E402
from feed_server import WEB_HOST, FeedServer  # noqa: E402
from first_paint import WINDOW, measure, serve  # noqa: E402
from xsession import XSession  # noqa: E402

DELAY_MS = 30
# Every server of the feed is online: the frame where the red dots of the first paint have all
# turned green. The bonus badges come in the same update of the page.
TRUTH = ["--colour", "00a63e", "--pixels", "300", "--replaces", "fb2c36:60"]


class Relay:
    def __init__(self, target, folder):
        self.log_path = os.path.join(folder, "relay.jsonl")
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "delay_relay.py"), "--target", str(target),
             "--delay-ms", str(DELAY_MS), "--log", self.log_path],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        words = self.process.stdout.readline().split()
        if len(words) != 3 or words[0] != "PORT":
            raise RuntimeError("the relay did not start")
        self.port, self.proxy_port = int(words[1]), int(words[2])

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)

    def log(self):
        with open(self.log_path, encoding="utf-8") as lines:
            return [json.loads(line) for line in lines if line.endswith("\n")]


def spki_hash(pem_path):
    """Base64 of the SHA-256 of the certificate's public key, as Chromium's flag wants it."""
    der = ssl.PEM_cert_to_DER_cert(open(pem_path, encoding="ascii").read())
    key = subprocess.run(["openssl", "x509", "-inform", "DER", "-noout", "-pubkey"], input=der,
                         capture_output=True, check=True).stdout
    key_der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "DER"], input=key,
                             capture_output=True, check=True).stdout
    return base64.b64encode(hashlib.sha256(key_der).digest()).decode("ascii")


def page_with_transport(page, folder):
    """A copy of the built page whose document runs the bench's transport first."""
    copy = os.path.join(folder, "page")
    shutil.copytree(page, copy)
    index = os.path.join(copy, "index.html")
    with open(os.path.join(HERE, "fetch-transport.js"), encoding="utf-8") as script:
        transport = script.read()
    with open(index, encoding="utf-8") as document:
        text = document.read()
    if "<head>" not in text:
        raise RuntimeError("the built page has no <head>")
    with open(index, "w", encoding="utf-8") as document:
        document.write(text.replace("<head>", f"<head>\n<script>{transport}</script>", 1))
    return copy


def programs(build, page_url, page_folder, feed, relay):
    launcher_env = {"LAUNCHER_TEST_CA_FILE": feed.ca_file,
                    "LAUNCHER_TEST_CONNECT_TO": f"{WEB_HOST}:443:127.0.0.1:{relay.port}"}
    spki = spki_hash(os.path.join(feed.folder, "server.pem"))
    return {
        "launcher": lambda profile: ([os.path.join(build, "tarvel-launcher")], launcher_env),
        "bare-same": lambda profile: ([os.path.join(build, "bench", "bare_webview"), "--launcher-settings",
                                       "--serve-folder", page_folder, "--proxy",
                                       f"http://127.0.0.1:{relay.proxy_port}", "--any-certificate"], {}),
        "chromium": lambda profile: ([
            "chromium", "--no-sandbox", "--test-type", f"--user-data-dir={profile}/chromium", "--no-first-run",
            "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--disable-gpu", "--password-store=basic", *WINDOW,
            f"--host-resolver-rules=MAP {WEB_HOST} 127.0.0.1:{relay.port}",
            f"--ignore-certificate-errors-spki-list={spki}", f"--app={page_url}"], {}),
    }


def way_of_the_feed(sample, requests, relay_log, seen_requests):
    """When the feed's connection opened, its request reached the server and its answer came back,
    in ms after the program's start; None where the logs do not say."""
    start = sample["start_monotonic_ms"] / 1000
    truth = start + sample["first_paint_ms"] / 1000
    mine = [r for r in requests[seen_requests:] if r["path"] == "/stats.json" and start <= r["monotonic"] <= truth]
    if not mine:
        return None
    request = mine[0]
    port = request["peer_port"]
    accepted = [e["monotonic"] for e in relay_log if e["event"] == "accept" and e["upstream_port"] == port]
    # The answer is what the relay handed on over that connection within the delay (and a margin)
    # after the request came.
    answer = [e["monotonic"] for e in relay_log if e["event"] == "delivered" and e["upstream_port"] == port
              and request["monotonic"] < e["monotonic"] <= request["monotonic"] + (DELAY_MS + 20) / 1000]
    to_ms = lambda t: (t - start) * 1000
    return {"connection_ms": to_ms(accepted[-1]) if accepted else None, "request_ms": to_ms(request["monotonic"]),
            "answer_ms": to_ms(answer[-1]) if answer else None,
            # Every request before the frame, with when it came and when its connection opened.
            "requests_before_truth": [
                {"path": r["path"], "ms": to_ms(r["monotonic"]), "connection_ms": next(
                    (to_ms(e["monotonic"]) for e in relay_log if e["event"] == "accept"
                     and e["upstream_port"] == r["peer_port"]), None)}
                for r in requests[seen_requests:] if r["monotonic"] <= truth]}


def main():
    parser = round_bench_arguments()
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    watch = os.path.join(build, "bench", "paint_watch")
    folder = tempfile.mkdtemp(prefix="tarvel-truth-")
    samples = {}
    shader_cache = os.path.join(folder, "shaders")
    try:
        page_folder = page_with_transport(os.path.join(build, "page"), folder)
        with FeedServer() as feed, XSession(width=1600, height=900) as session:
            feed.set_routes([{"path": "/stats.json", "body": json.dumps(feed_rows(build)),
                              "headers": [["Content-Type", "application/json"],
                                          ["Access-Control-Allow-Origin", "*"]]},
                             {"path": "/latest.json", "status": 204}])
            relay = Relay(feed.port, folder)
            page_server = serve(page_folder)
            try:
                table = programs(build, f"http://127.0.0.1:{page_server.server_address[1]}/", page_folder, feed,
                                 relay)
                samples = {name: [] for name in table}
                for round_number in range(args.rounds + 1):
                    order = list(table)
                    random.shuffle(order)
                    for name in order:
                        profile = tempfile.mkdtemp(prefix="tarvel-truth-profile-")
                        seen = len(feed.requests())
                        try:
                            command, env = table[name](profile)
                            sample = measure(session, watch, command, profile, shader_cache, env,
                                             ["--timeout-ms", "30000", *TRUTH])
                        finally:
                            shutil.rmtree(profile, ignore_errors=True)
                        sample["feed"] = way_of_the_feed(sample, feed.requests(), relay.log(), seen)
                        if sample["feed"] is None or sample["feed"]["answer_ms"] is None or \
                                sample["feed"]["answer_ms"] > sample["first_paint_ms"]:
                            raise RuntimeError(f"{name}: the frame came before the feed's answer: {sample['feed']}")
                        if round_number > 0:
                            samples[name].append(sample)
                        way = sample["feed"]
                        print(f"round {round_number} {name:10} truth {sample['first_paint_ms']:7.1f} ms; connection "
                              f"{way['connection_ms']:6.1f}, request {way['request_ms']:6.1f}, answer "
                              f"{way['answer_ms']:6.1f} ms", file=sys.stderr)
            finally:
                page_server.shutdown()
                relay.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    write_samples(samples, args.json)


if __name__ == "__main__":
    main()
