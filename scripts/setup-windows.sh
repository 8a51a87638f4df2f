#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for the Windows builds: the 32-bit and 64-bit
# MinGW-w64 cross-compilers and wine (its 32-bit and 64-bit loaders) to run the tests. Safe to
# run again.
set -euo pipefail
SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
need=()
for pkg in g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 \
           wine wine64 wine32:i386; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0
if ! dpkg --print-foreign-architectures | grep -qx i386; then $SUDO dpkg --add-architecture i386; fi
$SUDO apt-get update -q
# Adding i386 lets apt swap these build tools for their i386 builds: keep the host's.
keep=()
for pkg in pkg-config pkgconf libtool-bin; do
  dpkg -s "$pkg:amd64" >/dev/null 2>&1 && keep+=("$pkg:amd64")
done
$SUDO apt-get install -y -q --no-install-recommends "${need[@]}" "${keep[@]}"
