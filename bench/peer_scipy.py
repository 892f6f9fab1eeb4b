#!/usr/bin/python3
"""The same result files as zel_analyzer, made the way a Python user would.

Reads the ZEL file with numpy, makes the five coordinates of every grid
point in numpy with the program's 32-bit roundings step by step, finds the
candidate pairs with scipy's cKDTree.query_pairs at a slightly enlarged
radius, rechecks every candidate in the program's arithmetic (the square
root of the double sum of the squared double differences, k = 0..4 in
order, rounded to float; kept when strictly below the float threshold),
sorts each grid point's neighbours by distance and then index (as the rows
of a scipy sparse matrix), and writes
both files with numpy in the program's format: the threshold, the count of
grid points, then per grid point in index order its count and its
neighbours (float distances in one file, 1-based indices in the other),
4-byte records, least significant byte first.

Prints one line, "seconds pairs", and the seconds of each step on standard
error. --against compares the files written with the program's, byte for
byte, after the timed work; --coordinates takes the coordinates from a file
of zel_coordinate_dump instead of computing them, and --check-coordinates
compares the computed ones with such a file.

Needs numpy and scipy: Debian's python3-scipy, run with /usr/bin/python3.

Usage: bench/peer_scipy.py ZEL THRESHOLD DISTANCES INDICES
           [--against DISTANCES INDICES] [--coordinates DUMP | --check-coordinates DUMP]
"""

import argparse
import sys
import time

import numpy as np
from scipy.sparse import csr_matrix
from scipy.spatial import cKDTree

from run_bench import same_bytes

F32 = np.float32
F64 = np.float64


def bits32(value):
    return np.array([value], dtype="<u4").view(F32)[0]


# The program's constants, by their bits.
HALF_PI = bits32(0x3FC90FDB)
ROOT_TWO = bits32(0x3FB504F3)
THIRD_ROOT = bits32(0x3F13CD3A)
BASIS_LOW = bits32(0xBF49E69D)
BASIS_HIGH = bits32(0x3E58658C)
DEGREE = bits32(0x3C8EFA35)

# The 6x6 basis, column by column, as the program stores it.
BASIS6 = [THIRD_ROOT, BASIS_LOW, BASIS_HIGH, 0, 0, 0,
          THIRD_ROOT, BASIS_HIGH, BASIS_LOW, 0, 0, 0,
          THIRD_ROOT, THIRD_ROOT, THIRD_ROOT, 0, 0, 0,
          0, 0, 0, 1, 0, 0,
          0, 0, 0, 0, 1, 0,
          0, 0, 0, 0, 0, 1]


def store(value):
    """A double (array) rounded to float, as the program stores it."""
    return np.asarray(value, dtype=F64).astype(F32)


def wide(value):
    return np.asarray(value, dtype=F32).astype(F64)


def read_zel(path):
    """The count and the five fields of every grid point, as floats."""
    with open(path, "rb") as f:
        count = int(f.readline())
        values = np.fromstring(f.read(), dtype=F64, sep=" ")
    if values.size != 5 * count:
        raise SystemExit("%s: %d values for %d grid points" % (path, values.size, count))
    # Every number of these files has four decimals: the double nearest it
    # rounds to the float nearest it.
    return count, values.reshape(count, 5).astype(F32)


def axis(trend, plunge):
    colatitude = store(wide(HALF_PI) + wide(plunge))
    azimuth = store(wide(HALF_PI) - wide(trend))
    sin_a = np.sin(wide(colatitude))
    cos_a = np.cos(wide(colatitude))
    return [store(sin_a * np.cos(wide(azimuth))), store(sin_a * np.sin(wide(azimuth))),
            store(cos_a)]


def cross(a, b):
    return [store(wide(a[1]) * wide(b[2]) - wide(a[2]) * wide(b[1])),
            store(wide(a[2]) * wide(b[0]) - wide(a[0]) * wide(b[2])),
            store(wide(a[0]) * wide(b[1]) - wide(a[1]) * wide(b[0]))]


def accumulate(terms, n):
    """sum = store(sum + a * b) over the pairs of terms, from a float zero."""
    total = np.zeros(n, dtype=F32)
    for a, b in terms:
        total = store(wide(total) + wide(a) * wide(b))
    return total


def coordinates(fields):
    """The five coordinates of every grid point, float, in the program's roundings."""
    n = fields.shape[0]
    radians = fields[:, :4] * DEGREE  # float products, rounded once
    v1 = axis(radians[:, 0], radians[:, 1])
    v2 = axis(radians[:, 2], radians[:, 3])
    v3 = cross(v2, v1)
    p = wide(fields[:, 4])
    e = np.sqrt(3.0 * (p * p) + (3.0 - 3.0 * p))
    principal = [store((2.0 - p) / e), store(((-1.0 + p) + p) / e), store((-1.0 - p) / e)]
    zero = F32(0.0)
    r = [[v1[i], v3[i], v2[i]] for i in range(3)]
    d = [[principal[j] if j == k else zero for k in range(3)] for j in range(3)]
    t = [[accumulate([(r[i][j], d[j][k]) for j in range(3)], n) for k in range(3)]
         for i in range(3)]
    s = [None] * 9  # column by column
    for i in range(3):
        for k in range(3):
            s[i + 3 * k] = accumulate([(t[i][j], r[k][j]) for j in range(3)], n)
    w = [store(wide(s[0]) / wide(ROOT_TWO)), store(wide(s[4]) / wide(ROOT_TWO)),
         store(wide(s[8]) / wide(ROOT_TWO)), s[7], s[2], s[3]]
    x = np.empty((n, 5), dtype=F32)
    for i in range(1, 6):
        x[:, i - 1] = accumulate([(F32(BASIS6[i + 6 * j]), w[j]) for j in range(6)], n)
    return x


def exact_distances(x, i, j):
    """The program's distance of each pair, float."""
    total = np.zeros(i.size, dtype=F64)
    for k in range(5):
        difference = x[i, k].astype(F64) - x[j, k].astype(F64)
        total = total + difference * difference
    return np.sqrt(total).astype(F32)


def write_results(path, threshold, count, heads, counts, places, values):
    records = np.empty(2 + count + places.size, dtype="<u4")
    records[0] = np.array([threshold], dtype=F32).view("<u4")[0]
    records[1] = count
    records[heads] = counts
    records[places] = values
    records.tofile(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("zel")
    parser.add_argument("threshold")
    parser.add_argument("distances")
    parser.add_argument("indices")
    parser.add_argument("--against", nargs=2, metavar=("DISTANCES", "INDICES"),
                        help="the program's files, compared byte for byte afterwards")
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--coordinates", metavar="DUMP",
                       help="take the coordinates from zel_coordinate_dump's file")
    group.add_argument("--check-coordinates", metavar="DUMP",
                       help="compare the computed coordinates with zel_coordinate_dump's file")
    args = parser.parse_args()
    threshold = F32(float(args.threshold))

    steps = []
    start = last = time.perf_counter()

    def step(name):
        nonlocal last
        now = time.perf_counter()
        steps.append("%s %.3f" % (name, now - last))
        last = now

    count, fields = read_zel(args.zel)
    step("read")
    if args.coordinates:
        x = np.fromfile(args.coordinates, dtype="<f4").reshape(count, 5)
    else:
        x = coordinates(fields)
    step("coordinates")
    tree = cKDTree(x.astype(F64))
    step("tree")
    # A little wider than the threshold, so that no pair that the exact
    # test keeps is lost to the tree's own rounding.
    pairs = tree.query_pairs(float(threshold) * (1.0 + 1e-6), output_type="ndarray")
    step("pairs")
    i, j = pairs[:, 0], pairs[:, 1]
    distance = exact_distances(x, i, j)
    kept = distance < threshold
    i, j, distance = i[kept], j[kept], distance[kept]
    step("recheck")
    # Each grid point's neighbours as a row of a sparse matrix whose
    # column is the 64-bit key of distance and index (a distance's bits
    # order as the distances do): scipy's CSR form sorts every row by
    # column, in C, which is the order of the files, and far faster than
    # np.lexsort over grid point, distance and index.
    source = np.concatenate((i, j))
    target = np.concatenate((j, i))
    distance = np.concatenate((distance, distance))
    key = (distance.view("<u4").astype(np.int64) << 32) | target
    rows = csr_matrix((np.ones(key.size, dtype=np.int8), (source, key)), shape=(count, 1 << 62))
    rows.sort_indices()
    if rows.nnz != key.size:
        raise SystemExit("a pair came twice from the tree")
    key = rows.indices
    counts = np.diff(rows.indptr).astype("<u4")
    source = np.repeat(np.arange(count), counts)
    del rows
    step("sort")
    # Grid point g's count is record 3 + g + (neighbours of the points
    # before it), its neighbours the records after it.
    heads = 2 + np.arange(count) + (np.cumsum(counts, dtype=np.int64) - counts)
    places = 3 + source + np.arange(source.size)
    write_results(args.distances, threshold, count, heads, counts, places,
                  (key >> 32).astype("<u4"))
    write_results(args.indices, threshold, count, heads, counts, places,
                  ((key & 0xFFFFFFFF) + 1).astype("<u4"))
    step("write")
    print("%.3f %d" % (time.perf_counter() - start, source.size), flush=True)
    print(" ".join(steps), file=sys.stderr, flush=True)

    status = 0
    if args.check_coordinates:
        theirs = np.fromfile(args.check_coordinates, dtype="<u4").reshape(count, 5)
        differing = int(np.count_nonzero((x.view("<u4") != theirs).any(axis=1)))
        print("coordinates: %d of %d grid points differ from the program's" % (differing, count),
              file=sys.stderr)
        status = 1 if differing else status
    if args.against:
        if not (same_bytes(args.distances, args.against[0]) and
                same_bytes(args.indices, args.against[1])):
            print("files DIFFERENT from the program's", file=sys.stderr)
            return 1
        print("files: the same bytes as the program's", file=sys.stderr)
    return status


if __name__ == "__main__":
    sys.exit(main())
