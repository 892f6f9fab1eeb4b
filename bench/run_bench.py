#!/usr/bin/env python3
"""Benchmark of zel_analyzer against the reference program.

Runs the real programs through scripted standard input on seeded grids,
checks every result against the reference before timing it, and reports
wall time, peak memory and the ratio to the reference (interleaved runs,
median of the per-pair ratios). Results go to a folder in memory (tmpfs),
so that disk noise does not decide the ratios.

With --peer it sets the program instead against bench/peer_scipy.py, the
same files made with numpy and scipy's cKDTree (checked byte for byte), and
with --write-floor against the raw write of the same bytes, on tmpfs and on
a disk folder.

Usage: bench/run_bench.py [--build DIR] [--work DIR] [--quick] [--pairs K]
       bench/run_bench.py --peer [--build DIR] [--pairs K]
       bench/run_bench.py --write-floor [--build DIR] [--disk DIR] [--pairs K]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from build_tools import ensure_tools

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


def fresh_pair(work, tag):
    """The result files of the run tag in work, none of them left from before."""
    d = os.path.join(work, tag + ".ngdbin")
    i = os.path.join(work, tag + ".ngibin")
    remove_files(d, i)
    return d, i


def replies(zel, d, i, threshold):
    """What a user types to the program for one run: the ZEL file, both
    result files and the threshold, then an empty line to end."""
    return "%s\n%s\n%s\n%s\n\n" % (zel, d, i, threshold)


def make_pair(program, work, zel, threshold, tag):
    """The result files of one untimed run of program, as (distance file,
    index file)."""
    d, i = fresh_pair(work, tag)
    subprocess.run([program], input=replies(zel, d, i, threshold), text=True,
                   capture_output=True, check=True, cwd=work)
    return d, i


def start_run(program, work, script, stdout=subprocess.DEVNULL):
    """Starts program in work and types script to it; returns the child,
    its standard error a pipe."""
    child = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=stdout,
                             stderr=subprocess.PIPE, cwd=work)
    child.stdin.write(script.encode())
    child.stdin.close()
    return child


def run(program, work, zel, threshold, tag):
    """One run; returns (seconds, peak KiB, distance file, index file)."""
    d, i = fresh_pair(work, tag)
    script = replies(zel, d, i, threshold)
    start = time.perf_counter()
    child = start_run(program, work, script)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    err = child.stderr.read().decode(errors="replace")
    if child.returncode != 0 or err:
        raise SystemExit("%s failed on %s t=%s: status %d %s" % (program, zel, threshold,
                                                                child.returncode, err))
    return seconds, usage.ru_maxrss, d, i


def timed(command):
    """Runs command under GNU time; returns (seconds, peak KiB)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%e %M"] + command, capture_output=True,
                            text=True)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr))
    seconds, kib = result.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kib)


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        while True:
            x, y = fa.read(1 << 22), fb.read(1 << 22)
            if x != y:
                return False
            if not x:
                return True


def write_time(work, size, settle=False):
    """Seconds to write two files of size bytes to work, in 4 MiB writes.

    With settle, the seconds of the fsync of both files afterwards as well,
    (write, fsync): the time until the bytes are on the disk."""
    # Seeded bytes rather than zeros, which a disk beneath a virtual one
    # might store as holes; a view, so that no write copies its 4 MiB first.
    block = memoryview(random.Random(4).randbytes(1 << 22))
    names = [os.path.join(work, name) for name in ("w1.bin", "w2.bin")]
    start = time.perf_counter()
    for name in names:
        # Unbuffered, so that each write is one system call of 4 MiB.
        with open(name, "wb", buffering=0) as out:
            left = size
            while left > 0:
                out.write(block[:min(left, len(block))])
                left -= len(block)
    seconds = time.perf_counter() - start
    synced = settle_files(names) if settle else None
    for name in names:
        os.remove(name)
    if settle:
        settle_removal()
    return (seconds, synced) if settle else seconds


def settle_files(names):
    """Seconds to fsync the files: what of them the system still holds in
    its cache reaches the disk."""
    start = time.perf_counter()
    for name in names:
        fd = os.open(name, os.O_RDONLY)
        try:
            os.fsync(fd)
        finally:
            os.close(fd)
    return time.perf_counter() - start


def settle_removal():
    """Commits the removal of large files on a disk, whose freed blocks the
    file system may discard at its next commit, so that this does not slow
    the next timed run."""
    os.sync()


def remove_files(*names):
    for name in names:
        if os.path.exists(name):
            os.remove(name)


# The peer runs under the system's Python, where Debian's numpy and scipy are.
PEER_PYTHON = "/usr/bin/python3"
PEER = os.path.join(HERE, "peer_scipy.py")


def run_peer(work, zel, threshold, tag, extra=()):
    """One run of the scipy pipeline, timed as a whole process like the
    program; returns (seconds, peak KiB, distance file, index file, status,
    what it said on standard error)."""
    d, i = fresh_pair(work, tag)
    start = time.perf_counter()
    child = subprocess.Popen([PEER_PYTHON, PEER, zel, threshold, d, i] + list(extra),
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, cwd=work)
    err = child.stderr.read().decode(errors="replace")
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    return seconds, usage.ru_maxrss, d, i, os.waitstatus_to_exitcode(status), err


def peer_ratio(build, work, zel, threshold, pairs):
    """The program against the scipy pipeline on one grid: a checked run of
    each first, then interleaved pairs (program, peer, ...); returns a dict
    of the medians and what the check found."""
    program = os.path.join(build, "zel_analyzer")
    _, _, d, i = run(program, work, zel, threshold, "fast")
    records = os.path.getsize(d) // 4
    dump = os.path.join(work, "coordinates.bin")
    subprocess.run([os.path.join(build, "zel_coordinate_dump"), zel, dump], check=True)
    _, _, pd, pi, status, err = run_peer(work, zel, threshold, "peer",
                                         ["--against", d, i, "--check-coordinates", dump])
    extra = []
    if "files: the same bytes" not in err:
        raise SystemExit("the scipy pipeline wrote DIFFERENT files: %s t=%s\n%s" %
                         (zel, threshold, err))
    if status != 0:
        # numpy's own sine and cosine gave another float somewhere: the peer
        # is then given the program's coordinates.
        extra = ["--coordinates", dump]
        check = "same bytes as the program; given the program's coordinates (%s)" % (
            err.strip().splitlines()[0])
    else:
        check = "same bytes as the program; its own coordinates bit for bit the program's"
    remove_files(d, i, pd, pi)
    times, peer_times, ratios, steps, peer_peak = [], [], [], "", 0
    for _ in range(pairs):
        a, _, d, i = run(program, work, zel, threshold, "fast")
        remove_files(d, i)
        b, peak, pd, pi, status, err = run_peer(work, zel, threshold, "peer", extra)
        remove_files(pd, pi)
        if status != 0:
            raise SystemExit("the scipy pipeline failed: %s" % err)
        times.append(a)
        peer_times.append(b)
        ratios.append(b / a)
        steps = err.strip()
        peer_peak = max(peer_peak, peak)
    os.remove(dump)
    return {"records": records, "program": statistics.median(times),
            "peer": statistics.median(peer_times), "ratio": statistics.median(ratios),
            "ratios": ratios, "steps": steps, "peer_peak": peer_peak, "check": check}


PEER_CASES = [(100000, "0.2"), (1000000, "0.1")]


def peer_table(build, work, pairs):
    ensure_tools(build, "zel_coordinate_dump")
    print("| points | t | records per file | program | scipy peer | peer / program | "
          "the peer's steps (s, last run) | check |")
    print("|---|---|---|---|---|---|---|---|")
    results = {}
    for points, t in PEER_CASES:
        zel = generate(work, "random", points, points)
        r = peer_ratio(build, work, zel, t, pairs)
        results[(points, t)] = r
        print("| %d | %s | %d | %.2f s | %.2f s | %.1f× (pairs: %s) | %s | %s |" % (
            points, t, r["records"], r["program"], r["peer"], r["ratio"],
            ", ".join("%.1f" % x for x in r["ratios"]), r["steps"], r["check"]), flush=True)
    return results


def floor_ratio(build, zel_work, folder, zel, threshold, pairs, disk):
    """The program against the raw write of the same bytes to the same
    folder, interleaved (raw write, run, ...), median of the per-pair ratios.
    On a disk folder both are timed to their end as the program ends, with
    no fsync; each is then followed, outside that time, by an fsync of its
    two files, which is timed as well, so that no run starts with the last
    one's bytes still to be written back, and the ratio until the bytes are
    on the disk is reported beside; the removal of each one's files is
    committed (sync) before the next begins."""
    program = os.path.join(build, "zel_analyzer")
    checker = os.path.join(build, "zel_sample_check")
    _, _, d, i = run(program, folder, zel, threshold, "fast")
    result = subprocess.run([checker, zel, d, i, threshold, "200"], capture_output=True,
                            text=True)
    if result.returncode != 0:
        raise SystemExit("check failed: %s t=%s: %s" % (zel, threshold, result.stdout))
    size = os.path.getsize(d)
    if disk:
        settle_files([d, i])
    remove_files(d, i)
    if disk:
        settle_removal()
    runs, writes, ratios, runs_synced, writes_synced, ratios_synced = [], [], [], [], [], []
    for _ in range(pairs):
        if disk:
            w, w_sync = write_time(folder, size, settle=True)
        else:
            w, w_sync = write_time(folder, size), 0.0
        a, _, d, i = run(program, folder, zel, threshold, "fast")
        a_sync = settle_files([d, i]) if disk else 0.0
        remove_files(d, i)
        if disk:
            settle_removal()
        writes.append(w)
        runs.append(a)
        ratios.append(a / w)
        writes_synced.append(w + w_sync)
        runs_synced.append(a + a_sync)
        ratios_synced.append((a + a_sync) / (w + w_sync))
    return {"records": size // 4, "bytes": 2 * size, "program": statistics.median(runs),
            "write": statistics.median(writes), "ratio": statistics.median(ratios),
            "program_synced": statistics.median(runs_synced),
            "write_synced": statistics.median(writes_synced),
            "ratio_synced": statistics.median(ratios_synced)}


FLOOR_CASES = [(1000000, "0.2"), (20000, "2")]


def floor_table(build, work, disk_parent, pairs):
    ensure_tools(build, "zel_sample_check")
    """Both cases on tmpfs (work) and in a temporary folder on disk."""
    disk_folder = tempfile.mkdtemp(prefix="zel_floor_", dir=disk_parent)
    print("| points | t | bytes written | folder | program | raw write | program / raw | "
          "until on disk (+ fsync): program, raw write, ratio |")
    print("|---|---|---|---|---|---|---|---|")
    results = {}
    try:
        for points, t in FLOOR_CASES:
            zel = generate(work, "random", points, points)
            for medium, folder in (("tmpfs", work), ("disk", disk_folder)):
                r = floor_ratio(build, work, folder, zel, t, max(3, pairs), medium == "disk")
                results[(points, t, medium)] = r
                synced = "—"
                if medium == "disk":
                    synced = "%.2f s, %.2f s, %.2f×" % (r["program_synced"], r["write_synced"],
                                                      r["ratio_synced"])
                print("| %d | %s | %.2f GB | %s | %.2f s | %.2f s | %.2f× | %s |" % (
                    points, t, r["bytes"] / 1e9, medium, r["program"], r["write"], r["ratio"],
                    synced), flush=True)
    finally:
        shutil.rmtree(disk_folder, ignore_errors=True)
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), type=os.path.abspath)
    parser.add_argument("--work", default="/dev/shm/zel_bench")
    parser.add_argument("--quick", action="store_true", help="20,000 points only")
    parser.add_argument("--only", help="run only the grids whose file name contains this")
    parser.add_argument("--pairs", type=int, default=2, help="interleaved pairs per ratio")
    parser.add_argument("--peer", action="store_true",
                        help="only the program against the scipy pipeline")
    parser.add_argument("--write-floor", action="store_true",
                        help="only the program against the raw write, on tmpfs and on disk")
    parser.add_argument("--disk", default="/var/tmp",
                        help="where --write-floor makes its disk folder")
    args = parser.parse_args()
    if args.peer or args.write_floor:
        os.makedirs(args.work, exist_ok=True)
        try:
            if args.peer:
                peer_table(args.build, args.work, max(3, args.pairs))
            if args.write_floor:
                floor_table(args.build, args.work, args.disk, args.pairs)
        finally:
            shutil.rmtree(args.work, ignore_errors=True)
        return
    ensure_tools(args.build, "zel_reference", "zel_sample_check")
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
