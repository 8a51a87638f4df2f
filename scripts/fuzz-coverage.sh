#!/usr/bin/env bash
# What the fuzz targets reach: builds them with source-based coverage (preset fuzz-coverage,
# build/fuzz-coverage), replays each target's corpus (the seeds and what scripts/fuzz.sh found
# under build/fuzz) and prints llvm-cov's line coverage of the library's modules and shared
# code. The targets are those of GEARLOOM_FUZZ_TARGETS (fuzz/CMakeLists.txt).
#
#   scripts/fuzz-coverage.sh [llvm-cov report options, e.g. --show-functions]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --coverage
out=build/fuzz-coverage
cmake --preset fuzz-coverage >/dev/null
cmake --build --preset fuzz-coverage
mapfile -t targets <"$out/fuzz-targets.txt"
rm -f "$out"/*.profraw
objects=()
for target in "${targets[@]}"; do
  corpora=()
  for dir in "fuzz/corpus/$target" "build/fuzz/corpus/$target"; do
    [ -d "$dir" ] && corpora+=("$dir")
  done
  # A target without any corpus still runs once, on the empty input.
  if [ ${#corpora[@]} -eq 0 ]; then
    empty="$out/empty-$target"
    : >"$empty"
    corpora=("$empty")
  fi
  LLVM_PROFILE_FILE="$out/$target.profraw" timeout 600 "$out/fuzz/$target" -runs=0 \
    "${corpora[@]}" >"$out/$target.log" 2>&1
  objects+=(-object "$out/fuzz/$target")
done
llvm-profdata merge -sparse "$out"/*.profraw -o "$out/fuzz.profdata"
llvm-cov report "${objects[@]:1}" -instr-profile="$out/fuzz.profdata" "$@" \
  "$PWD/src/modules" "$PWD/src/common"
