#!/usr/bin/env python3
"""The Windows build under Wine against the Linux build, on the same grid.

Runs zel_search_timing of both builds interleaved (Linux, Windows, Windows,
Linux, ...) on a seeded random grid, checks that both write the same bytes,
and reports the median seconds of each and their ratio.

Usage: bench/platform_bench.py LINUX_BUILD WINDOWS_BUILD [--points N] [--t T] [--runs K]
"""

import argparse
import os
import statistics
import subprocess
import sys

from build_tools import ensure_tools
from run_bench import generate, same_bytes

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "cmake", "wine-run.sh")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def timed(command):
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed: %s" % (command[0], result.stderr))
    # The progress lines come first; the last line is the timing.
    return float(result.stdout.splitlines()[-1].split()[0])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("linux_build")
    parser.add_argument("windows_build")
    parser.add_argument("--work", default="/dev/shm/zel_platforms")
    parser.add_argument("--points", type=int, default=100000)
    parser.add_argument("--t", default="0.2")
    parser.add_argument("--runs", type=int, default=4)
    args = parser.parse_args()
    for build in (args.linux_build, args.windows_build):
        ensure_tools(build, "zel_search_timing")
    os.makedirs(args.work, exist_ok=True)
    zel = generate(args.work, "random", args.points, args.points)
    outputs = {k: [os.path.join(args.work, "%s.%s" % (k, e)) for e in ("ngdbin", "ngibin")]
               for k in ("linux", "windows")}
    commands = {
        "linux": lambda: [os.path.join(args.linux_build, "zel_search_timing"), zel, args.t,
                          *outputs["linux"]],
        "windows": lambda: [WINE_RUN, os.path.join(args.windows_build, "zel_search_timing.exe"),
                            windows_path(zel), args.t, *map(windows_path, outputs["windows"])],
    }
    times = {"linux": [], "windows": []}
    # Wine's server up before the first timed run.
    subprocess.run([WINE_RUN, "cmd", "/c", "exit"], capture_output=True)
    for run in range(args.runs):
        for kind in (("linux", "windows") if run % 2 == 0 else ("windows", "linux")):
            for f in outputs[kind]:
                if os.path.exists(f):
                    os.remove(f)
            times[kind].append(timed(commands[kind]()))
        if run == 0:
            for a, b in zip(outputs["linux"], outputs["windows"]):
                if not same_bytes(a, b):
                    raise SystemExit("the builds wrote DIFFERENT files")
    linux, windows = statistics.median(times["linux"]), statistics.median(times["windows"])
    print("%d points, t = %s: Linux %.3f s, Windows under Wine %.3f s, ratio %.2f, same bytes" %
          (args.points, args.t, linux, windows, windows / linux))
    for files in outputs.values():
        for f in files:
            if os.path.exists(f):
                os.remove(f)


if __name__ == "__main__":
    sys.exit(main())
