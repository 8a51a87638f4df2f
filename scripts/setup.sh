#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for the project's commands, through apt-get, in
# one update and one install; what is there already is left alone. Safe to run again.
#
#   scripts/setup.sh [--linux] [--windows] [--lint] [--fuzz] [--coverage] [--all]
#
#   --linux     the Linux builds and tests (the default when no option is given)
#   --windows   the 32-bit and 64-bit MinGW-w64 cross-compilers and wine (its 32-bit and
#               64-bit loaders), for the Windows builds and their suite
#   --lint      clang-tidy and clang-format (scripts/tidy.sh, scripts/check-format.sh), with
#               the Linux build whose compile database clang-tidy reads
#   --fuzz      clang and its libFuzzer and sanitizer run times (scripts/fuzz.sh), with the
#               Linux build's libraries
#   --coverage  the fuzz tools and llvm-cov, llvm-profdata (scripts/fuzz-coverage.sh)
#   --all       everything above
set -euo pipefail
linux=0 windows=0 lint=0 fuzz=0 coverage=0
[ $# -eq 0 ] && linux=1
for opt in "$@"; do
  case "$opt" in
    --linux) linux=1 ;;
    --windows) windows=1 ;;
    --lint) linux=1 lint=1 ;;
    --fuzz) linux=1 fuzz=1 ;;
    --coverage) linux=1 fuzz=1 coverage=1 ;;
    --all) linux=1 windows=1 lint=1 fuzz=1 coverage=1 ;;
    *) echo "setup: unknown option '$opt' (--linux --windows --lint --fuzz --coverage --all)" >&2
       exit 2 ;;
  esac
done

# Every command builds with CMake and Ninja.
wanted=(cmake ninja-build)
[ $linux = 1 ] && wanted+=(g++ libgtest-dev libgmock-dev libbenchmark-dev liblua5.1-0-dev lua5.1
                           binutils)
# The Windows build compiles its own GoogleTest from the packaged sources (libgtest-dev).
[ $windows = 1 ] && wanted+=(libgtest-dev g++-mingw-w64-i686 binutils-mingw-w64-i686
                             g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 wine32:i386)
[ $lint = 1 ] && wanted+=(clang-tidy clang-format)
[ $fuzz = 1 ] && wanted+=(clang libclang-rt-14-dev)
[ $coverage = 1 ] && wanted+=(llvm)

need=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [ "$status" = installed ] || need+=("$pkg")
done
if [ ${#need[@]} -eq 0 ]; then
  echo "setup: nothing to install"
  exit 0
fi
# Each package once, in the order asked.
mapfile -t need < <(printf '%s\n' "${need[@]}" | awk '!seen[$0]++')
echo "setup: installing ${need[*]}"

SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
keep=()
if printf '%s\n' "${need[@]}" | grep -q ':i386$'; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then $SUDO dpkg --add-architecture i386; fi
  # Adding i386 lets apt swap these build tools for their i386 builds: keep the host's.
  for pkg in pkg-config pkgconf libtool-bin; do
    dpkg -s "$pkg:amd64" >/dev/null 2>&1 && keep+=("$pkg:amd64")
  done
fi
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${need[@]}" "${keep[@]}"
