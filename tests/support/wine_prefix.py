"""A temporary Wine prefix with a user hive in Wine's own text format, and a recording stand-in
for `wine` to put first on PATH. No Wine runs: with no wineserver for the prefix the launcher
edits user.reg itself, and starts Windows programs through the `wine` it finds on PATH.

    with WinePrefix(rage_path=r"C:\\RAGEMP") as prefix:
        env = prefix.environment(base_env)     # WINEPREFIX and PATH
        ...
        prefix.settings()                      # {"launch2.ip": "...", ...} of Software\\RAGE-MP
        parse_hive(prefix.hive())              # every key and value; ValueError if malformed
        prefix.wine_runs()                     # [["start", "/d", "C:\\RAGEMP", ...], ...]
        prefix.wine_environment()              # {"NAME": "value", ...} of the last run
"""

import os
import shutil
import stat
import tempfile

SETTINGS_KEY = r"[Software\\RAGE-MP]"

HEAD = r"""WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Control Panel\\Desktop] 1797431349
#time=1dd8d69d0600bc0
"FontSmoothing"="2"
"""

TAIL = r"""
[Software\\Wine\\Debug] 1797431348
#time=1dd8d69cf707880
"RelayExclude"="ntdll.RtlEnterCriticalSection;kernel32.48"
"""

STAND_IN_WINE = """#!/bin/sh
env > '{record}-env'
{ for a in "$@"; do printf 'arg=%s\\n' "$a"; done; echo end; } >> '{record}'
"""


def _quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _unquote(text):
    out, i = [], 1
    while i < len(text) - 1:
        if text[i] == "\\" and i + 1 < len(text) - 1:
            i += 1
        out.append(text[i])
        i += 1
    return "".join(out)


def _quoted_prefix(text):
    """The quoted text at the start of `text` (escapes kept) and what follows it."""
    i = 1
    while i < len(text):
        if text[i] == "\\":
            i += 2
        elif text[i] == '"':
            return text[:i + 1], text[i + 1:]
        else:
            i += 1
    raise ValueError(f"unterminated quoted text: {text!r}")


def parse_hive(text):
    """The keys of a user hive in Wine's text format, in file order: [(key, [(name, value), ...])],
    with the key's name as written between the brackets, value names unquoted ("@" for the default
    value) and values in their written form. A line that is none of Wine's raises ValueError."""
    lines = text.split("\n")
    if lines[0] != "WINE REGISTRY Version 2":
        raise ValueError(f"not a Wine hive: {lines[0]!r}")
    keys, current, i = [], None, 1
    while i < len(lines):
        line = lines[i]
        while line.endswith("\\") and i + 1 < len(lines):  # a long value goes on in the next line
            i += 1
            line = line[:-1] + lines[i].lstrip()
        i += 1
        if line == "" or line.startswith(";;") or (line.startswith("#") and "=" in line):
            continue
        if line.startswith("["):
            name, _, stamp = line[1:].rpartition("] ")
            if not name or not stamp.isdigit():
                raise ValueError(f"malformed key line: {line!r}")
            current = (name, [])
            keys.append(current)
            continue
        if current is None:
            raise ValueError(f"a value outside any key: {line!r}")
        if line.startswith("@="):
            name, rest = "@", line[1:]
        elif line.startswith('"'):
            quoted, rest = _quoted_prefix(line)
            name = _unquote(quoted)
        else:
            raise ValueError(f"malformed line: {line!r}")
        if not rest.startswith("=") or len(rest) == 1:
            raise ValueError(f"malformed value line: {line!r}")
        value = rest[1:]
        if value.startswith('"'):
            quoted, after = _quoted_prefix(value)
            if after:
                raise ValueError(f"text after a value: {line!r}")
            value = _unquote(quoted)
        current[1].append((name, value))
    return keys


def hive_text(rage_path=None, settings_key=True):
    """A hive; the settings key holds an unrelated value and, when given, rage_path (ASCII)."""
    key = ""
    if settings_key:
        key = "\n" + SETTINGS_KEY + " 1797428383\n#time=1dd8d62e870e34e\n\"other\"=dword:00000007\n"
        if rage_path is not None:
            key += '"rage_path"=' + _quote(rage_path) + "\n"
    return HEAD + key + TAIL


class WinePrefix:
    def __init__(self, rage_path=None, settings_key=True):
        self.root = tempfile.mkdtemp(prefix="tarvel-prefix-")
        self.folder = os.path.join(self.root, "prefix")
        self.bin = os.path.join(self.root, "bin")
        self.record = os.path.join(self.root, "wine-record")
        os.makedirs(self.folder)
        os.makedirs(self.bin)
        self.write_hive(hive_text(rage_path, settings_key))
        wine = os.path.join(self.bin, "wine")
        with open(wine, "w", encoding="utf-8") as script:
            script.write(STAND_IN_WINE.replace("{record}", self.record))
        os.chmod(wine, stat.S_IRWXU)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.root, ignore_errors=True)

    @property
    def hive_path(self):
        return os.path.join(self.folder, "user.reg")

    def environment(self, base):
        env = dict(base)
        env["WINEPREFIX"] = self.folder
        env["PATH"] = self.bin + os.pathsep + base.get("PATH", os.defpath)
        return env

    def hive(self):
        with open(self.hive_path, encoding="utf-8") as hive:
            return hive.read()

    def write_hive(self, text):
        """Replaces user.reg whole, as the launcher itself does (temporary file and rename)."""
        temporary = self.hive_path + ".new"
        with open(temporary, "w", encoding="utf-8") as hive:
            hive.write(text)
        os.replace(temporary, self.hive_path)

    def settings(self):
        """Values of Software\\RAGE-MP: text as text, any other type as its raw hive form. None: no key."""
        lines = self.hive().split("\n")
        starts = [i for i, line in enumerate(lines) if line.startswith(SETTINGS_KEY + " ")]
        if not starts:
            return None
        values = {}
        for line in lines[starts[0] + 1:]:
            if line.startswith("[") or line == "":
                break
            if not line.startswith('"'):
                continue
            # A name never holds '"=' here, and text values are plain ASCII in these tests.
            name, _, value = line.partition('"=')
            values[_unquote(name + '"')] = _unquote(value) if value.startswith('"') else value
        return values

    def wine_environment(self):
        """The environment of the last run of the stand-in `wine`."""
        with open(self.record + "-env", encoding="utf-8", errors="replace") as lines:
            return dict(line.rstrip("\n").split("=", 1) for line in lines if "=" in line)

    def wine_runs(self):
        """The arguments of every run of the stand-in `wine`, in order."""
        if not os.path.exists(self.record):
            return []
        runs, current = [], []
        with open(self.record, encoding="utf-8") as record:
            for line in record.read().splitlines():
                if line == "end":
                    runs.append(current)
                    current = []
                elif line.startswith("arg="):
                    current.append(line[4:])
        return runs
