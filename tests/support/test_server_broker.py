#!/usr/bin/env python3
"""Runs a Windows test program under Wine and does for it what only this machine can do.

  test_server_broker.py RUNNER... PROGRAM [ARGUMENT...]

A program under Wine cannot start the Linux programs its tests need (Python, openssl, minisign)
with pipes of its own, so this broker starts them on its behalf. It makes the test CA once
(make-test-certs.sh), listens on a loopback control port and runs RUNNER... PROGRAM with

  TARVEL_TEST_BROKER_PORT    the control port
  TARVEL_TEST_CERTIFICATES   the folder of ca.pem, server.pem and server.key, as a Windows path

and ends with the program's exit status. Every control connection carries one request, a JSON
object on one line, and gets one answer line:

  {"request": "server", "transport": "https" | "http"}
      starts one https_test_server.py in a fresh folder and answers {"port": N, "folder": PATH},
      PATH as a Windows path. The test writes routes.json and reads log.jsonl there. The server
      runs until the connection closes (so a test program that dies leaves nothing running);
      then the broker stops it, removes the folder and closes its own end.
  {"request": "key", "name": NAME}
      answers {"publicKey": BASE64}, the public-key file of the minisign key pair NAME, made
      with `minisign -G` on first use. The secret key never leaves the broker's folder.
  {"request": "sign", "name": NAME, "data": BASE64, "legacy": BOOL, "comment": TEXT}
      answers {"signature": BASE64}, the signature file `minisign -S` makes for the data
      (`-l` when legacy, TEXT as the trusted comment).
  {"request": "zip", "entries": {NAME: TEXT, ...}}
      writes a deflated ZIP of the entries with Python's zipfile and answers {"file": PATH}.

A request that fails answers {"error": TEXT}.
"""

import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import zipfile
from pathlib import Path

SUPPORT = Path(__file__).resolve().parent


def windows_path(path):
    """The path through Wine's drive Z:, which maps the Unix root."""
    return "Z:" + str(path).replace("/", "\\")


def send_line(connection, answer):
    try:
        connection.sendall(json.dumps(answer).encode() + b"\n")
    except OSError:
        pass  # the test program is gone


class Broker:
    def __init__(self, folder):
        self.folder = folder
        self.certificates = folder / "certificates"
        self.keys = folder / "keys"
        self.certificates.mkdir()
        self.keys.mkdir()
        subprocess.run(["bash", SUPPORT / "make-test-certs.sh", self.certificates], check=True)
        self.key_lock = threading.Lock()
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return  # closed at the end of the run
            threading.Thread(target=self.handle, args=(connection,), daemon=True).start()

    def handle(self, connection):
        with connection:
            reader = connection.makefile("rb")
            try:
                request = json.loads(reader.readline())
                kind = request["request"]
                if kind == "server":
                    self.run_server(connection, reader, request.get("transport", "https"))
                    return
                answer = {"key": self.public_key, "sign": self.sign, "zip": self.write_zip}[kind](request)
            except Exception as error:  # the test program reads the text and fails with it
                answer = {"error": "%s: %s" % (type(error).__name__, error)}
            send_line(connection, answer)

    def run_server(self, connection, reader, transport):
        folder = Path(tempfile.mkdtemp(prefix="server-", dir=self.folder))
        command = [sys.executable, SUPPORT / "https_test_server.py", "--routes", folder / "routes.json",
                   "--log", folder / "log.jsonl"]
        if transport == "https":
            command += ["--cert", self.certificates / "server.pem", "--key", self.certificates / "server.key"]
        else:
            command.append("--plain")
        # The server ends when its standard input closes.
        server = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        try:
            line = server.stdout.readline()
            if not line.startswith("PORT "):
                raise RuntimeError("the test server did not start: " + line)
            send_line(connection, {"port": int(line.split()[1]), "folder": windows_path(folder)})
            while reader.read(4096):
                pass  # until the test closes its end or its process ends
        except Exception as error:
            send_line(connection, {"error": str(error)})
        finally:
            server.stdin.close()
            try:
                server.wait(timeout=30)
            except subprocess.TimeoutExpired:
                server.kill()
                server.wait()
            shutil.rmtree(folder, ignore_errors=True)

    def minisign(self, *arguments):
        run = subprocess.run(["minisign", *arguments], cwd=self.keys, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            raise RuntimeError("minisign failed: " + run.stderr.strip())

    def key_pair(self, name):
        if not (name.isascii() and name.isalnum()):
            raise ValueError("not a key name: " + name)
        with self.key_lock:
            if not (self.keys / (name + ".key")).exists():
                self.minisign("-G", "-W", "-p", name + ".pub", "-s", name + ".key")
        return name + ".pub", name + ".key"

    def public_key(self, request):
        public, _ = self.key_pair(request["name"])
        return {"publicKey": base64.b64encode((self.keys / public).read_bytes()).decode()}

    def sign(self, request):
        _, secret = self.key_pair(request["name"])
        with tempfile.TemporaryDirectory(dir=self.folder) as scratch:
            data = Path(scratch) / "data"
            data.write_bytes(base64.b64decode(request["data"]))
            signature = Path(scratch) / "data.minisig"
            self.minisign("-S", *(["-l"] if request.get("legacy") else []), "-s", secret, "-m", data,
                          "-x", signature, "-t", request.get("comment", ""))
            return {"signature": base64.b64encode(signature.read_bytes()).decode()}

    def write_zip(self, request):
        archive = Path(tempfile.mkdtemp(prefix="zip-", dir=self.folder)) / "archive.zip"
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as writer:
            for name, text in request["entries"].items():
                writer.writestr(name, text)
        return {"file": windows_path(archive)}


def main():
    command = sys.argv[1:]
    if not command:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="tarvel-broker-") as folder:
        broker = Broker(Path(folder))
        threading.Thread(target=broker.serve, daemon=True).start()
        environment = dict(os.environ, TARVEL_TEST_BROKER_PORT=str(broker.port),
                           TARVEL_TEST_CERTIFICATES=windows_path(broker.certificates))
        status = subprocess.run(command, env=environment, check=False).returncode
        broker.listener.close()
    sys.exit(status)


if __name__ == "__main__":
    main()
