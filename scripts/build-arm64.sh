#!/usr/bin/env bash
# Cross-builds for 64-bit ARM Linux into ./build-arm64 with Debian's aarch64 cross compilers and arm64
# libraries (CMake preset linux-arm64): the VST3, the LV2, the CLAP and corvalis-render, the unit tests and
# the arm64 tests' probe. Installs what it needs first (the arm64 architecture in dpkg, the cross compilers,
# the arm64 libraries, qemu-user). Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh arm64
cmake --preset linux-arm64 "$@"
cmake --build --preset linux-arm64
