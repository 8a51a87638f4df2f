#!/usr/bin/env bash
# Sets up, builds the Linux preset and runs the stand-in host program on the bundled scenario.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target gearloom gearloom-host
exec build/linux/gearloom-host "$@"
