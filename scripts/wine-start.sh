#!/usr/bin/env bash
# Starts wine headless in the given build folder's own prefix, before CTest runs the Windows
# programs there, with the loader that build was configured for (the 32-bit wine, or the
# 64-bit /usr/lib/wine/wine64). Every stream is redirected: wine's services keep whatever
# they inherit open, and a test runner reading their output would wait for them forever.
#
#   scripts/wine-start.sh BUILD-FOLDER        scripts/wine-start.sh --stop BUILD-FOLDER
set -euo pipefail
stop=0
if [ "${1:-}" = --stop ]; then stop=1; shift; fi
build=$(cd "${1:?build folder}" && pwd)
export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ $stop -eq 1 ]; then
  wineserver -k </dev/null >/dev/null 2>&1 || true
  exit 0
fi
loader=$(sed -n 's/^GEARLOOM_WINE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
loader=${loader:-wine}
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
# A 64-bit prefix complains about the 32-bit rundll32 it cannot start; it is made all the same.
timeout 300 "$loader" wineboot </dev/null >/dev/null 2>&1 || [ -f "$WINEPREFIX/system.reg" ]
