#!/usr/bin/env bash
# Fetches the distribution's Lua 5.1 source package into DEST and unpacks it there, for the
# Windows build, which compiles its own lua5.1.dll. Uses the system's own Debian source
# entry (address, components, key) for the release only; leaves the system's apt state alone.
#
#   scripts/fetch-lua.sh DEST      prints the unpacked source folder
set -euo pipefail
dest=$(mkdir -p "$1" && cd "$1" && pwd)
unpacked="$dest/lua-5.1.5"
if [ -f "$unpacked/src/lua.h" ]; then echo "$unpacked"; exit 0; fi

release=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
system=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  # The stanza that lists the release itself among its suites.
  system=$(awk -v rel="$release" 'BEGIN { RS = ""; FS = "\n" }
    { for (i = 1; i <= NF; i++) if ($i ~ /^Suites:/ && (" " $i " ") ~ (" " rel " ")) { print; exit } }' "$f")
  [ -n "$system" ] && break
done
if [ -z "$system" ]; then echo "fetch-lua: no Debian source entry for $release" >&2; exit 1; fi
field() { printf '%s\n' "$system" | sed -n "s/^$1:[[:space:]]*//p" | head -1; }

apt="$dest/apt"
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/parts"
# deb822 entries are read only from a parts folder.
cat > "$apt/parts/lua.sources" <<SRC
Types: deb-src
URIs: $(field URIs)
Suites: $release
Components: $(field Components)
Signed-By: $(field Signed-By)
SRC
opts=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/parts"
      -o "Dir::State::Lists=$apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
      -o "Dir::Cache::Archives=$apt/archives" -o APT::Sandbox::User=root)
apt-get "${opts[@]}" update >&2
(cd "$dest" && apt-get "${opts[@]}" source --download-only lua5.1 >&2)
tar -xzf "$dest"/lua5.1_5.1.5.orig.tar.gz -C "$dest"
[ -f "$unpacked/src/lua.h" ] || { echo "fetch-lua: unexpected source layout" >&2; exit 1; }
echo "$unpacked"
