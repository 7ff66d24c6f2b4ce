#!/usr/bin/env bash
# Runs the whole test suite: installs what building and the tests need, builds everything in Release (the
# Windows module first, cross-compiled into build-win/) and runs CTest, whose Windows tests run the Windows
# side under Wine and whose package test installs the Debian package for real (and removes it again); then
# the sanitizer builds and the fuzzer (scripts/test-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh test
scripts/build-windows.sh
cmake --preset release
cmake --build --preset release
ctest --preset release
scripts/test-sanitizers.sh
