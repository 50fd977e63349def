#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: on this machine,
# and for 32-bit ARM under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build cross
jobs=$(nproc)

echo "== host build"
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release -DVELTRASK_TESTS=ON >/dev/null
cmake --build build/host -j "$jobs"
ctest --test-dir build/host --output-on-failure -j "$jobs"
file build/host/analysis/veltrask | grep -q 'statically linked' || { echo "host veltrask is not static"; exit 1; }

echo "== ARM build (arm-linux-gnueabihf, tests under qemu-arm)"
cmake -S . -B build/arm -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake >/dev/null
cmake --build build/arm -j "$jobs"
ctest --test-dir build/arm --output-on-failure -j "$jobs"
file build/arm/analysis/veltrask | grep -q 'ARM.*statically linked' || { echo "ARM veltrask is not a static ARM executable"; exit 1; }
