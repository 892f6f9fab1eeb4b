#!/usr/bin/env python3
"""Kills zel_analyzer runs at random moments and looks at what they leave.

A run killed outright (SIGKILL, a power cut, the machine's memory killer)
gets no chance to end its files after the same record. This runs the
complete search once, then starts it again KILLS times and kills each run
at a random moment of its search, and shows for every pair left behind:

  - both files are exact prefixes of the complete run's files;
  - zel_inspect check calls the pair sound or incomplete, never corrupt;
  - zel_inspect trim turns it into a pair that check calls sound, or
    incomplete with no remark, so ending after a whole group in both files,
    and the trimmed files are exact prefixes of the complete run's;
  - the groups the kill cost: those whole in the longer file but not in
    both, which a reader of the pair loses (what trim cuts away).

It prints one line per kill and the mean of the lost groups, and exits 1
when any pair breaks one of these rules.

Usage: tools/kill_runs.py --analyzer BUILD/zel_analyzer --inspect BUILD/zel_inspect
                          [--points N] [--threshold T] [--kills K] [--seed S] [--work DIR]
"""

import argparse
import bisect
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def start(analyzer, work, zel, threshold, tag):
    d = os.path.join(work, tag + ".ngdbin")
    i = os.path.join(work, tag + ".ngibin")
    for f in (d, i):
        if os.path.exists(f):
            os.remove(f)
    child = subprocess.Popen([analyzer], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, cwd=work)
    child.stdin.write(("%s\n%s\n%s\n%s\n\n" % (zel, d, i, threshold)).encode())
    child.stdin.close()
    return child, d, i


def size(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def group_ends(index_file):
    """The record after which each group of a complete index file ends."""
    with open(index_file, "rb") as f:
        data = f.read()
    ngp = struct.unpack_from("<i", data, 4)[0]
    ends, r = [], 3  # r: the current group's count record, from 1
    for _ in range(ngp):
        count = struct.unpack_from("<i", data, 4 * (r - 1))[0]
        ends.append(r + count)
        r += count + 1
    return ends


def is_prefix(path, whole):
    with open(path, "rb") as f:
        part = f.read()
    return whole[:len(part)] == part


def inspect(inspector, command, d, i):
    done = subprocess.run([inspector, command, d, i], capture_output=True, text=True)
    return done.returncode, done.stdout.strip(), done.stderr.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--analyzer", required=True)
    parser.add_argument("--inspect", required=True)
    parser.add_argument("--points", type=int, default=300000)
    parser.add_argument("--threshold", default="0.25")
    parser.add_argument("--kills", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default="/dev/shm/zel_kill_runs")
    args = parser.parse_args()
    analyzer, inspector = os.path.abspath(args.analyzer), os.path.abspath(args.inspect)
    os.makedirs(args.work, exist_ok=True)
    zel = os.path.join(args.work, "grid.zel")
    with open(zel, "w") as out:
        subprocess.run([sys.executable, os.path.join(HERE, "generate_zel.py"), "random",
                        str(args.points), str(args.seed)], stdout=out, check=True)

    # The complete run, and how long its search writes.
    child, d, i = start(analyzer, args.work, zel, args.threshold, "complete")
    while size(d) <= 8 and child.poll() is None:
        time.sleep(0.001)
    first_write = time.perf_counter()
    if child.wait() != 0:
        raise SystemExit("the complete run failed")
    search_seconds = time.perf_counter() - first_write
    with open(d, "rb") as f:
        whole_d = f.read()
    with open(i, "rb") as f:
        whole_i = f.read()
    ends = group_ends(i)
    ngp = len(ends)
    print("complete run: %d grid points, t = %s, %d records per file, search %.2f s" %
          (ngp, args.threshold, len(whole_i) // 4, search_seconds))

    rng = random.Random(args.seed)
    lost, faults = [], 0
    print("| kill | after s | distance records | index records | check | K | lost groups |"
          " trimmed |")
    print("|---|---|---|---|---|---|---|---|")
    k = 0
    while k < args.kills:
        child, d, i = start(analyzer, args.work, zel, args.threshold, "killed")
        while size(d) <= 8 and child.poll() is None:
            time.sleep(0.001)
        wait = rng.uniform(0.02, 0.98) * search_seconds
        time.sleep(wait)
        if child.poll() is not None:
            # The run was faster than the complete one (the machine's load
            # changes): a kill after its end shows nothing, so it does not
            # count, and the next ones come earlier.
            search_seconds *= 0.9
            continue
        child.send_signal(signal.SIGKILL)
        child.wait()
        k += 1
        nd, ni = size(d) // 4, size(i) // 4
        problems = []
        if size(d) % 4 or size(i) % 4:
            problems.append("half a record")
        if not (is_prefix(d, whole_d) and is_prefix(i, whole_i)):
            problems.append("not a prefix of the complete run")
        status, verdict, _ = inspect(inspector, "check", d, i)
        kind = verdict.split(":")[0]
        if kind not in ("sound", "incomplete"):
            problems.append("check: " + verdict)
        # Groups whole in one file and in both.
        k_both = bisect.bisect_right(ends, min(nd, ni))
        k_longer = bisect.bisect_right(ends, max(nd, ni))
        lost.append(k_longer - k_both)
        status, trimmed, err = inspect(inspector, "trim", d, i)
        if status != 0:
            problems.append("trim: " + err)
        status, after, _ = inspect(inspector, "check", d, i)
        kept = ends[k_both - 1] if k_both > 0 else min(nd, ni, 2)
        if k_both == ngp:
            expected = after if after.startswith("sound") else "sound"
        elif k_both > 0:
            expected = "incomplete: the run ended after grid point %d of %d" % (k_both, ngp)
        elif min(nd, ni) >= 2:
            expected = "incomplete: the run ended before grid point 1 of %d" % ngp
        else:
            expected = "incomplete: the run ended before its headers were complete"
        if after != expected:
            problems.append("check after trim: " + after)
        if not (size(d) == size(i) == 4 * kept and is_prefix(d, whole_d) and
                is_prefix(i, whole_i)):
            problems.append("trimmed files are not the complete run's first %d records" % kept)
        faults += bool(problems)
        print("| %d | %.2f | %d | %d | %s | %d | %d | %s |" % (
            k, wait, nd, ni, kind, k_both, lost[-1],
            "; ".join(problems) if problems else "ok"), flush=True)
    mean = sum(lost) / len(lost)
    print("lost groups per kill: %s; mean %.1f over %d kills" % (
        " ".join(str(n) for n in lost), mean, len(lost)))
    shutil.rmtree(args.work, ignore_errors=True)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
