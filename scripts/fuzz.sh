#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz) and runs each for SECONDS (default 30), starting from
# its seed corpus in fuzz/corpus, printing the fuzzer's status every 10 s. Fails on any crash,
# sanitizer report or broken check; the input that broke it is kept under build/fuzz/crashes
# and printed as a command to reproduce. The targets are those of GEARLOOM_FUZZ_TARGETS
# (fuzz/CMakeLists.txt); each one's whole output is in build/fuzz/TARGET.log.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh
seconds=${1:-30}
scripts/setup.sh --fuzz
out=build/fuzz
run_logged "fuzz build" "$out-build.log" \
  sh -c 'cmake --preset fuzz && cmake --build --preset fuzz' || {
  tail -n 40 "$out-build.log"; echo "fuzz: the build failed (whole output in $out-build.log)" >&2
  exit 1
}
mapfile -t targets <"$out/fuzz-targets.txt"
mkdir -p "$out/crashes"
failed=()
for target in "${targets[@]}"; do
  work="$out/corpus/$target"
  mkdir -p "$work"
  # The seeds are read, new inputs go to the build folder's own corpus.
  corpora=("$work")
  [ -d "fuzz/corpus/$target" ] && corpora+=("fuzz/corpus/$target")
  echo "== $target: $seconds s"
  if ! run_logged "$target" "$out/$target.log" timeout $((seconds + 120)) "$out/fuzz/$target" \
      -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=4096 \
      -print_final_stats=1 -artifact_prefix="$out/crashes/$target-" "${corpora[@]}"; then
    tail -n 40 "$out/$target.log"
    for crash in "$out/crashes/$target-"*; do
      [ -f "$crash" ] && echo "reproduce: $out/fuzz/$target $crash"
    done
    failed+=("$target")
  else
    grep -E '^(stat::number_of_executed_units|Done )' "$out/$target.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (logs: $out/TARGET.log)" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets (${targets[*]}) each ran $seconds s without a finding"
