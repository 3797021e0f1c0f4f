"""What the whole-process benchmarks share: their options (the build folder, the rounds, where the
JSON goes) and the writing of their samples."""
import argparse
import json
import sys


def round_bench_arguments(description=None):
    """A parser with the options every round benchmark takes; a caller may add its own."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", required=True)
    parser.add_argument("--rounds", type=int, default=10)
    parser.add_argument("--json")
    return parser


def write_samples(samples, path):
    """The samples as JSON into the file named, or onto standard output when none is."""
    if path:
        with open(path, "w", encoding="utf-8") as out:
            json.dump(samples, out)
    else:
        json.dump(samples, sys.stdout)
