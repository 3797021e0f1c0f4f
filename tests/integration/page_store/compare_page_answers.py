#!/usr/bin/env python3
"""Compares the Windows build's page store with the Linux build's: both page_answers programs must
print the same lines, and every stored file must answer 200.

  compare_page_answers.py LINUX_PROGRAM RUNNER... WINDOWS_PROGRAM

Ends with 77 (skipped) when the Linux program has not been built (the debug preset builds it;
`make test` builds that preset first).
"""

import json
import os
import subprocess
import sys


def answers(command):
    output = subprocess.run(command, check=True, capture_output=True, text=True, encoding="utf-8").stdout
    return [json.loads(line) for line in output.splitlines() if line.strip()]


def main():
    linux, windows = sys.argv[1], sys.argv[2:]
    if not os.path.exists(linux):
        print(f"skipped: no Linux build of the page store at {linux}")
        sys.exit(77)
    expected, got = answers([linux]), answers(windows)
    stored = [answer for answer in expected if answer["status"] == 200]
    if len(stored) < 5:
        sys.exit(f"the Linux build answered too little to compare: {expected}")
    if got != expected:
        for linux_answer, windows_answer in zip(expected, got):
            if linux_answer != windows_answer:
                print("Linux:  ", json.dumps(linux_answer, ensure_ascii=False))
                print("Windows:", json.dumps(windows_answer, ensure_ascii=False))
        sys.exit(f"the builds answer differently ({len(expected)} and {len(got)} answers)")
    print(f"{len(got)} answers alike")


if __name__ == "__main__":
    main()
