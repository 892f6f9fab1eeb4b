#!/usr/bin/env bash
# Installs, from Debian's packages, what the named groups need, leaving alone
# what is there already. Works as root, or through sudo where it exists. The
# one place of the project that installs packages: the CI scripts call it
# with the groups they need.
#
# Usage: tools/install_prerequisites.sh [GROUP...]     (run when none is named)
#   run      building the two programs
#   test     building and running the tests
#   ci       the CI's lint, sanitizer and fuzzing builds (.ci/lint, .ci/fuzz)
#   package  the manual pages and the Debian package (.ci/package)
#   windows  the Windows build and its tests under Wine (.ci/windows)
set -euo pipefail

# libedit-dev gives the prompts line editing; libeigen3-dev gives zel_inspect
# the eigen-decomposition of mean stress states; libminizip-dev (with zlib)
# lets export --npz write .npz files.
run_packages=(cmake g++ make libedit-dev libeigen3-dev libminizip-dev zlib1g-dev)
# The Python checks compare zel_inspect with scipy and scikit-learn.
test_packages=(libgtest-dev python3 python3-numpy python3-scipy python3-sklearn)
# clang with its runtimes builds the fuzzing harnesses; clang-format and
# clang-tidy are the lint's, pinned to one version so that its verdict does
# not change with the machine.
ci_packages=(clang libclang-rt-14-dev clang-format-14 clang-tidy-14)
# groff renders the manual pages; dpkg-dev and file let cpack derive the
# package's dependencies; rsvg-convert renders the pictures.
package_packages=(dpkg-dev file groff-base librsvg2-bin)
# The cross compiler, Wine to run its programs, a display server with a
# hand to click the dialogs (xvfb, xdotool), NSIS for the installer and
# ImageMagick for the dialogs' screenshots.
windows_packages=(g++-mingw-w64-x86-64-posix libeigen3-dev wine64 xvfb xdotool nsis imagemagick)

usage() { echo "usage: $0 [run|test|ci|package|windows]..." >&2; exit 2; }

[ "$#" -gt 0 ] || set -- run
packages=()
for group in "$@"; do
  case "$group" in
    run) packages+=("${run_packages[@]}") ;;
    # The tests build the programs, so they need what a build needs.
    test) packages+=("${run_packages[@]}" "${test_packages[@]}") ;;
    ci) packages+=("${ci_packages[@]}") ;;
    package) packages+=("${package_packages[@]}") ;;
    windows) packages+=("${windows_packages[@]}") ;;
    *) usage ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# A package named by two groups is installed once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk 'NF && !seen[$0]++')
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root() { "$@"; }
elif command -v sudo >/dev/null 2>&1; then
  as_root() { sudo "$@"; }
else
  echo "missing: ${missing[*]}; install them as root: apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
as_root apt-get update -qq
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
