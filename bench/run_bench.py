#!/usr/bin/env python3
"""Benchmark of zel_analyzer against the reference program.

Runs the real programs through scripted standard input on seeded grids,
checks every result against the reference before timing it, and reports
wall time, peak memory and the ratio to the reference (interleaved runs,
median of the per-pair ratios). Results go to a folder in memory (tmpfs),
so that disk noise does not decide the ratios.

Usage: bench/run_bench.py [--build DIR] [--work DIR] [--quick] [--pairs K]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def generate(work, kind, arg, seed=None):
    name = os.path.join(work, "%s_%s.zel" % (kind, arg))
    if not os.path.exists(name):
        command = [sys.executable, os.path.join(ROOT, "tools", "generate_zel.py"), kind, str(arg)]
        if seed is not None:
            command.append(str(seed))
        with open(name, "w") as out:
            subprocess.run(command, stdout=out, check=True)
    return name


def run(program, work, zel, threshold, tag):
    """One run; returns (seconds, peak KiB, distance file, index file)."""
    d = os.path.join(work, tag + ".ngdbin")
    i = os.path.join(work, tag + ".ngibin")
    for f in (d, i):
        if os.path.exists(f):
            os.remove(f)
    script = "%s\n%s\n%s\n%s\n\n" % (zel, d, i, threshold)
    start = time.perf_counter()
    child = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, cwd=work)
    child.stdin.write(script.encode())
    child.stdin.close()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    err = child.stderr.read().decode(errors="replace")
    if child.returncode != 0 or err:
        raise SystemExit("%s failed on %s t=%s: status %d %s" % (program, zel, threshold,
                                                                child.returncode, err))
    return seconds, usage.ru_maxrss, d, i


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 22), fb.read(1 << 22)
            if x != y:
                return False
            if not x:
                return True


def write_time(work, size):
    """Seconds to write two files of size bytes to work, in 4 MiB writes."""
    block = b"\0" * (1 << 22)
    start = time.perf_counter()
    for name in ("w1.bin", "w2.bin"):
        with open(os.path.join(work, name), "wb") as out:
            left = size
            while left > 0:
                out.write(block[:min(left, len(block))])
                left -= len(block)
    seconds = time.perf_counter() - start
    for name in ("w1.bin", "w2.bin"):
        os.remove(os.path.join(work, name))
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--work", default="/dev/shm/zel_bench")
    parser.add_argument("--quick", action="store_true", help="20,000 points only")
    parser.add_argument("--only", help="run only the grids whose file name contains this")
    parser.add_argument("--pairs", type=int, default=2, help="interleaved pairs per ratio")
    args = parser.parse_args()
    fast = os.path.join(args.build, "zel_analyzer")
    reference = os.path.join(args.build, "zel_reference")
    checker = os.path.join(args.build, "zel_sample_check")
    os.makedirs(args.work, exist_ok=True)

    # (grid, threshold, compare with the reference). The reference program
    # makes two system calls per neighbour: where that takes many minutes the
    # result is checked by sampling against brute force instead.
    cases = []
    small = generate(args.work, "random", 20000, 20000)
    ties = generate(args.work, "regular", 10)
    for t in ("0.05", "0.1", "0.2", "0.5"):
        cases.append((small, t, True))
    cases.append((small, "2", False))
    for t in ("0.1", "0.2", "0.5"):
        cases.append((ties, t, t != "0.5"))
    if not args.quick:
        medium = generate(args.work, "random", 100000, 100000)
        large = generate(args.work, "random", 1000000, 1000000)
        for t in ("0.05", "0.1", "0.2"):
            cases.append((medium, t, True))
        cases.append((medium, "0.5", False))
        # At t = 0.5 a million grid points have about 5.8e9 neighbour records
        # per file, beyond the 2^31 - 1 records a file can number: that run
        # ends with status 25 after 8 GiB per file, which is no timing.
        for t in ("0.05", "0.1", "0.2"):
            cases.append((large, t, False))

    if args.only:
        cases = [c for c in cases if args.only in os.path.basename(c[0])]
    print("| grid | points | t | records per file | time | peak memory | reference | ratio | check |")
    print("|---|---|---|---|---|---|---|---|---|")
    for zel, t, with_reference in cases:
        with open(zel) as f:
            points = int(f.readline())
        seconds, peak, d, i = run(fast, args.work, zel, t, "fast")
        records = os.path.getsize(d) // 4
        if with_reference:
            _, _, rd, ri = run(reference, args.work, zel, t, "ref")
            if not (same_bytes(d, rd) and same_bytes(i, ri)):
                raise SystemExit("DIFFERENT from the reference: %s t=%s" % (zel, t))
            check = "same bytes as reference"
            ratios, ref_times, times = [], [], [seconds]
            for _ in range(args.pairs):
                a = run(fast, args.work, zel, t, "fast")[0]
                b = run(reference, args.work, zel, t, "ref")[0]
                times.append(a)
                ref_times.append(b)
                ratios.append(b / a)
            seconds = statistics.median(times)
            ref_text = "%.2f s" % statistics.median(ref_times)
            ratio_text = "%.0f×" % statistics.median(ratios)
        else:
            result = subprocess.run([checker, zel, d, i, t, "200"], capture_output=True, text=True)
            if result.returncode != 0:
                raise SystemExit("check failed: %s t=%s: %s" % (zel, t, result.stdout))
            check = "200 sampled groups exact"
            ref_text = ratio_text = "—"
            if t == "2":
                # Interleaved like the reference ratios: the raw write of the
                # same bytes, then a run, at least three times; the median of
                # the per-pair ratios.
                size = os.path.getsize(d)
                ratios, times, writes = [], [seconds], []
                for _ in range(max(3, args.pairs)):
                    w = write_time(args.work, size)
                    a = run(fast, args.work, zel, t, "fast")[0]
                    writes.append(w)
                    times.append(a)
                    ratios.append(a / w)
                seconds = statistics.median(times)
                ratio_text = "%.2f× raw write (%.2f s)" % (statistics.median(ratios),
                                                          statistics.median(writes))
        print("| %s | %d | %s | %d | %.2f s | %.0f MiB | %s | %s | %s |" % (
            os.path.basename(zel), points, t, records, seconds, peak / 1024, ref_text, ratio_text,
            check), flush=True)
        for tag in ("fast", "ref"):
            for ext in (".ngdbin", ".ngibin"):
                path = os.path.join(args.work, tag + ext)
                if os.path.exists(path):
                    os.remove(path)
    shutil.rmtree(args.work, ignore_errors=True)


if __name__ == "__main__":
    main()
