#!/usr/bin/env bash
# The shared library's dynamic symbol table holds the seventeen factories and nothing else
# of the library's own.
set -euo pipefail
lib=${1:-build/linux/libgearloom.so}
source "$(dirname "$0")/factories.sh"
actual=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TDBRVW]$/ {print $3}' | sort | tr '\n' ' ')
want=$(echo $factories | tr ' ' '\n' | sort | tr '\n' ' ')
if [ "$actual" != "$want" ]; then
  echo "unexpected dynamic symbols in $lib:"; echo "  got:  $actual"; echo "  want: $want"; exit 1
fi
echo "exports: the seventeen factories, nothing else"
