#!/usr/bin/env bash
# Runs a Windows program under Wine, as the test emulator of the Windows
# build: its own prefix (ZEL_WINEPREFIX, made on first use), no debug
# noise, no Mono or Gecko prompts, no menu entries, no crash dialog that
# would wait for a click, dialogs that close at once without a window
# manager. The server is started first and kept for a minute, so that a
# program starts in a fraction of a second and no server outlives a test
# holding its output.
set -euo pipefail

prefix="${ZEL_WINEPREFIX:-${TMPDIR:-/tmp}/zel-wine-$(id -u)}"
export WINEPREFIX="$prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=/usr/lib/wine/wine64

if [ ! -f "$prefix/.zel-ready" ]; then
  # One set-up at a time: parallel tests must not boot the prefix twice.
  mkdir -p "$prefix"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.zel-ready" ]; then
    "$wine" wineboot -i >/dev/null 2>&1 || true
    "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.zel-ready"
  fi
  flock -u 9
fi

# The server first, its output nowhere. The first program of a server's
# session starts services that keep that program's standard output open
# until the server ends: a program whose output goes nowhere takes that
# part, so that the program asked for ends with its own output closed.
if ! pgrep -u "$(id -u)" -x wineserver >/dev/null 2>&1; then
  wineserver -p60 </dev/null >/dev/null 2>&1 || true
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
exec "$wine" "$@"
