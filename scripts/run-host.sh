#!/usr/bin/env bash
# Sets up, builds the Linux preset and runs the stand-in host program on the bundled scenario.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target gearloom gearloom-host
# Without arguments it runs the bundled scenario.
if [ $# -eq 0 ]; then set -- scenarios/refine.lua; fi
exec build/linux/gearloom-host "$@"
