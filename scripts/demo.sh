#!/usr/bin/env bash
# Installs what is missing, builds veltrask and runs it on the demo recording.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Release -DVELTRASK_TESTS=OFF >/dev/null
cmake --build build/host --target veltrask -j "$(nproc)" >/dev/null
echo "\$ veltrask --input demo/demo.wav"
build/host/analysis/veltrask --input demo/demo.wav
