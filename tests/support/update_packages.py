"""Signed update packages and feed routes for the tests of the real launcher, made with the real
minisign tool.

    signature = signed(folder, package, secret_key)           # Base64 of the .minisig file
    routes = [manifest_route("1.0.2", url, signature), served(folder, package, path), ...]
                                                               # for FeedServer.set_routes
"""

import base64
import hashlib
import io
import json
import os
import stat
import subprocess
import zipfile


def signed(folder, package, secret_key, legacy=False, comment="Tarvel-Launcher 1.0.2"):
    """Base64 of the minisign signature file of `package`: prehashed ("ED"), or legacy ("Ed"),
    with `comment` as its trusted comment."""
    path = os.path.join(folder, "package.exe")
    with open(path, "wb") as out:
        out.write(package)
    command = ["minisign", "-S", "-s", secret_key, "-m", path, "-x", path + ".minisig",
               "-t", comment]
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


def served(folder, package, path, **route):
    """A route answering `path` with the package's bytes, kept in a file of their own in `folder`."""
    package_file = os.path.join(folder, "served-" + hashlib.sha256(package).hexdigest()[:16])
    with open(package_file, "wb") as out:
        out.write(package)
    return dict(route, path=path, bodyFile=package_file)


def zip_package(entries):
    """A ZIP of (name, content) files and (name, target, "link") symbolic links, names as given
    (backslashes too)."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, content, *kind in entries:
            info = zipfile.ZipInfo(name)
            if kind == ["link"]:
                info.create_system = 3  # Unix, so that the mode below counts
                info.external_attr = (stat.S_IFLNK | 0o777) << 16
            archive.writestr(info, content)
    return buffer.getvalue()


def task_report(place, kind, message, whole=True):
    """The update task's report of a failure as it writes it, the error in its debug form; not
    `whole`: the report's beginning, up to the end of `message`."""
    quoted = message.replace("\\", "\\\\").replace('"', '\\"')
    line = f'update task failed at {place}: {kind}("{quoted}'
    return line + '")' if whole else line


def files_outside(root, *kept):
    """Every file and folder below `root` but those below the `kept` folders, as relative paths:
    what an update wrote where it must not."""
    found = set()
    for folder, names, files in os.walk(root):
        names[:] = [n for n in names if os.path.join(folder, n) not in kept]
        found.update(os.path.relpath(os.path.join(folder, n), root) for n in names + files)
    return found
