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
# The demo with the factory preset that changes it most audibly (measured on the demo: louder by 3.7 LU
# and the loudness range narrower, where Podcast Leveller adds 1.8 LU); replaces an earlier set-up's.
demo=$(build/renderer/corvalis-render --overwrite --preset "Broadcast Density" -o build/corvalis-demo.wav)
echo "$demo"
echo "$demo" | sed -n 's/^demo -> \(.*\): .*; input \(.*\) LUFS, LRA \(.*\) LU, .*; output \(.*\) LUFS, LRA \(.*\) LU, .*/Demo \1 (Broadcast Density): loudness \2 -> \4 LUFS, loudness range \3 -> \5 LU/p'
