#!/usr/bin/env bash
# What the fuzz targets reach: builds them with source-based coverage (build/fuzz-coverage),
# replays each target's corpus (the seeds and what scripts/fuzz.sh found under build/fuzz)
# and prints llvm-cov's line coverage of the library's modules and shared code.
#
#   scripts/fuzz-coverage.sh [llvm-cov report options, e.g. --show-functions]
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/fuzz-coverage
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DGEARLOOM_FUZZ=ON -DGEARLOOM_FUZZ_COVERAGE=ON \
  -DGEARLOOM_BENCH=OFF -DGEARLOOM_TESTS=OFF >/dev/null
cmake --build "$out" --target gearloom_fuzz
rm -f "$out"/*.profraw
objects=()
for target in fuzz_script fuzz_reply fuzz_hooks fuzz_dialogs; do
  corpora=("fuzz/corpus/$target")
  [ -d "build/fuzz/corpus/$target" ] && corpora+=("build/fuzz/corpus/$target")
  LLVM_PROFILE_FILE="$out/$target.profraw" timeout 600 "$out/fuzz/$target" -runs=0 \
    "${corpora[@]}" >/dev/null 2>&1
  objects+=(-object "$out/fuzz/$target")
done
llvm-profdata merge -sparse "$out"/*.profraw -o "$out/fuzz.profdata"
llvm-cov report "${objects[@]:1}" -instr-profile="$out/fuzz.profdata" "$@" \
  "$PWD/src/modules" "$PWD/src/common"
