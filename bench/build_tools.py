"""The benchmarks' tools in a build, turned on and built where they are missing.

The tools (zel_reference, zel_sample_check, zel_coordinate_dump,
zel_search_timing, ...) are no part of the product: a build makes them only
with -DZEL_BUILD_TOOLS=ON. A benchmark given a build without the ones it
needs turns the option on in that build and builds just those, so that it
never times the program against tools of other sources.
"""

import os
import subprocess
import sys


def cached_option(build, name):
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    return None


def ensure_tools(build, *tools):
    """Builds in build those of tools that it lacks (as NAME or NAME.exe)."""
    missing = [t for t in tools
               if not any(os.path.exists(os.path.join(build, t + s)) for s in ("", ".exe"))]
    if not missing:
        return
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        raise SystemExit("%s lacks %s and is no CMake build: configure it with "
                         "-DZEL_BUILD_TOOLS=ON (cmake -S . -B %s -DCMAKE_BUILD_TYPE=Release "
                         "-DZEL_BUILD_TOOLS=ON)" % (build, " ".join(missing), build))
    print("%s lacks %s: turning ZEL_BUILD_TOOLS on there to build it" % (build, " ".join(missing)),
          file=sys.stderr, flush=True)
    if cached_option(build, "ZEL_BUILD_TOOLS") != "ON":
        subprocess.run(["cmake", "-DZEL_BUILD_TOOLS=ON", build], check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 1),
                    "--target", *missing], check=True, stdout=subprocess.DEVNULL)
