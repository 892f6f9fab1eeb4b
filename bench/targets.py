#!/usr/bin/env python3
"""The program's speed targets in one table, measured, beside main's figures.

Runs the scale runs of bench/scale_bench.py (20,000,000 points at t = 0.005,
76,695,844 at t = 0.002), the comparison with the scipy pipeline of
bench/run_bench.py --peer (100,000 points at t = 0.2, 1,000,000 at t = 0.1)
and the raw-write comparison of bench/run_bench.py --write-floor (1,000,000
points at t = 0.2, 20,000 at t = 2, on tmpfs and on disk), then prints every
target with its measured figure, the goal and the figure of main before the
work on these targets began, and the steps of the scale runs beside main's.

Usage: bench/targets.py [--build DIR] [--data DIR] [--zel20 ZEL] [--zel76 ZEL]
           [--disk DIR] [--work DIR] [--pairs K]
"""

import argparse
import os
import shutil

import run_bench
import scale_bench

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# main's figures before the work on these targets (2 cores, Release).
MAIN_SCALE = {
    "20m": {"reading": 8.4, "index": 12.8, "search": 11.2, "total": 32.4, "peak": 2.19e9},
    "76m": {"reading": 49.9, "index": 60.2, "search": 64.8, "total": 175.0, "peak": 8.26e9,
            "zel_bytes": 3.5e9},
}
MAIN_PEER = {(100000, "0.2"): 7.7, (1000000, "0.1"): 7.5}
# program / raw write; None where main has no figure in the README's table.
MAIN_FLOOR = {(20000, "2", "tmpfs"): 2.94}


def verdict(met):
    return "yes" if met else "**no**"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), type=os.path.abspath)
    parser.add_argument("--data", default="/var/tmp/zelbench",
                        help="where the large ZEL files are kept (and made when missing)")
    parser.add_argument("--zel20", help="the 20,000,000-point ZEL file")
    parser.add_argument("--zel76", help="the 76,695,844-point ZEL file")
    parser.add_argument("--disk", default="/var/tmp", help="where the disk folder is made")
    parser.add_argument("--work", default="/dev/shm/zel_targets",
                        help="tmpfs folder for the small grids and their results")
    parser.add_argument("--pairs", type=int, default=3, help="interleaved pairs per ratio")
    args = parser.parse_args()
    program = os.path.join(args.build, "zel_analyzer")
    os.makedirs(args.work, exist_ok=True)

    print("Load average (1, 5, 15 min) at the start: %.2f %.2f %.2f\n" % os.getloadavg())
    try:
        print("Scale runs:\n")
        print(scale_bench.HEADER)
        print(scale_bench.RULE)
        scale = {}
        for name, points, threshold, default in scale_bench.CASES:
            zel = scale_bench.ensure_zel(
                getattr(args, "zel" + name[:2]) or os.path.join(args.data, default), points)
            folder, remove = scale_bench.output_folder(points, None,
                                                       os.path.dirname(os.path.abspath(zel)))
            try:
                r = scale_bench.scale_run(program, zel, threshold, folder)
            finally:
                if remove:
                    shutil.rmtree(folder, ignore_errors=True)
            r["folder"] = "tmpfs" if folder.startswith("/dev/shm") else "disk"
            scale[name] = r
            print(scale_bench.row(r), flush=True)

        print("\nThe scipy pipeline:\n")
        peer = run_bench.peer_table(args.build, args.work, max(1, args.pairs))
        print("\nThe raw write:\n")
        floor = run_bench.floor_table(args.build, args.work, args.disk, args.pairs)
    finally:
        shutil.rmtree(args.work, ignore_errors=True)

    print("\nLoad average (1, 5, 15 min) at the end: %.2f %.2f %.2f" % os.getloadavg())
    print("\nTargets:\n")
    print("| target | measured | goal | main | met |")
    print("|---|---|---|---|---|")
    big = scale["76m"]
    rate = big["zel_bytes"] / 1e6 / big["reading"]
    main_rate = MAIN_SCALE["76m"]["zel_bytes"] / 1e6 / MAIN_SCALE["76m"]["reading"]
    print("| ZEL reading, 76.7 M points | %.0f MB/s (%.2f GB in %.1f s) | ≥ 400 MB/s | "
          "%.0f MB/s (3.5 GB in 49.9 s) | %s |" % (
              rate, big["zel_bytes"] / 1e9, big["reading"], main_rate, verdict(rate >= 400)))
    index = scale["20m"]["index"]
    print("| index build, 20 M points (start → first progress) | %.1f s | < 3 s | 12.8 s | %s |"
          % (index, verdict(index < 3)))
    print("| total, 76.7 M points, t = 0.002 | %.1f s, peak %.2f GB = %.0f B per grid point | "
          "< 60 s | 175 s, 8.26 GB = 108 B per grid point | %s |" % (
              big["total"], big["peak"] / 1e9, big["peak"] / big["points"],
              verdict(big["total"] < 60)))
    for (points, t), r in peer.items():
        print("| scipy pipeline / program, %s points, t = %s | %.1f× (%.2f s against %.2f s) | "
              "≥ 10× | %.1f× | %s |" % (
                  "{:,}".format(points), t, r["ratio"], r["peer"], r["program"],
                  MAIN_PEER[(points, t)], verdict(r["ratio"] >= 10)))
    for (points, t, medium), r in floor.items():
        main_figure = MAIN_FLOOR.get((points, t, medium))
        main_text = "%.2f×" % main_figure if main_figure else "—"
        extra = ""
        if medium == "disk":
            extra = "; until on disk %.2f×" % r["ratio_synced"]
        print("| program / raw write, %s points, t = %s, %s | %.2f× (%.2f s against %.2f s%s) | "
              "≤ 2× | %s | %s |" % (
                  "{:,}".format(points), t, medium, r["ratio"], r["program"], r["write"], extra,
                  main_text, verdict(r["ratio"] <= 2)))

    print("\nThe scale runs' steps beside main's:\n")
    print("| points | t | | reading | start → first progress | search | total | peak memory |")
    print("|---|---|---|---|---|---|---|---|")
    for name, points, threshold, _ in scale_bench.CASES:
        r, m = scale[name], MAIN_SCALE[name]
        for label, v in (("measured", r), ("main", m)):
            print("| %s | %s | %s | %.1f s | %.1f s | %.1f s | %.1f s | %.2f GB |" % (
                "{:,}".format(points), threshold, label, v["reading"], v["index"], v["search"],
                v["total"], v["peak"] / 1e9))


if __name__ == "__main__":
    main()
