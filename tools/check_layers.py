#!/usr/bin/env python3
"""Checks the direction of the includes in src/.

The code is built in layers, each using only those below it:

    platform < model < io < search < run

and zel_inspect (src/inspect/) uses the platform layer, and the model
layer for the program's own reader of the ZEL file. A file may
include headers of its own layer and of the layers below. Within src/ the
files, each header taken together with its source, must not include one
another in a circle. Tests (*_test.cc, test_*.h) may also include the test
stand-ins of any layer below theirs, so they are held to the same rule.

Prints every include that climbs and every circle, and exits with status 1
when there is one; with status 0 and one line of counts otherwise.
"""

import os
import re
import sys

LAYERS = ["platform", "model", "io", "search", "run"]
# What each folder may include, besides itself.
ALLOWED = {layer: set(LAYERS[: k + 1]) for k, layer in enumerate(LAYERS)}
ALLOWED["inspect"] = {"platform", "model", "inspect"}
# The inspector's tests make their result files with the program's own
# search, so they may use it.
TEST_ALLOWED = dict(ALLOWED)
TEST_ALLOWED["inspect"] = set(LAYERS) | {"inspect"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def is_test(name):
    base = os.path.basename(name)
    return base.endswith("_test.cc") or base.startswith("test_")


def concept(path):
    """A header and its source are one node of the graph."""
    stem, _ = os.path.splitext(path)
    return stem


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    root = os.path.normpath(root)
    problems = []
    edges = {}
    files = 0
    for folder, _, names in os.walk(root):
        for name in sorted(names):
            if not name.endswith((".h", ".cc")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            layer = relative.split(os.sep)[0]
            if layer not in ALLOWED:
                problems.append(f"{relative}: folder {layer}/ belongs to no layer")
                continue
            files += 1
            allowed = (TEST_ALLOWED if is_test(name) else ALLOWED)[layer]
            with open(path, encoding="utf-8") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                target = included.split("/")[0]
                if "/" not in included or target not in ALLOWED:
                    continue  # not a header of src/ (tests/..., a local name)
                if target not in allowed:
                    problems.append(f"{relative}: includes {included}, which climbs from "
                                    f"{layer}/ to {target}/")
                if not is_test(name):
                    a, b = concept(relative), concept(included)
                    if a != b:
                        edges.setdefault(a, set()).add(b)

    # Circles: a depth-first search that reports each back edge's loop.
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for nxt in sorted(edges.get(node, ())):
            if state.get(nxt) == "open":
                loop = stack[stack.index(nxt):] + [nxt]
                problems.append("circle: " + " -> ".join(loop))
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = "done"

    for node in sorted(edges):
        if node not in state:
            visit(node)

    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"layers: {files} files, {sum(len(v) for v in edges.values())} includes between "
          "files, none climbs, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
