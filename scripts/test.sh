#!/usr/bin/env bash
# Sets up, builds both Linux presets and the Windows DLL, and runs every test, each in its own
# process, clang-tidy over the library's sources, the fuzz targets for 30 seconds each, and the
# Windows suite under wine. Fails on any failed test, sanitizer report, tidy or fuzz finding,
# and on an export or import table that is not the library's.
#
# The Windows suite is the 32-bit one where the machine can run 32-bit programs; where it
# cannot, the 32-bit DLL is still built and its tables checked, and the same suite is built
# for 64-bit Windows and run under the 64-bit wine. GEARLOOM_WINDOWS_SUITE=32 or 64 chooses.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --windows
for preset in linux asan; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done
scripts/check-exports.sh build/linux/libgearloom.so

echo "== clang-tidy"
scripts/tidy.sh

echo "== fuzz"
scripts/fuzz.sh 30

echo "== windows"
cmake --preset windows
cmake --build --preset windows
scripts/check-dll.sh build/windows/Gearloom.dll

suite=${GEARLOOM_WINDOWS_SUITE:-}
if [ -z "$suite" ]; then
  # The 32-bit loader answers at once where 32-bit programs run; elsewhere exec fails at once.
  if timeout 20 /usr/lib/wine/wine --version </dev/null >/dev/null 2>&1; then
    suite=32; why="this machine runs 32-bit programs"
  else
    suite=64; why="this machine cannot run 32-bit programs (the 32-bit wine does not start)"
  fi
else
  why="GEARLOOM_WINDOWS_SUITE=$suite"
fi
case "$suite" in
  32) preset=windows; echo "== windows suite: 32-bit under wine, as $why" ;;
  64) preset=windows64; echo "== windows suite: 64-bit under wine64, as $why" ;;
  *) echo "test: GEARLOOM_WINDOWS_SUITE must be 32 or 64, not '$suite'" >&2; exit 2 ;;
esac
if [ "$preset" = windows64 ]; then
  cmake --preset windows64
  cmake --build --preset windows64
fi
# Wine's server runs for the whole suite and is stopped however CTest ends.
trap 'scripts/wine-start.sh --stop "build/$preset"' EXIT
scripts/wine-start.sh "build/$preset"
ctest --preset "$preset" --timeout 120
