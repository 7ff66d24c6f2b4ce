#!/usr/bin/env bash
# Set-up on a fresh machine: installs the dependencies, builds Corvalis in Release, installs the VST3 and
# LV2 bundles into ~/.vst3 and ~/.lv2, and renders the built-in demo through the built plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/configure.sh
cmake --build build --target Corvalis_All corvalis-render
build/tools/render/corvalis-render -o build/corvalis-demo.wav
