#!/usr/bin/env bash
# The DLL's export table holds the seventeen factories at ordinals 1 to 17 in the order of
# their names, ordinal base 1, and nothing else; it imports only KERNEL32.dll, msvcrt.dll
# and the Lua DLL.
set -euo pipefail
dll=${1:-build/windows/Gearloom.dll}
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
source "$(dirname "$0")/factories.sh"
dump=$("$objdump" -p "$dll")
fail() { echo "check-dll: $dll: $*" >&2; exit 1; }

base=$(awk '/^Ordinal Base/ && !seen {print $3; seen=1}' <<<"$dump")
[ "$base" = 1 ] || fail "ordinal base is '$base', not 1"
count=$(awk '/^Export Address Table -- /{on=1; next} on && /^$/{on=0} on && /\+base\[/{n++}
            END {print n+0}' <<<"$dump")
[ "$count" = 17 ] || fail "$count entries in the export address table, not 17"

# "[Ordinal/Name Pointer] Table" rows: [unbiased ordinal] name.
actual=$(awk -v base="$base" '
  /^\[Ordinal\/Name Pointer\] Table/ {on=1; next}
  on && /^$/ {on=0}
  on { gsub(/[][]/, " "); print $1 + base, $2 }' <<<"$dump")
want=$(i=1; for name in $(printf '%s\n' $factories | LC_ALL=C sort); do echo "$i $name"; i=$((i+1)); done)
if [ "$actual" != "$want" ]; then
  echo "check-dll: $dll: unexpected exports (ordinal name)" >&2
  diff <(echo "$want") <(echo "$actual") >&2 || true
  exit 1
fi

imports=$(awk '/DLL Name:/ {print $3}' <<<"$dump" | sort -u | tr '\n' ' ')
for dll_name in $imports; do
  case "$dll_name" in
    KERNEL32.dll | msvcrt.dll | lua5.1.dll) ;;
    *) fail "imports $dll_name (imports: $imports)" ;;
  esac
done
echo "check-dll: the seventeen factories at ordinals 1 to 17; imports: $imports"
