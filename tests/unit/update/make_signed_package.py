#!/usr/bin/env python3
"""Makes the signature tests' fixtures with the real minisign tool, keys made fresh each time.

  make_signed_package.py FOLDER

Writes into FOLDER: `package` (300000 bytes), two key pairs a.pub/a.key and b.pub/b.key (without
passwords), and three signatures of the package: package.sig (prehashed, by a, with a trusted
comment), package.legacy.sig (legacy, by a) and package.other.sig (prehashed, by b). The test
programs read them, the Windows build's under Wine, which cannot run minisign itself.
"""

import subprocess
import sys
from pathlib import Path


def minisign(folder, *arguments):
    subprocess.run(["minisign", *arguments], cwd=folder, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "package").write_bytes(bytes(((i * 7919) >> 3) & 0xFF for i in range(300000)))
    for key in ("a", "b"):
        minisign(folder, "-G", "-W", "-f", "-p", f"{key}.pub", "-s", f"{key}.key")
    minisign(folder, "-S", "-s", "a.key", "-m", "package", "-x", "package.sig", "-t", "release 1.0.2")
    minisign(folder, "-S", "-l", "-s", "a.key", "-m", "package", "-x", "package.legacy.sig")
    minisign(folder, "-S", "-s", "b.key", "-m", "package", "-x", "package.other.sig")


if __name__ == "__main__":
    main()
