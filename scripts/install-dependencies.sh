#!/usr/bin/env bash
# Installs what building and testing Corvalis needs from Debian 12's archive. Idempotent: when
# everything is present it only checks.
set -euo pipefail

packages=(
    cmake ninja-build pkg-config g++
    juce-modules-source lv2-dev fonts-liberation2
    libflac-dev libpng-dev libjpeg-dev zlib1g-dev libfreetype-dev
    libgtest-dev libgmock-dev libbenchmark-dev libx11-dev xvfb xdotool
    calf-plugins lsp-plugins-lv2 zam-plugins
    # The sanitizer builds and the fuzzer (clang's runtimes, libFuzzer), and a real DAW for the end-to-end
    # test (Ardour, run headless through its Lua session tool).
    clang libclang-rt-14-dev ardour
    # The Windows module: MinGW-w64 cross compilers, MinGW zlib, Debian's source tools for the codecs
    # (scripts/build-mingw-codecs.sh) and Wine for its tests.
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev dpkg-dev wine wine64
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
