#!/usr/bin/env python3
"""Timing of zel_inspect peaks and clusters against check on the same files.

A random grid of 1,000,000 points is run through zel_analyzer at t = 0.2
(about 454 million entries per file, 3.6 GB in all); then check, peaks and
clusters are run in interleaved rounds (check, peaks, clusters, check, ...)
on the same files, each as a whole process under GNU time. Reports each
command's median wall time and peak memory, and the ratio of each analysis
command's median to check's. Files go to a folder in memory (tmpfs) and are
removed at the end.

Usage: bench/analysis_bench.py [--build DIR] [--work DIR] [--points N]
                               [--threshold T] [--rounds K]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from run_bench import make_pair, timed

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), type=os.path.abspath)
    parser.add_argument("--work", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    parser.add_argument("--points", type=int, default=1000000)
    parser.add_argument("--threshold", default="0.2")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    inspect = os.path.join(args.build, "zel_inspect")
    analyzer = os.path.join(args.build, "zel_analyzer")
    work = tempfile.mkdtemp(prefix="analysis_bench.", dir=args.work)
    try:
        zel = os.path.join(work, "grid.zel")
        with open(zel, "w") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "generate_zel.py"),
                            "random", str(args.points), str(args.points)], stdout=out, check=True)
        d, i = make_pair(analyzer, work, zel, args.threshold, "grid")
        print("%d grid points at t = %s: %d records per file" %
              (args.points, args.threshold, os.path.getsize(d) // 4))
        commands = {
            "check": [inspect, "check", d, i],
            "peaks": [inspect, "peaks", zel, d, i],
            "clusters": [inspect, "clusters", zel, d, i],
        }
        times = {name: [] for name in commands}
        memory = {name: 0 for name in commands}
        for _ in range(args.rounds):
            for name, command in commands.items():
                seconds, kib = timed(command)
                times[name].append(seconds)
                memory[name] = max(memory[name], kib)
        base = statistics.median(times["check"])
        for name in commands:
            median = statistics.median(times[name])
            print("%-9s median %6.2f s (runs %s), peak %7.1f MB, %.2f x check" %
                  (name, median, ", ".join("%.2f" % t for t in times[name]),
                   memory[name] / 1024, median / base))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
