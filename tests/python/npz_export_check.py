#!/usr/bin/env python3
"""zel_inspect export --npz against the result files themselves: what
scipy.sparse.load_npz makes of the archive holds every entry of the two
files, row by row in the files' order, bit for bit, and the archive holds
the arrays scipy.sparse.save_npz writes, with its element types."""

import sys
import zipfile

import numpy as np
import scipy.sparse

from zel_runs import Programs, read_pair, with_duplicates


def check_export(programs, name, zel_text, threshold):
    distances, indices = programs.run(name, zel_text, threshold)
    archive = programs.export_npz(distances, indices)
    t, counts, columns, bits = read_pair(distances, indices)
    ngp = counts.size

    m = scipy.sparse.load_npz(archive)
    assert m.format == "csr", (name, m.format)
    assert m.shape == (ngp, ngp), (name, m.shape)
    assert m.dtype == np.float32, (name, m.dtype)
    assert np.array_equal(m.indptr, np.concatenate([[0], np.cumsum(counts)])), name
    assert np.array_equal(m.indices, columns - 1), name
    assert np.array_equal(m.data.view("<u4"), bits), name
    # The lists are symmetric, so the matrix is too.
    assert (m != m.T).nnz == 0, name

    # The same arrays, by name and element type, as scipy's own writer.
    ours = np.load(archive)
    scipy.sparse.save_npz(programs.path("scipy.npz"), m, compressed=False)
    theirs = np.load(programs.path("scipy.npz"))
    assert sorted(ours.files) == sorted(theirs.files), (ours.files, theirs.files)
    for array in theirs.files:
        assert ours[array].dtype == theirs[array].dtype, (name, array, ours[array].dtype)
        assert np.array_equal(ours[array], theirs[array]), (name, array)
    with zipfile.ZipFile(archive) as z:
        assert z.testzip() is None, name
        assert all(e.compress_type == zipfile.ZIP_STORED for e in z.infolist()), name
    return counts, bits


def main(argv):
    programs = Programs(argv)
    for seed, ngp in [(1, 400), (2, 3000)]:
        counts, _ = check_export(programs, "random%d" % seed, programs.grid("random", ngp, seed),
                                 0.3)
        assert seed != 1 or (counts == 0).any(), "the small grid has a grid point alone"

    # Identical grid points: their distance 0 is stored, not left out as
    # scipy leaves out zeros it makes itself.
    grid = with_duplicates(programs.grid("random", 300, 3), [1, 2, 2, 150])
    counts, bits = check_export(programs, "duplicates", grid, 0.3)
    zeros = np.count_nonzero(bits == 0)
    assert zeros == 2 * 4 + 2, zeros  # each copy and its original, and the two copies of 2

    # No pair at all: every row empty.
    counts, _ = check_export(programs, "lonely", programs.grid("random", 5, 4), 0.01)
    assert (counts == 0).all()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
