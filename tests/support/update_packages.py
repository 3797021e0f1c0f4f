"""Signed update packages and feed routes for the tests of the real launcher, made with the real
minisign tool.

    signature = signed(folder, package, secret_key)           # Base64 of the .minisig file
    routes = [manifest_route("1.0.2", url, signature), ...]    # for FeedServer.set_routes
"""

import base64
import json
import os
import subprocess


def signed(folder, package, secret_key, legacy=False):
    """Base64 of the minisign signature file of `package`: prehashed ("ED"), or legacy ("Ed")."""
    path = os.path.join(folder, "package.exe")
    with open(path, "wb") as out:
        out.write(package)
    command = ["minisign", "-S", "-s", secret_key, "-m", path, "-x", path + ".minisig",
               "-t", "Tarvel-Launcher 1.0.2"]
    if legacy:
        command.append("-l")
    subprocess.run(command, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    with open(path + ".minisig", "rb") as signature:
        return base64.b64encode(signature.read()).decode("ascii")


def altered(signature):
    """The signature with one character of its signature line changed: well formed, not valid."""
    lines = base64.b64decode(signature).decode("ascii").split("\n")
    line = lines[1]
    lines[1] = line[:50] + ("B" if line[50] == "A" else "A") + line[51:]
    return base64.b64encode("\n".join(lines).encode("ascii")).decode("ascii")


def make_key_pair(folder):
    """A new minisign key pair without a password in `folder`; answers the secret key's path."""
    subprocess.run(["minisign", "-G", "-W", "-p", "other.pub", "-s", "other.key"], cwd=folder, check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    return os.path.join(folder, "other.key")


def manifest_route(version, url, signature, path="/latest.json"):
    """The feed's route answering a release manifest."""
    manifest = {"version": version, "notes": "fixes", "pub_date": "2024-05-01T10:00:00Z",
                "url": url, "signature": signature}
    return {"path": path, "body": json.dumps(manifest), "headers": [["Content-Type", "application/json"]]}


def files_outside(root, *kept):
    """Every file and folder below `root` but those below the `kept` folders, as relative paths:
    what an update wrote where it must not."""
    found = set()
    for folder, names, files in os.walk(root):
        names[:] = [n for n in names if os.path.join(folder, n) not in kept]
        found.update(os.path.relpath(os.path.join(folder, n), root) for n in names + files)
    return found
