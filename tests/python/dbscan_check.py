#!/usr/bin/env python3
"""zel_inspect clusters against scikit-learn: the labels that --labels
writes are, number for number, those of
    sklearn.cluster.DBSCAN(eps, min_samples, metric="precomputed")
fitted to the pair's export --npz as scipy.sparse.load_npz reads it, on
random grids and on a regular grid, whose many equal distances put ties
right at eps. Skipped while zel_inspect has no clusters command."""

import csv
import sys

import numpy as np
import scipy.sparse
import sklearn.cluster

from zel_runs import SKIPPED, Programs

THRESHOLD = 0.3


def has_clusters(programs):
    done = programs.inspect_run("clusters")
    return "unknown command 'clusters'" not in done.stderr


def eps_text(value):
    """value, a float32, in the shortest text that reads back as itself
    both as a float and as a double."""
    return repr(float(np.float32(value)))


def labels_of(programs, name, zel, distances, indices, eps, min_samples):
    labels = programs.path(name + ".labels.csv")
    done = programs.inspect_run("clusters", "--eps", eps_text(eps), "--min-samples",
                                str(min_samples), "--labels", labels, zel, distances, indices)
    if done.returncode != 0:
        sys.exit("clusters failed (%d) on %s: %s" % (done.returncode, name, done.stderr))
    with open(labels, newline="") as f:
        rows = list(csv.reader(f))
    assert rows[0] == ["index", "label"], rows[0]
    assert [int(r[0]) for r in rows[1:]] == list(range(1, len(rows))), "indices from 1, in order"
    return np.array([int(r[1]) for r in rows[1:]])


def check_grid(programs, name, zel_text, cases):
    distances, indices = programs.run(name, zel_text, THRESHOLD)
    matrix = scipy.sparse.load_npz(programs.export_npz(distances, indices))
    zel = programs.path(name + ".zel")
    for eps, min_samples in cases(matrix.data):
        expected = sklearn.cluster.DBSCAN(eps=float(np.float32(eps)), min_samples=min_samples,
                                          metric="precomputed").fit(matrix).labels_
        got = labels_of(programs, name, zel, distances, indices, eps, min_samples)
        assert got.shape == expected.shape, (name, got.shape, expected.shape)
        differ = np.flatnonzero(got != expected)
        assert differ.size == 0, "%s, eps %s, min_samples %d: grid point %d: %d, not %d" % (
            name, eps_text(eps), min_samples, differ[0] + 1, got[differ[0]], expected[differ[0]])


def main(argv):
    programs = Programs(argv)
    if not has_clusters(programs):
        print("zel_inspect has no clusters command: skipped")
        return SKIPPED

    def random_cases(stored):
        # eps = t, a stored distance itself (pairs at exactly eps count),
        # and smaller radii.
        middle = np.sort(stored)[stored.size // 2]
        return [(THRESHOLD, 5), (THRESHOLD, 1), (middle, 2), (middle, 4), (0.15, 3), (0.2, 10)]

    for seed, ngp in [(11, 1500), (12, 2500)]:
        check_grid(programs, "random%d" % seed, programs.grid("random", ngp, seed), random_cases)

    def regular_cases(stored):
        # The distances that most pairs share, so that many pairs lie at
        # exactly eps.
        values, pairs = np.unique(stored[stored > 0], return_counts=True)
        shared = values[np.argsort(-pairs, kind="stable")[:3]]
        return [(d, m) for d in shared for m in (2, 4, 8)] + [(THRESHOLD, 6)]

    check_grid(programs, "regular", programs.grid("regular", 30), regular_cases)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
