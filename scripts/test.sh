#!/usr/bin/env bash
# Runs the whole test suite: installs what building and the tests need, builds everything in Release (the
# Windows module first, cross-compiled into build-win/, and the aarch64 build in build-arm64/) and runs
# CTest, whose Windows tests run the Windows side under Wine, whose arm64 tests run the aarch64 side under
# qemu and whose package test installs the Debian package for real (and removes it again); then the
# aarch64 build's unit tests under qemu, and the sanitizer builds and the fuzzer
# (scripts/test-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh test
scripts/build-windows.sh
scripts/build-arm64.sh
cmake --preset release
cmake --build --preset release
ctest --preset release
ctest --preset linux-arm64
scripts/test-sanitizers.sh
