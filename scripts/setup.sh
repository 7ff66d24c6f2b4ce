#!/usr/bin/env bash
# Set-up on a fresh machine: installs the dependencies, builds Corvalis in Release (the Linux modules in
# build/, the Windows module in build-win/, the release bundle with both in build/release/), installs the
# VST3 and LV2 bundles into ~/.vst3 and ~/.lv2, and renders the built-in demo through the built plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/build-windows.sh
cmake --preset release
cmake --build --preset release --target Corvalis_All corvalis-render Corvalis_Release
build/tools/render/corvalis-render -o build/corvalis-demo.wav
