#!/usr/bin/env python3
"""Timing of zel_inspect stereonet on large files.

one grid point: a random grid of 200,000 points and a pair of result files
    in which grid point 1 has 100,000 neighbours (2 to 100001, at evenly
    spread distances below t = 1) and each of them lists grid point 1
    alone. A real run cannot give one grid point that many neighbours
    without giving every grid point about as many (some 10^10 entries),
    so the pair is made here; zel_inspect check confirms it is sound.
--all: a random grid of 1,000,000 points run through zel_analyzer at
    t = 0.05, which keeps the result files small.

Reports wall time and peak memory of each picture (GNU time). Files go to a
folder in memory (tmpfs) and are removed at the end.

Usage: bench/stereonet_bench.py [--build DIR] [--work DIR]
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from run_bench import make_pair, timed

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def generate(path, n, seed):
    with open(path, "w") as out:
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "generate_zel.py"), "random",
                        str(n), str(seed)], stdout=out, check=True)


def write_star_pair(distance_name, index_name, ngp, neighbours, threshold):
    """Grid point 1 with the given number of neighbours, each listing it."""
    step = threshold / (neighbours + 1)
    distances = [step * (k + 1) for k in range(neighbours)]
    d = [struct.pack("<f", threshold), struct.pack("<i", ngp), struct.pack("<i", neighbours)]
    i = [struct.pack("<f", threshold), struct.pack("<i", ngp), struct.pack("<i", neighbours)]
    d.append(struct.pack("<%df" % neighbours, *distances))
    i.append(struct.pack("<%di" % neighbours, *range(2, neighbours + 2)))
    for k in range(neighbours):
        # The float that point 1 stores for this pair, read back as stored.
        stored = struct.unpack("<f", struct.pack("<f", distances[k]))[0]
        d.append(struct.pack("<if", 1, stored))
        i.append(struct.pack("<ii", 1, 1))
    rest = ngp - 1 - neighbours
    d.append(struct.pack("<%di" % rest, *([0] * rest)))
    i.append(struct.pack("<%di" % rest, *([0] * rest)))
    with open(distance_name, "wb") as out:
        out.write(b"".join(d))
    with open(index_name, "wb") as out:
        out.write(b"".join(i))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"), type=os.path.abspath)
    parser.add_argument("--work", default="/dev/shm" if os.path.isdir("/dev/shm") else None)
    args = parser.parse_args()
    inspect = os.path.join(args.build, "zel_inspect")
    analyzer = os.path.join(args.build, "zel_analyzer")
    work = tempfile.mkdtemp(prefix="stereonet_bench.", dir=args.work)
    try:
        zel = os.path.join(work, "star.zel")
        d, i = os.path.join(work, "star.ngdbin"), os.path.join(work, "star.ngibin")
        generate(zel, 200000, 1)
        write_star_pair(d, i, 200000, 100000, 1.0)
        check = subprocess.run([inspect, "check", d, i], capture_output=True, text=True)
        if check.returncode != 0:
            sys.exit("the made pair is not sound: " + check.stdout + check.stderr)
        shown = subprocess.run([inspect, "show", d, i, "1"], capture_output=True, text=True)
        count = re.match(r"grid point 1: (\d+)", shown.stdout).group(1)
        seconds, kib = timed([inspect, "stereonet", "-o", os.path.join(work, "one.svg"), zel, d,
                              i, "1"])
        print("one grid point, %s neighbours of 200000: %.2f s, %d KiB" % (count, seconds, kib))

        zel = os.path.join(work, "million.zel")
        generate(zel, 1000000, 1000000)
        d, i = make_pair(analyzer, work, zel, "0.05", "million")
        seconds, kib = timed([inspect, "stereonet", "--all", "-o",
                              os.path.join(work, "all.svg"), zel, d, i])
        size = os.path.getsize(d)
        print("--all, 1000000 grid points (distance file %d bytes): %.2f s, %d KiB" %
              (size, seconds, kib))
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
