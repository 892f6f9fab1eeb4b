#!/usr/bin/env python3
"""The output-bound speed targets in one table, this build beside main's.

Measures, for the build under test and for a build of main from before the
work on these targets (--main), in the same run:
  - the raw-write comparison of bench/run_bench.py --write-floor (1,000,000
    points at t = 0.2 and 20,000 at t = 2, on tmpfs and in a disk folder),
    each build interleaved with raw writes of the same bytes;
  - the comparison with the scipy pipeline of bench/run_bench.py --peer
    (100,000 points at t = 0.2, 1,000,000 at t = 0.1), each build
    interleaved with the pipeline;
  - the 76,695,844-point grid at t = 0.002, both builds interleaved (main,
    this, this, main, ...), with the peak memory per grid point;
  - the four standard cases of bench/compare_builds.py, interleaved;
and prints every target with its goal, this build's figure and main's.

Usage: bench/targets.py --main DIR [--build DIR] [--data DIR] [--zel76 ZEL]
           [--disk DIR] [--work DIR] [--pairs K] [--runs K]
"""

import argparse
import os
import shutil
import statistics
import tempfile

import compare_builds
import run_bench
import scale_bench
from build_tools import ensure_tools

# Goals: program / raw write, by case and folder.
FLOOR_GOALS = {(1000000, "0.2", "tmpfs"): 2.0, (1000000, "0.2", "disk"): 1.3,
               (20000, "2", "tmpfs"): 1.5, (20000, "2", "disk"): 1.2}
PEER_GOAL = 12.0
SCALE_GOAL = 0.6          # this build's time / main's, 76.7 M points
SCALE_BYTES_PER_POINT = 90
# B / A of the standard cases that still counts as within noise.
NOISE = 1.05


def verdict(met):
    return "yes" if met else "**no**"


def floor_figures(builds, work, disk_folder, pairs):
    """Raw-write ratios: {(points, t, medium): [this build's, main's]}."""
    results = {}
    for points, t in run_bench.FLOOR_CASES:
        zel = run_bench.generate(work, "random", points, points)
        for medium, folder in (("tmpfs", work), ("disk", disk_folder)):
            pair = [run_bench.floor_ratio(b, work, folder, zel, t, max(3, pairs), medium == "disk")
                    for b in builds]
            results[(points, t, medium)] = pair
            print("| %d | %s | %s | %s |" % (points, t, medium, " | ".join(
                "%.2f s / %.2f s = %.2f×" % (r["program"], r["write"], r["ratio"])
                for r in pair)), flush=True)
    return results


def peer_figures(builds, work, pairs):
    """Pipeline / program: {(points, t): [this build's, main's]}."""
    results = {}
    for points, t in run_bench.PEER_CASES:
        zel = run_bench.generate(work, "random", points, points)
        pair = [run_bench.peer_ratio(b, work, zel, t, pairs) for b in builds]
        results[(points, t)] = pair
        print("| %d | %s | %s |" % (points, t, " | ".join(
            "%.2f s / %.2f s = %.1f×" % (r["peer"], r["program"], r["ratio"]) for r in pair)),
            flush=True)
    return results


def scale_figures(builds, zel, runs):
    """The 76.7 M-point runs, interleaved: [this build's, main's] results
    with the median total."""
    _, points, threshold, _ = scale_bench.CASES[1]
    zel = scale_bench.ensure_zel(zel, points)
    runs_of = [[], []]
    for round_number in range(runs):
        order = (1, 0) if round_number % 2 == 0 else (0, 1)
        for k in order:
            program = os.path.join(builds[k], "zel_analyzer")
            r = scale_bench.scale_run_in_own_folder(program, zel, points, threshold)
            runs_of[k].append(r)
            print(("| this " if k == 0 else "| main ") + scale_bench.row(r), flush=True)
    results = []
    for rs in runs_of:
        results.append({"total": statistics.median(r["total"] for r in rs),
                        "peak": max(r["peak"] for r in rs), "points": points})
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    scale_bench.add_grid_options(parser,
                                 "where the large ZEL files are kept (and made when missing)")
    parser.add_argument("--main", required=True, type=os.path.abspath,
                        help="a build of main from before the work on these targets")
    parser.add_argument("--disk", default="/var/tmp", help="where the disk folder is made")
    parser.add_argument("--work", default="/dev/shm/zel_targets",
                        help="tmpfs folder for the small grids and their results")
    parser.add_argument("--pairs", type=int, default=3, help="interleaved pairs per ratio")
    parser.add_argument("--runs", type=int, default=2,
                        help="runs of each build on the large grid and per standard case")
    args = parser.parse_args()
    builds = [args.build, args.main]
    for b in builds:
        ensure_tools(b, "zel_sample_check", "zel_coordinate_dump")
    os.makedirs(args.work, exist_ok=True)
    disk_folder = tempfile.mkdtemp(prefix="zel_floor_", dir=args.disk)

    print("Load average (1, 5, 15 min) at the start: %.2f %.2f %.2f\n" % os.getloadavg())
    try:
        print("The raw write (program / raw write):\n")
        print("| points | t | folder | this build | main |\n|---|---|---|---|---|")
        floor = floor_figures(builds, args.work, disk_folder, args.pairs)
        print("\nThe scipy pipeline (pipeline / program):\n")
        print("| points | t | this build | main |\n|---|---|---|---|")
        peer = peer_figures(builds, args.work, max(1, args.pairs))
        print("\nThe largest grid:\n")
        print("| build |" + scale_bench.HEADER[1:])
        print("|---" + scale_bench.RULE)
        scale = scale_figures(builds, scale_bench.grid_path(args, "76m", "r76m.zel"), args.runs)
        print("\nThe standard cases (A: main, B: this build):\n")
        print(compare_builds.HEADER)
        standard = []
        for kind, points, t in compare_builds.CASES:
            r = compare_builds.compare_case(compare_builds.programs_of(args.main, args.build),
                                            args.work, kind, points, t, max(2, args.runs))
            standard.append((points, t, r))
            print(compare_builds.row(points, t, r), flush=True)
    finally:
        shutil.rmtree(args.work, ignore_errors=True)
        shutil.rmtree(disk_folder, ignore_errors=True)

    print("\nLoad average (1, 5, 15 min) at the end: %.2f %.2f %.2f" % os.getloadavg())
    print("\nTargets:\n")
    print("| target | goal | this build | main | met |")
    print("|---|---|---|---|---|")
    for (points, t, medium), (r, m) in floor.items():
        goal = FLOOR_GOALS[(points, t, medium)]
        print("| program / raw write, %s points, t = %s, %s | ≤ %.1f× | %.2f× | %.2f× | %s |" % (
            "{:,}".format(points), t, medium, goal, r["ratio"], m["ratio"],
            verdict(r["ratio"] <= goal)))
    for (points, t), (r, m) in peer.items():
        print("| scipy pipeline / program, %s points, t = %s | ≥ %.0f× | %.1f× | %.1f× | %s |" % (
            "{:,}".format(points), t, PEER_GOAL, r["ratio"], m["ratio"],
            verdict(r["ratio"] >= PEER_GOAL)))
    r, m = scale
    ratio = r["total"] / m["total"]
    per_point = r["peak"] / r["points"]
    print("| 76,695,844 points, t = 0.002: time / main's, peak per grid point | ≤ %.1f×, ≤ %d B | "
          "%.2f× (%.1f s), %.0f B | %.1f s, %.0f B | %s |" % (
              SCALE_GOAL, SCALE_BYTES_PER_POINT, ratio, r["total"], per_point, m["total"],
              m["peak"] / m["points"],
              verdict(ratio <= SCALE_GOAL and per_point <= SCALE_BYTES_PER_POINT)))
    for points, t, c in standard:
        print("| standard case %s points, t = %s: this build / main | within noise or faster | "
              "%.2f (%.2f s) | %.2f s | %s |" % ("{:,}".format(points), t, c["ratio"], c["b"],
                                                c["a"], verdict(c["ratio"] <= NOISE)))


if __name__ == "__main__":
    main()
