#!/usr/bin/env bash
# Runs the whole test suite: installs the dependencies, builds everything in Release and runs CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
scripts/configure.sh
cmake --build build
ctest --test-dir build --output-on-failure --timeout 600
