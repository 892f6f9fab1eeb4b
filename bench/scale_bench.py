#!/usr/bin/env python3
"""zel_analyzer on tens of millions of grid points, step by step.

Runs the real program through scripted standard input, as run_bench.py
does, on a random grid of 20,000,000 points at t = 0.005 and one of
76,695,844 points (the most the program takes) at t = 0.002, reads its
console output as it comes and timestamps every line, and reports per run:

  reading   from the start to the "NGP =" line (the ZEL file read and turned
            into grid points);
  index     from the line that starts the search to the first progress line
            (the k-d tree built, the density sampled, the first 1,000 groups
            computed and written);
  search    from the first progress line to the end of the program;
  total     from the start to the end, and the CPU time and peak memory of
            the process (bytes per grid point).

Missing ZEL files are made with tools/generate_zel.py (a file still being
written is waited for). The result files go to /dev/shm when the memory
left allows them beside the program, else to a temporary folder under the
ZEL files' folder; they are removed after every run.

Usage: bench/scale_bench.py [--build DIR] [--data DIR] [--zel20 ZEL] [--zel76 ZEL]
           [--only 20m|76m] [--runs K] [--out DIR] [--check]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from build_tools import ensure_tools
from run_bench import fresh_pair, replies, start_run

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# (name, grid points, threshold, default file name in --data).
CASES = [("20m", 20000000, "0.005", "r20m.zel"), ("76m", 76695844, "0.002", "r76m.zel")]

# What the program holds per grid point at most, with room to spare: the
# grid points (56 bytes), the tree (about 31) and the neighbour lists.
PROGRAM_BYTES_PER_POINT = 120
# A grid point's count record in both files, with room for its neighbours
# at these thresholds, where a grid point has far fewer than one on average.
RESULT_BYTES_PER_POINT = 12
MARGIN = 2 << 30

PROGRESS = re.compile(r"^\s*\d+ /\s*\d+\s*$")


def available_memory():
    with open("/proc/meminfo") as f:
        for line in f:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return 0


def generated_size(path):
    """The size path has when tools/generate_zel.py has written it whole
    (45 bytes per grid point after the count), or None before its count."""
    with open(path) as f:
        head = f.readline()
    if not head.endswith("\n"):
        return None
    return len(head) + 45 * int(head)


def wait_until_written(path):
    """Waits while another process still writes path: until it has its
    generated size, or else until its size stays the same for 10 s."""
    while True:
        size = os.path.getsize(path)
        if generated_size(path) == size:
            return
        time.sleep(10)
        if os.path.getsize(path) == size:
            return
        print("waiting for %s to be complete (%d bytes now)" % (path, os.path.getsize(path)),
              file=sys.stderr, flush=True)


def ensure_zel(path, points):
    if os.path.exists(path):
        wait_until_written(path)
    else:
        print("generating %s (%d grid points; many minutes)" % (path, points), file=sys.stderr,
              flush=True)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        unfinished = path + ".new"
        with open(unfinished, "w") as out:
            subprocess.run([sys.executable, os.path.join(ROOT, "tools", "generate_zel.py"),
                            "random", str(points), str(points)], stdout=out, check=True)
        os.replace(unfinished, path)
    with open(path) as f:
        count = int(f.readline())
    if count != points:
        raise SystemExit("%s holds %d grid points, not %d" % (path, count, points))
    return path


def cached_bytes(path):
    """Bytes of path in the page cache, or None when fincore is missing."""
    if shutil.which("fincore") is None:
        return None
    result = subprocess.run(["fincore", "--bytes", "--noheadings", "--output", "RES", path],
                            capture_output=True, text=True)
    try:
        return int(result.stdout.split()[0])
    except (IndexError, ValueError):
        return None


def output_folder(points, chosen, data):
    """(folder, whether it is to be removed): tmpfs when it has room."""
    if chosen:
        return chosen, False
    need = points * (PROGRAM_BYTES_PER_POINT + RESULT_BYTES_PER_POINT) + MARGIN
    if os.path.isdir("/dev/shm") and available_memory() >= need:
        return tempfile.mkdtemp(prefix="zel_scale_", dir="/dev/shm"), True
    return tempfile.mkdtemp(prefix="zel_scale_", dir=data), True


def scale_run(program, zel, threshold, folder, check=None):
    """One timed run; returns a dict of the steps' seconds and the usage."""
    d, i = fresh_pair(folder, "scale")
    zel_bytes = os.path.getsize(zel)
    cached = cached_bytes(zel)
    script = replies(zel, d, i, threshold)
    start = time.perf_counter()
    child = start_run(program, folder, script, stdout=subprocess.PIPE)
    # Every line as it comes, with the time it came: progress lines end in
    # CR alone, the others in CR LF.
    lines = []
    pending = b""
    fd = child.stdout.fileno()
    while True:
        chunk = os.read(fd, 1 << 16)
        now = time.perf_counter() - start
        if not chunk:
            break
        pending += chunk
        pieces = re.split(rb"[\r\n]", pending)
        pending = pieces.pop()
        lines.extend((now, p.decode(errors="replace")) for p in pieces if p.strip())
    _, status, usage = os.wait4(child.pid, 0)
    total = time.perf_counter() - start
    err = child.stderr.read().decode(errors="replace")
    if os.waitstatus_to_exitcode(status) != 0 or err:
        raise SystemExit("%s failed on %s t=%s: status %d %s" % (
            program, zel, threshold, os.waitstatus_to_exitcode(status), err))

    def first(test, after=0.0):
        for when, line in lines:
            if when >= after and test(line):
                return when
        raise SystemExit("no such line in the output of %s: %s" % (program, lines[:20]))

    read_end = first(lambda line: line.strip().startswith("NGP ="))
    search_start = first(lambda line: "searching for nearest points" in line, read_end)
    first_progress = first(lambda line: PROGRESS.match(line) is not None, search_start)
    records = os.path.getsize(d) // 4
    checked = None
    if check:
        result = subprocess.run([check, zel, d, i, threshold, "200"], capture_output=True,
                                text=True)
        if result.returncode != 0:
            raise SystemExit("check failed: %s t=%s: %s" % (zel, threshold, result.stdout))
        checked = result.stdout.strip()
    for f in (d, i):
        os.remove(f)
    with open(zel) as f:
        points = int(f.readline())
    return {"points": points, "threshold": threshold, "records": records,
            "zel_bytes": zel_bytes, "cached": cached, "reading": read_end,
            "index": first_progress - search_start, "search": total - first_progress,
            "total": total, "cpu": usage.ru_utime + usage.ru_stime,
            "peak": usage.ru_maxrss * 1024, "check": checked}


HEADER = ("| points | t | records per file | results in | reading | ZEL MB/s (cached before) | "
          "start → first progress | search | total | CPU | peak memory | per grid point |")
RULE = "|---|---|---|---|---|---|---|---|---|---|---|---|"


def row(r):
    cached = "—" if r["cached"] is None else "%.0f %%" % (100.0 * r["cached"] / r["zel_bytes"])
    return "| %d | %s | %d | %s | %.1f s | %.0f (%s) | %.1f s | %.1f s | %.1f s | %.1f s | %.2f GB | %.0f B |" % (
        r["points"], r["threshold"], r["records"], r["folder"], r["reading"],
        r["zel_bytes"] / 1e6 / r["reading"], cached, r["index"], r["search"], r["total"],
        r["cpu"], r["peak"] / 1e9, r["peak"] / r["points"])


def scale_run_in_own_folder(program, zel, points, threshold, chosen=None, check=None):
    """One scale run with its result files in chosen, or in a folder made
    for them (tmpfs when it has room) and removed after; returns the
    result, with the kind of folder the files were in."""
    folder, remove = output_folder(points, chosen, os.path.dirname(os.path.abspath(zel)))
    try:
        r = scale_run(program, zel, threshold, folder, check)
    finally:
        if remove:
            shutil.rmtree(folder, ignore_errors=True)
    r["folder"] = "tmpfs" if folder.startswith("/dev/shm") else "disk"
    return r


def add_grid_options(parser, data_help):
    """The options that name the build and the large grids' ZEL files."""
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), type=os.path.abspath)
    parser.add_argument("--data", default="/var/tmp/zelbench", help=data_help)
    parser.add_argument("--zel20", help="the 20,000,000-point ZEL file")
    parser.add_argument("--zel76", help="the 76,695,844-point ZEL file")


def grid_path(args, name, default):
    """The ZEL file of the case name: as given, or default in the data folder."""
    return getattr(args, "zel" + name[:2]) or os.path.join(args.data, default)


def run_case(args, name, points, threshold, path, runs):
    """Every run of one grid; returns the list of results."""
    zel = ensure_zel(path, points)
    program = os.path.join(args.build, "zel_analyzer")
    check = os.path.join(args.build, "zel_sample_check") if args.check else None
    results = []
    for _ in range(runs):
        r = scale_run_in_own_folder(program, zel, points, threshold, args.out, check)
        results.append(r)
        print(row(r), flush=True)
        print("  load average (1 min) after the run: %.2f" % os.getloadavg()[0], flush=True)
        if r["check"]:
            print("  check: %s" % r["check"], flush=True)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    add_grid_options(parser, "where the ZEL files are kept (and made when missing)")
    parser.add_argument("--only", choices=[c[0] for c in CASES])
    parser.add_argument("--runs", type=int, default=1, help="runs per grid")
    parser.add_argument("--out", help="folder for the result files (default: tmpfs if it has room)")
    parser.add_argument("--check", action="store_true",
                        help="check 200 sampled groups of every run by brute force")
    args = parser.parse_args()
    if args.check:
        ensure_tools(args.build, "zel_sample_check")
    print(HEADER)
    print(RULE)
    for name, points, threshold, default in CASES:
        if args.only and args.only != name:
            continue
        run_case(args, name, points, threshold, grid_path(args, name, default), args.runs)


if __name__ == "__main__":
    main()
