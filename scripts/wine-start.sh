#!/usr/bin/env bash
# Starts wine headless in the given build folder's own prefix, before CTest runs the Windows
# programs there. Every stream is redirected: wine's services keep whatever they inherit
# open, and a test runner reading their output would wait for them forever.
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
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
