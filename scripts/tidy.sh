#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the library's own sources, src/ and
# include/ through the files that include them, from the linux preset's compile database.
# Fails on any finding. Colours only on a terminal; the whole output is in
# build/linux/clang-tidy.log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --linux --lint
cmake --preset linux >/dev/null
log=build/linux/clang-tidy.log
# run-clang-tidy always asks clang-tidy for colour: the log is kept plain, and the findings
# shown here keep their colours only on a terminal.
status=0
run-clang-tidy -quiet -p build/linux -j "$(nproc)" "$PWD/src/" >"$log.raw" 2>&1 || status=$?
sed 's/\x1b\[[0-9;]*m//g' "$log.raw" >"$log"
shown=$log; [ -t 2 ] && shown=$log.raw
if [ $status -ne 0 ]; then
  grep -E '(warning|error):' "$shown" | sort -u >&2 || tail -n 40 "$shown" >&2
  rm -f "$log.raw"
  echo "tidy: findings above (whole output in $log)" >&2
  exit 1
fi
rm -f "$log.raw"
echo "tidy: no finding in src/ and include/"
