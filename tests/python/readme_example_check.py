"""The README's section on the dominant stress states, run as written.

Every command of the section's sessions (the lines after "$ ") runs in a
fresh folder holding a copy of examples/three_stresses.zel, with
../build/ standing for the build's programs, and must print exactly the
lines that follow it in the README; the section's Python block must print
what its comment says. Picture commands are run (they must succeed) but
their bytes are not compared."""

import os
import re
import shutil
import subprocess
import sys

from zel_runs import Programs

SECTION = "## Finding the dominant stress states"


def section_text(source):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index(SECTION)
    end = text.index("\n## ", start + len(SECTION))
    return text[start:end]


def sessions(text):
    """(command, expected output) for each "    $ " line of the section."""
    lines = text.split("\n")
    for k, line in enumerate(lines):
        if not line.startswith("    $ "):
            continue
        output = []
        for follow in lines[k + 1:]:
            if not follow.startswith("    ") or follow.startswith("    $ "):
                break
            output.append(follow[4:])
        yield line[6:], "".join(o + "\n" for o in output)


def main():
    programs = Programs(sys.argv)
    source = os.path.abspath(sys.argv[3])
    text = section_text(source)
    work = programs.path("examples")
    os.makedirs(work)
    shutil.copy(os.path.join(source, "examples", "three_stresses.zel"), work)
    failures = 0
    for command, expected in sessions(text):
        if command.startswith("rsvg-convert") and shutil.which("rsvg-convert") is None:
            continue
        real = command.replace("../build/zel_analyzer", programs.analyzer)
        real = real.replace("../build/zel_inspect", programs.inspect)
        result = subprocess.run(["bash", "-c", real], cwd=work, capture_output=True, text=True)
        if result.returncode != 0 or result.stdout != expected:
            failures += 1
            print("README command differs: %s\nstatus %d\n--- README\n%s--- printed\n%s%s" %
                  (command, result.returncode, expected, result.stdout, result.stderr))
    block = re.search(r"```python\n(.*?)```", text, re.S).group(1)
    comment = re.search(r"# (.*)\n$", block).group(1)
    result = subprocess.run([sys.executable, "-c", block], cwd=work, capture_output=True,
                            text=True)
    if result.returncode != 0 or result.stdout != comment + "\n":
        failures += 1
        print("README's Python block printed %r, not %r\n%s" %
              (result.stdout, comment, result.stderr))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
