#!/usr/bin/env bash
# Configures the Release build in ./build (shared by the set-up and the test command).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
