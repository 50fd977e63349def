#!/usr/bin/env bash
# Installs the Debian packages that a group of tasks needs, only when missing.
# Groups: build (compiler, CMake, {fmt}, GoogleTest), cross (ARM toolchain and
# qemu-user), fuzz (clang with libFuzzer), bench (the peers of the benchmark).
set -euo pipefail

packages=()
for group in "$@"; do
  case "$group" in
    build) packages+=(g++ make cmake libfmt-dev googletest libgtest-dev) ;;
    cross) packages+=(g++-arm-linux-gnueabihf qemu-user file) ;;
    fuzz) packages+=(clang libclang-rt-dev) ;;
    bench) packages+=(sox ffmpeg time) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
