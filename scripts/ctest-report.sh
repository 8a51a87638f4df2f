#!/usr/bin/env bash
# What the last CTest run in a build folder did, read from its Testing/Temporary/LastTest.log,
# one line each, fields separated by tabs:
#   failed   NAME   its first failure line (file:line: message, a sanitizer's report), or
#                   else CTest's reason (Timeout, SEGFAULT, ...) from CTEST-OUTPUT
#   skipped  NAME   the reason the test gave (GTEST_SKIP() << "...")
#   counts   PASSED FAILED SKIPPED
#
#   scripts/ctest-report.sh BUILD-FOLDER [CTEST-OUTPUT]
set -euo pipefail
build=${1:?build folder}
log="$build/Testing/Temporary/LastTest.log"
[ -f "$log" ] || { echo "ctest-report: no $log" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
output=${2:-/dev/null}
awk -v root="$root/" -v output="$output" '
  function finish() {
    if (name == "") return
    if (skipped) { nskip++; print "skipped\t" name "\t" (skip != "" ? skip : "(no reason given)") }
    else if (failed) {
      nfail++
      line = fail != "" ? fail : alarm != "" ? alarm : \
             name in reason ? "CTest: " reason[name] : "(no failure line in its output)"
      print "failed\t" name "\t" line
    } else if (passed) npass++
    name = ""
  }
  # The list at the end of the CTest output: "  12 - Name (Timeout)".
  FILENAME == output {
    if ($0 ~ /^The following tests FAILED:/) inlist = 1
    else if (inlist && match($0, /^[ \t]*[0-9]+ - /)) {
      entry = substr($0, RLENGTH + 1)
      n = match(entry, / \([^()]*\)$/)
      if (n) reason[substr(entry, 1, n - 1)] = substr(entry, n + 2, length(entry) - n - 2)
    } else inlist = 0
    next
  }
  { sub(/\r$/, "") }
  /^[0-9]+\/[0-9]+ Test: / {
    finish()
    name = substr($0, index($0, " Test: ") + 7)
    inout = 0; fail = ""; alarm = ""; skip = ""; skipped = 0; failed = 0; passed = 0
    wantFail = 0; wantSkip = 0
    next
  }
  name == "" { next }
  /^Output:$/ { inout = 1; next }
  /^<end of output>$/ { inout = 0; next }
  inout {
    text = $0
    gsub(root, "", text)
    # The message after "file:line: Failure", its lines joined, up to the next empty one.
    if (wantFail) {
      sub(/^ +/, "", text)
      if (text == "" || text ~ /^\[/ || wantFail > 5) wantFail = 0
      else { fail = fail (wantFail == 1 ? ": " : " ") text; wantFail++ }
      next
    }
    if (wantSkip) { if (text !~ /^\[  SKIPPED \]/) skip = text; wantSkip = 0; next }
    if (fail == "" && text ~ /: Failure$/) { fail = substr(text, 1, length(text) - 9); wantFail = 1; next }
    if (text ~ /: Skipped$/) { wantSkip = 1; next }
    if (alarm == "" && text ~ /(ERROR: [A-Za-z]+Sanitizer|runtime error:|terminate called|C\+\+ exception)/)
      alarm = text
    next
  }
  /^Test Passed\./ { passed = 1 }
  /^Test Failed\./ { failed = 1 }
  /^Test Fail Reason:/ { failed = 1 }
  /^Skip regular expression found/ { skipped = 1 }
  END {
    finish()
    print "counts\t" npass + 0 "\t" nfail + 0 "\t" nskip + 0
  }' "$output" "$log"
