#!/usr/bin/env bash
# Builds the fuzz targets (preset fuzz) and runs each for SECONDS (default 30), starting from
# the seed corpus in fuzz/corpus. Fails on any crash, sanitizer report or broken check; the
# input that broke it is kept under build/fuzz/crashes and printed as a command to reproduce.
#
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
scripts/setup.sh
need=()
for pkg in clang libclang-rt-14-dev; do dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg"); done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=build/fuzz
mkdir -p "$out/crashes"
failed=()
for target in fuzz_script fuzz_reply fuzz_hooks fuzz_descramble fuzz_dialogs; do
  work="$out/corpus/$target"
  mkdir -p "$work"
  echo "== $target: $seconds s"
  # The seeds are read, new inputs go to the build folder's own corpus.
  if ! timeout $((seconds + 120)) "$out/fuzz/$target" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=4096 -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$out/crashes/$target-" "$work" "fuzz/corpus/$target" \
      >"$out/$target.log" 2>&1; then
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
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: every target ran $seconds s without a finding"
