#!/usr/bin/env bash
# The test command. Sets up (scripts/setup.sh), checks the formatting, builds both Linux presets
# and the Windows DLL, and runs every test, each in its own process, clang-tidy over the
# library's sources, the fuzz targets for 30 seconds each, and the Windows suite under wine.
# Fails on any failed test, sanitizer report, compiler warning, formatting drift, tidy or fuzz
# finding, and on an export or import table that is not the library's.
#
# Each stage's whole output goes to build/logs/STAGE.log; the console shows the stage headers,
# a line of progress every 10 s and, at the end, one summary: each stage with its time and
# result, the failed tests with their first failure line, the skipped ones with their reason,
# and the stages not run. A failed stage does not stop the others that do not need it.
# GEARLOOM_SHOW_FAILED_LOGS=1 (CI sets it) prints the end of each failed stage's log before
# the summary.
#
# The Windows suite is the 32-bit one where the machine can run 32-bit programs; where it
# cannot, the 32-bit DLL is still built and its tables checked, and the same suite is built
# for 64-bit Windows and run under the 64-bit wine. GEARLOOM_WINDOWS_SUITE=32 or 64 chooses.
set -uo pipefail
cd "$(dirname "$0")/.."
source scripts/progress.sh
logs=build/logs
rm -rf "$logs"
mkdir -p "$logs"
begin=$SECONDS

declare -A state     # stage -> passed, failed or "not run"
declare -A times     # stage -> seconds
stages=()            # the stages run, in order
not_run=()           # "stage: why"
test_lines=()        # "stage<TAB>failed|skipped<TAB>name<TAB>line"
tests_passed=0 tests_failed=0 tests_skipped=0

duration() { if [ "$1" -ge 60 ]; then echo "$(($1 / 60)) min $(($1 % 60)) s"; else echo "$1 s"; fi; }
log_of() { echo "$logs/$1.log"; }

# stage NAME NEEDS COMMAND...: runs COMMAND as stage NAME unless a stage in NEEDS (names
# separated by commas) did not pass.
stage() {
  local name=$1 needs=$2 need
  shift 2
  for need in ${needs//,/ }; do
    if [ "${state[$need]:-}" != passed ]; then
      state[$name]="not run"
      if [ "${state[$need]:-}" = failed ]; then
        not_run+=("$name (needs $need, which failed)")
      else
        not_run+=("$name (needs $need, which did not run)")
      fi
      echo "== $name: not run"
      return 1
    fi
  done
  echo "== $name"
  local t0=$SECONDS result
  if run_logged "$name" "$(log_of "$name")" "$@"; then result=passed; else result=failed; fi
  stages+=("$name")
  state[$name]=$result
  times[$name]=$((SECONDS - t0))
  echo "   $name $result in $(duration "${times[$name]}") (log: $(log_of "$name"))"
  [ $result = passed ]
}

# tests NAME NEEDS PRESET [CTEST OPTIONS]: a CTest stage; its failed and skipped tests are
# read from the build folder's test log.
tests() {
  local name=$1 needs=$2 preset=$3 kind line
  shift 3
  stage "$name" "$needs" ctest --preset "$preset" "$@"
  local status=$?
  [ "${state[$name]}" = "not run" ] && return 1
  while IFS=$'\t' read -r kind a b c; do
    case "$kind" in
      counts) tests_passed=$((tests_passed + a)) tests_failed=$((tests_failed + b))
              tests_skipped=$((tests_skipped + c)) ;;
      failed | skipped) test_lines+=("$name"$'\t'"$kind"$'\t'"$a"$'\t'"$b") ;;
    esac
  done < <(scripts/ctest-report.sh "build/$preset" "$(log_of "$name")" 2>/dev/null)
  return $status
}

# The lines of a failed stage's log that say what went wrong, at most three.
key_lines() {
  local log=$1 found
  found=$(grep -E -m 3 '(: error:|: fatal error:|undefined reference|CMake Error|E: |drifted|: warning: |reproduce:|^fuzz: failed|unexpected|^check-dll:|^test: )' "$log")
  [ -n "$found" ] || found=$(grep -v '^[[:space:]]*$' "$log" | tail -n 3)
  printf '%s\n' "$found" | sed "s|$PWD/||g" | cut -c 1-200
}

stage setup "" scripts/setup.sh --linux --windows --lint --fuzz
stage format setup scripts/check-format.sh

stage linux-build setup sh -c 'cmake --preset linux && cmake --build --preset linux'
tests linux-tests linux-build linux
stage exports linux-build scripts/check-exports.sh build/linux/libgearloom.so

stage asan-build setup sh -c 'cmake --preset asan && cmake --build --preset asan'
tests asan-tests asan-build asan

stage clang-tidy setup scripts/tidy.sh
stage fuzz setup scripts/fuzz.sh 30

stage windows-build setup sh -c 'cmake --preset windows && cmake --build --preset windows'
stage dll-tables windows-build scripts/check-dll.sh build/windows/Gearloom.dll

suite=${GEARLOOM_WINDOWS_SUITE:-}
if [ -z "$suite" ]; then
  # The 32-bit loader answers at once where 32-bit programs run; elsewhere exec fails at once.
  if timeout 20 /usr/lib/wine/wine --version </dev/null >/dev/null 2>&1; then
    suite=32 why="this machine runs 32-bit programs"
  else
    suite=64 why="this machine cannot run 32-bit programs (the 32-bit wine does not start)"
  fi
else
  why="GEARLOOM_WINDOWS_SUITE=$suite"
fi
case "$suite" in
  32) preset=windows suite_note="the 32-bit suite under wine, as $why" ;;
  64) preset=windows64 suite_note="the 64-bit suite under wine64, as $why" ;;
  *) echo "test: GEARLOOM_WINDOWS_SUITE must be 32 or 64, not '$suite'" >&2; exit 2 ;;
esac
echo "== windows suite: $suite_note"
suite_build=windows-build
if [ "$preset" = windows64 ]; then
  suite_build=windows64-build
  stage windows64-build setup sh -c 'cmake --preset windows64 && cmake --build --preset windows64'
fi
# Wine's server runs for the whole suite and is stopped however the run ends.
trap 'scripts/wine-start.sh --stop "build/$preset" 2>/dev/null || true' EXIT
stage wine-start "$suite_build" scripts/wine-start.sh "build/$preset"
tests windows-tests wine-start "$preset" --timeout 120

# What went wrong, in full, for a reader who sees only the console.
failed=()
for name in "${stages[@]}"; do [ "${state[$name]}" = failed ] && failed+=("$name"); done
if [ "${GEARLOOM_SHOW_FAILED_LOGS:-0}" = 1 ]; then
  for name in "${failed[@]}"; do
    echo "== the end of $(log_of "$name")"
    tail -n 60 "$(log_of "$name")"
  done
fi

echo
echo "== summary ($(duration $((SECONDS - begin))); logs in $logs/)"
for name in "${stages[@]}"; do
  result=${state[$name]}
  [ "$result" = failed ] && result=FAILED
  line=$(printf '  %-16s %10s  %-7s %s' "$name" "$(duration "${times[$name]}")" "$result" \
    "$([ "$result" = FAILED ] && log_of "$name")")
  echo "${line%"${line##*[! ]}"}"
  if [ "$result" = FAILED ] && ! printf '%s\n' "${test_lines[@]}" | grep -q "^$name"$'\t'failed; then
    key_lines "$(log_of "$name")" | sed 's/^/      /'
  fi
done
echo "  windows suite: $suite_note"
for kind in failed skipped; do
  shown=0
  for entry in "${test_lines[@]}"; do
    IFS=$'\t' read -r name what test line <<<"$entry"
    [ "$what" = "$kind" ] || continue
    [ $shown = 1 ] || { echo "$kind tests:"; shown=1; }
    echo "  $name  $test"
    echo "      $line" | cut -c 1-220
  done
done
if [ ${#not_run[@]} -gt 0 ]; then
  echo "not run:"
  printf '  %s\n' "${not_run[@]}"
fi
status=0
if [ ${#failed[@]} -gt 0 ] || [ ${#not_run[@]} -gt 0 ]; then
  echo "result: FAILED (${failed[*]:-no stage failed}; ${#not_run[@]} stages not run)"
  status=1
else
  echo "result: every stage passed"
fi
echo "tests: $tests_passed passed, $tests_failed failed, $tests_skipped skipped"
exit $status
