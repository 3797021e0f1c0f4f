"""The loopback HTTPS server (https_test_server.py) with a throw-away test CA, for tests of the real
launcher. The launcher keeps its feed URLs: its test hooks trust the CA and send the web host to
this server's port.

    with FeedServer() as server:
        server.set_routes([{"path": "/stats.json", "body": "[]"}])
        env.update(server.launcher_environment())
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

SUPPORT = os.path.dirname(os.path.abspath(__file__))
WEB_HOST = "launcher.tarvel.invalid"


class FeedServer:
    def __init__(self, plain=False):
        self.plain = plain
        self.folder = tempfile.mkdtemp(prefix="tarvel-feed-")
        self.routes_path = os.path.join(self.folder, "routes.json")
        self.log_path = os.path.join(self.folder, "log.jsonl")
        self.process = None
        self.port = None

    def __enter__(self):
        self.set_routes([])
        command = [sys.executable, os.path.join(SUPPORT, "https_test_server.py"),
                   "--routes", self.routes_path, "--log", self.log_path]
        if self.plain:
            command.append("--plain")
        else:
            subprocess.run(["bash", os.path.join(SUPPORT, "make-test-certs.sh"), self.folder], check=True)
            command += ["--cert", os.path.join(self.folder, "server.pem"),
                        "--key", os.path.join(self.folder, "server.key")]
        # Its standard input stays open while the test runs; closing it ends the server.
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("PORT "):
            self.__exit__()
            raise RuntimeError(f"the test server did not start: {line!r}")
        self.port = int(line.split()[1])
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    @property
    def ca_file(self):
        return os.path.join(self.folder, "ca.pem")

    def launcher_environment(self):
        return {"LAUNCHER_TEST_CA_FILE": self.ca_file,
                "LAUNCHER_TEST_CONNECT_TO": f"{WEB_HOST}:443:127.0.0.1:{self.port}"}

    def set_routes(self, routes):
        temporary = self.routes_path + ".new"
        with open(temporary, "w", encoding="utf-8") as out:
            json.dump({"routes": routes}, out)
        os.replace(temporary, self.routes_path)

    def requests(self, path=None):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as log:
            entries = [json.loads(line) for line in log if line.strip()]
        return [e for e in entries if e["event"] == "request" and (path is None or e["path"] == path)]

    def wait_for_requests(self, path, count, timeout):
        deadline = time.time() + timeout
        while len(self.requests(path)) < count:
            if time.time() > deadline:
                raise TimeoutError(f"fewer than {count} requests for {path}")
            time.sleep(0.2)
        return self.requests(path)
