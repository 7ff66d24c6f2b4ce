#!/usr/bin/env bash
# Cross-builds the Windows x64 module, its packages (build-win/packages/: the zip and the installer) and
# the Wine tests' probe into ./build-win with Debian's MinGW-w64, from the same sources as the Linux build
# (CMake preset windows-cross). Installs what it needs first. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh windows

# The installer carries the factory presets, which the Linux build writes with its own plug-in (they are the
# same files on every platform): that part of the Linux build first, configured as the set-up does if
# there is no Linux build yet.
[ -f build/CMakeCache.txt ] ||
    cmake --preset release -DCORVALIS_BUILD_TESTS=OFF -DCORVALIS_BUILD_BENCHMARKS=OFF -DCORVALIS_BUILD_TOOLS=OFF
cmake --build build --target corvalis_factory_presets

CORVALIS_MINGW_PREFIX=$(scripts/build-static-libraries.sh x86_64-w64-mingw32)
export CORVALIS_MINGW_PREFIX

# pkg-config results are cached at the first configure: a new codec folder needs a fresh one.
cached=$(sed -n 's/^CORVALIS_MINGW_PREFIX:[A-Z]*=//p' build-win/CMakeCache.txt 2>/dev/null || true)
fresh=()
[ -z "$cached" ] || [ "$cached" = "$CORVALIS_MINGW_PREFIX" ] || fresh=(--fresh)

cmake --preset windows-cross "${fresh[@]}" "$@"
cmake --build --preset windows-cross
