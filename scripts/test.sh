#!/usr/bin/env bash
# Sets up, builds both Linux presets and runs every test, each in its own process.
# Fails on any failed test and on any sanitizer report.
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
