#!/usr/bin/env bash
# Set-up on a fresh machine: installs what building, packaging and rendering need, builds Corvalis in
# Release (the Linux modules in build/, the Windows module in build-win/, the release bundle with both in
# build/release/), installs the VST3 and LV2 bundles for the current user (~/.vst3, ~/.lv2), makes the
# packages in build/packages/ (Debian package, Linux tarball, Windows zip and installer) and renders the
# built-in demo through the built plug-in.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/build-windows.sh
# The tests and benchmarks are built by the test command, which installs what they need.
cmake --preset release -DCORVALIS_BUILD_TESTS=OFF -DCORVALIS_BUILD_BENCHMARKS=OFF
cmake --build --preset release
(cd build && cpack)
# Replaces the demo of an earlier set-up.
build/renderer/corvalis-render --overwrite -o build/corvalis-demo.wav
