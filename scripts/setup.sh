#!/usr/bin/env bash
# Set-up on a fresh machine: installs what building, packaging and rendering need, builds the Linux
# plug-ins and the renderer in Release (build/), installs the VST3, LV2 and CLAP plug-ins for the current
# user (~/.vst3, ~/.lv2, ~/.clap), makes the Linux packages in build/packages/ (Debian package and
# tarball) and renders the built-in demo through the built plug-in. The Windows module and packages come
# from scripts/build-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
# The tests and benchmarks are built by the test command, which installs what they need; the workshop
# tools by it or by scripts/make-docs.sh.
cmake --preset release -DCORVALIS_BUILD_TESTS=OFF -DCORVALIS_BUILD_BENCHMARKS=OFF -DCORVALIS_BUILD_TOOLS=OFF
cmake --build --preset release
(cd build && cpack)
# Replaces the demo of an earlier set-up.
build/renderer/corvalis-render --overwrite -o build/corvalis-demo.wav
