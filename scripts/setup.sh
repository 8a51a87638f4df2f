#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for the Linux builds. Safe to run again.
# `--windows` also installs the Windows cross-compilers and wine (scripts/setup-windows.sh),
# which only the test command needs.
set -euo pipefail
need=()
for pkg in cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev liblua5.1-0-dev lua5.1 binutils; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
fi
if [ "${1:-}" = --windows ]; then "$(dirname "$0")/setup-windows.sh"; fi
