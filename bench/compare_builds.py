#!/usr/bin/env python3
"""Two builds of zel_analyzer side by side: the same bytes, and their times.

Runs the program of each build on the same seeded grids and thresholds,
interleaved (A B, B A, A B, ...) so that the machine's load falls on both
alike, checks that both builds write identical result files, and reports
the median wall time and peak memory of each. Use it to show that a change
of the code keeps every output byte and costs no speed.

Usage: bench/compare_builds.py BUILD_A BUILD_B [--work DIR] [--runs K] [--case KIND,POINTS,T]...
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


def remove_outputs(work, tag):
    for ext in (".ngdbin", ".ngibin"):
        path = os.path.join(work, tag + ext)
        if os.path.exists(path):
            os.remove(path)


def compare_case(programs, work, kind, points, t, runs):
    """Both programs on one case, interleaved; raises SystemExit when their
    files differ. Returns the median times, the peaks and the records."""
    zel = generate(work, kind, points, points)
    times = [[], []]
    peaks = [[], []]
    records = 0
    for round_number in range(runs):
        # A then B, then B then A: neither build always runs second, on
        # a machine that the other's files and their release have
        # just warmed or loaded.
        order = (0, 1) if round_number % 2 == 0 else (1, 0)
        for k in order:
            seconds, peak, _, _ = run(programs[k], work, zel, t, "run%d" % k)
            times[k].append(seconds)
            peaks[k].append(peak)
            if round_number > 0:
                remove_outputs(work, "run%d" % k)
        if round_number == 0:
            d0, i0, d1, i1 = (os.path.join(work, "run%d%s" % (k, e))
                              for k in (0, 1) for e in (".ngdbin", ".ngibin"))
            if not (same_bytes(d0, d1) and same_bytes(i0, i1)):
                raise SystemExit("the builds wrote DIFFERENT files: %d points t=%s" % (points, t))
            records = os.path.getsize(d0) // 4
            for tag in ("run0", "run1"):
                remove_outputs(work, tag)
    a, b = statistics.median(times[0]), statistics.median(times[1])
    return {"a": a, "b": b, "ratio": b / a, "a_peak": max(peaks[0]), "b_peak": max(peaks[1]),
            "records": records}


HEADER = ("| points | t | records per file | A time | B time | B / A | A peak | B peak | bytes |\n"
          "|---|---|---|---|---|---|---|---|---|")


def row(points, t, r):
    return "| %d | %s | %d | %.2f s | %.2f s | %.2f | %.0f MiB | %.0f MiB | identical |" % (
        points, t, r["records"], r["a"], r["b"], r["ratio"], r["a_peak"] / 1024,
        r["b_peak"] / 1024)


def programs_of(build_a, build_b):
    return [os.path.join(os.path.abspath(b), "zel_analyzer") for b in (build_a, build_b)]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_a")
    parser.add_argument("build_b")
    parser.add_argument("--work", default="/dev/shm/zel_compare")
    parser.add_argument("--runs", type=int, default=4, help="runs of each build per case")
    parser.add_argument("--case", action="append", metavar="KIND,POINTS,T",
                        help="only this case (random,100000,0.2 say); may be repeated")
    args = parser.parse_args()
    cases = CASES
    if args.case:
        cases = [(k, int(n), t) for k, n, t in (c.split(",") for c in args.case)]
    programs = programs_of(args.build_a, args.build_b)
    os.makedirs(args.work, exist_ok=True)
    print(HEADER)
    for kind, points, t in cases:
        r = compare_case(programs, args.work, kind, points, t, args.runs)
        print(row(points, t, r), flush=True)
    shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
