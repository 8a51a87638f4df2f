#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the library's own sources, src/ and
# include/ through the files that include them, from the linux preset's compile database.
# Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v run-clang-tidy >/dev/null 2>&1; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q clang-tidy
fi
cmake --preset linux -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
log=build/linux/clang-tidy.log
if ! run-clang-tidy -quiet -p build/linux -j "$(nproc)" "$PWD/src/" >"$log" 2>&1; then
  grep -E '(warning|error):' "$log" | sort -u >&2 || tail -n 40 "$log" >&2
  echo "tidy: findings above (whole output in $log)" >&2
  exit 1
fi
echo "tidy: no finding in src/ and include/"
