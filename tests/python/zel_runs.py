"""What the Python checks share: grids made with tools/generate_zel.py, run
through the built zel_analyzer with scripted replies, the result files read
back with numpy alone, and zel_inspect's export --npz.

Each check is a script that ctest runs as
    python3 CHECK.py ZEL_ANALYZER ZEL_INSPECT SOURCE_DIR
and that exits with 0 when it passes, 77 when it has to be skipped."""

import os
import subprocess
import sys
import tempfile

import numpy as np

SKIPPED = 77


class Programs:
    def __init__(self, argv):
        if len(argv) != 4:
            sys.exit("usage: %s ZEL_ANALYZER ZEL_INSPECT SOURCE_DIR" % argv[0])
        self.analyzer, self.inspect, source = map(os.path.abspath, argv[1:])
        self.generator = os.path.join(source, "tools", "generate_zel.py")
        self.folder = tempfile.TemporaryDirectory(prefix="zel_python_check")

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def grid(self, *args):
        """The lines of a ZEL file that generate_zel.py writes for args."""
        return subprocess.run([sys.executable, self.generator, *map(str, args)], check=True,
                              capture_output=True, text=True).stdout

    def run(self, name, zel_text, threshold):
        """Runs zel_analyzer on zel_text at threshold; the pair's two names."""
        with open(self.path(name + ".zel"), "w") as f:
            f.write(zel_text)
        replies = "\n".join([name + ".zel", name + ".ngdbin", name + ".ngibin",
                             str(threshold), ""]) + "\n"
        done = subprocess.run([self.analyzer], input=replies, cwd=self.folder.name,
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit("zel_analyzer failed on %s: %s" % (name, done.stdout[-500:]))
        return self.path(name + ".ngdbin"), self.path(name + ".ngibin")

    def inspect_run(self, *args):
        return subprocess.run([self.inspect, *args], capture_output=True, text=True)

    def export_npz(self, distances, indices):
        """The pair's export --npz, by name."""
        name = distances[: -len(".ngdbin")] + ".npz"
        done = self.inspect_run("export", "--npz", name, distances, indices)
        if done.returncode != 0 or done.stdout or done.stderr:
            sys.exit("export --npz failed (%d): %s" % (done.returncode, done.stderr))
        return name


def with_duplicates(zel_text, copies):
    """The grid with grid points copies[k] (from 1) repeated at its end, so
    that each copy lies at the distance 0 from its original."""
    lines = zel_text.splitlines()
    ngp = int(lines[0])
    extra = [lines[k] for k in copies]
    return "\n".join([str(ngp + len(extra))] + lines[1:] + extra) + "\n"


def read_pair(distances, indices):
    """(threshold, counts, columns from 1, distance bits) of a complete pair,
    read with numpy, independently of the inspector's walk."""
    d = np.fromfile(distances, dtype="<u4")
    i = np.fromfile(indices, dtype="<i4")
    assert d.size == i.size and (d[:2] == i[:2].view("<u4")).all(), "headers differ"
    threshold = d[0:1].view("<f4")[0]
    ngp = int(i[1])
    counts = np.empty(ngp, dtype=np.int64)
    keep = np.zeros(i.size, dtype=bool)
    r = 2
    for k in range(ngp):
        counts[k] = i[r]
        keep[r + 1 : r + 1 + counts[k]] = True
        r += 1 + counts[k]
    assert r == i.size, "records after the last group"
    return threshold, counts, i[keep], d[keep]
