#!/usr/bin/env python3
"""Two builds of zel_analyzer side by side: the same bytes, and their times.

Runs the program of each build on the same seeded grids and thresholds,
interleaved (A, B, A, B, ...) so that the machine's load falls on both
alike, checks that both builds write identical result files, and reports
the median wall time and peak memory of each. Use it to show that a change
of the code keeps every output byte and costs no speed.

Usage: bench/compare_builds.py BUILD_A BUILD_B [--work DIR] [--runs K]
"""

import argparse
import os
import shutil
import statistics

from run_bench import generate, run, same_bytes

# The cases that decide the speed: a million points at two thresholds, the
# medium grid, and the write-bound run where nearly every pair is kept.
CASES = [("random", 1000000, "0.1"), ("random", 1000000, "0.2"), ("random", 100000, "0.2"),
         ("random", 20000, "2")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_a")
    parser.add_argument("build_b")
    parser.add_argument("--work", default="/dev/shm/zel_compare")
    parser.add_argument("--runs", type=int, default=3, help="runs of each build per case")
    args = parser.parse_args()
    programs = [os.path.join(os.path.abspath(b), "zel_analyzer") for b in
                (args.build_a, args.build_b)]
    os.makedirs(args.work, exist_ok=True)
    print("| points | t | records per file | A time | B time | B / A | A peak | B peak | bytes |")
    print("|---|---|---|---|---|---|---|---|---|")
    for kind, points, t in CASES:
        zel = generate(args.work, kind, points, points)
        times = [[], []]
        peaks = [[], []]
        for _ in range(args.runs):
            for k, program in enumerate(programs):
                seconds, peak, _, _ = run(program, args.work, zel, t, "run%d" % k)
                times[k].append(seconds)
                peaks[k].append(peak)
        d0, i0 = (os.path.join(args.work, "run0" + e) for e in (".ngdbin", ".ngibin"))
        d1, i1 = (os.path.join(args.work, "run1" + e) for e in (".ngdbin", ".ngibin"))
        if not (same_bytes(d0, d1) and same_bytes(i0, i1)):
            raise SystemExit("the builds wrote DIFFERENT files: %d points t=%s" % (points, t))
        records = os.path.getsize(d0) // 4
        for f in (d0, i0, d1, i1):
            os.remove(f)
        a, b = statistics.median(times[0]), statistics.median(times[1])
        print("| %d | %s | %d | %.2f s | %.2f s | %.2f | %.0f MiB | %.0f MiB | identical |" % (
            points, t, records, a, b, b / a, max(peaks[0]) / 1024, max(peaks[1]) / 1024),
            flush=True)
    shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
