#!/usr/bin/env bash
# Fresh machine to first sound: installs what is missing, builds the plug-in and
# tyx27-render, and renders the built-in demo phrase through the plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target Tyx27 tyx27-render

mkdir -p out
out="$(pwd)/out/demo.wav"
build/tools/tyx27-render --tempo 120 --tail 3 "$out"
echo "Rendered the demo through build/Tyx27.so: $out"
