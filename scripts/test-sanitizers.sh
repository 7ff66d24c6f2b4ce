#!/usr/bin/env bash
# The sanitizer runs, with clang: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (with it the project-state fuzzer, which runs as one of the
# tests for CORVALIS_FUZZ_SECONDS, default 90), then the concurrency test built with ThreadSanitizer in
# build-tsan/. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
        -DCORVALIS_BUILD_BENCHMARKS=OFF -DCORVALIS_COPY_PLUGINS=OFF)

cmake -S . -B build-asan "${common[@]}" -DCORVALIS_SANITIZERS="address;undefined" -DCORVALIS_FUZZ=ON \
    -DCORVALIS_FUZZ_SECONDS="${CORVALIS_FUZZ_SECONDS:-90}"
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/sanitizers/leaks.supp:print_suppressions=0" \
UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure --timeout 900

cmake -S . -B build-tsan "${common[@]}" -DCORVALIS_SANITIZERS=thread
cmake --build build-tsan --target corvalis_thread_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/corvalis_thread_tests
