#!/usr/bin/env bash
# Checks that the project's C++ files (the tracked *.cpp and *.h) are as clang-format
# (.clang-format) would write them: a dry run that fails on any drift and names the files.
#
#   scripts/check-format.sh          check       scripts/check-format.sh --fix    format them
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find bench fuzz host include src tests tools -name '*.cpp' -o -name '*.h' |
                       sort)
fi
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  echo "format: ${#files[@]} files formatted"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}" 2>&1; then
  drifted=$(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^: ]*\):[0-9]*:[0-9]*: .*clang-format-violations.*/\1/p' |
            sort -u | tr '\n' ' ')
  echo "format: drifted from .clang-format: $drifted(clang-format -i FILE, or $0 --fix)" >&2
  exit 1
fi
echo "format: ${#files[@]} files as clang-format writes them"
