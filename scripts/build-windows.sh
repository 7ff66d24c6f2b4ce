#!/usr/bin/env bash
# Cross-builds the Windows x64 module (and the Wine tests' probe) into ./build-win with Debian's MinGW-w64,
# from the same sources as the Linux build. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

codecs=$(scripts/build-mingw-codecs.sh)
# A cross build does not search the build machine's packages, so JUCE's is named explicitly; its
# native juceaide runs during the build.
juce_dir=$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$')")

# pkg-config results are cached at the first configure: a new codec folder needs a fresh one.
cached=$(sed -n 's/^CORVALIS_MINGW_PREFIX:[A-Z]*=//p' build-win/CMakeCache.txt 2>/dev/null || true)
fresh=()
[ -z "$cached" ] || [ "$cached" = "$codecs" ] || fresh=(--fresh)

cmake "${fresh[@]}" -S . -B build-win -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DCORVALIS_MINGW_PREFIX="$codecs" -DJUCE_DIR="$juce_dir" \
    -DCORVALIS_COPY_PLUGINS=OFF -DCORVALIS_BUILD_BENCHMARKS=OFF "$@"
cmake --build build-win --target Corvalis_VST3 corvalis-wine-probe
