#!/usr/bin/env python3
"""Runs a Windows test program under Wine beside the loopback HTTPS test server.

  serve_and_run.py RUNNER... PROGRAM

Makes a test CA (make-test-certs.sh) and a deflated ZIP file in a temporary folder, serves
/page.html over HTTPS on 127.0.0.1 (https_test_server.py), and runs RUNNER... PROGRAM with
LAUNCHER_TEST_SERVER_PORT, LAUNCHER_TEST_CA_FILE and LAUNCHER_TEST_ZIP_FILE set (the files as
Windows paths, through Wine's drive Z:). Ends with the program's exit status.
"""

import json
import os
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

support = Path(__file__).resolve().parents[2] / "support"

# What the test program expects of the ZIP file.
ZIP_ENTRIES = {
    "hello.txt": "Hello from a ZIP made at test time.\n",
    "nested/numbers.txt": " ".join(str(number) for number in range(1000)),
}
PAGE = "<!doctype html><title>Tarvel</title>"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def main():
    command = sys.argv[1:]
    with tempfile.TemporaryDirectory() as folder:
        folder = Path(folder)
        subprocess.run([support / "make-test-certs.sh", folder], check=True)
        with zipfile.ZipFile(folder / "sample.zip", "w", zipfile.ZIP_DEFLATED) as archive:
            for name, text in ZIP_ENTRIES.items():
                archive.writestr(name, text)
        routes = {"routes": [{"path": "/page.html", "body": PAGE,
                              "headers": {"Content-Type": "text/html"}}]}
        (folder / "routes.json").write_text(json.dumps(routes))
        # The server ends when its standard input closes, that is with this script.
        server = subprocess.Popen(
            [sys.executable, support / "https_test_server.py", "--routes", folder / "routes.json",
             "--log", folder / "requests.jsonl", "--cert", folder / "server.pem",
             "--key", folder / "server.key"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = server.stdout.readline()
        if not line.startswith("PORT "):
            sys.exit("the test server did not start: " + line)
        environment = dict(os.environ,
                           LAUNCHER_TEST_SERVER_PORT=line.split()[1],
                           LAUNCHER_TEST_CA_FILE=windows_path(folder / "ca.pem"),
                           LAUNCHER_TEST_ZIP_FILE=windows_path(folder / "sample.zip"))
        status = subprocess.run(command, env=environment, check=False).returncode
        server.stdin.close()
        server.wait()
    sys.exit(status)


if __name__ == "__main__":
    main()
