#!/usr/bin/env bash
# Runs the whole test suite: installs the dependencies, builds everything in Release (the Windows module
# first, cross-compiled into build-win/) and runs CTest, whose Windows tests run the Windows side under Wine;
# then the sanitizer builds and the fuzzer (scripts/test-sanitizers.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/build-windows.sh
cmake --preset release
cmake --build --preset release
ctest --preset release
scripts/test-sanitizers.sh
