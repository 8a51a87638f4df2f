#!/usr/bin/env bash
# Sets up, builds both Linux presets and the Windows DLL, and runs every test, each in its own
# process: the Windows suite under wine. Fails on any failed test, on any sanitizer report
# and on an export or import table that is not the library's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
for preset in linux asan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
scripts/check-exports.sh build/linux/libgearloom.so

echo "== windows"
cmake --preset windows
cmake --build --preset windows
scripts/check-dll.sh build/windows/Gearloom.dll
# Wine's server runs for the whole suite and is stopped however CTest ends.
scripts/wine-start.sh build/windows
trap 'scripts/wine-start.sh --stop build/windows' EXIT
ctest --preset windows
