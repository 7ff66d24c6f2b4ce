#!/usr/bin/env bash
# The sanitizer runs, with clang: the whole test suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (with it the state fuzzers, project and CLAP, which run as
# tests for CORVALIS_FUZZ_SECONDS each, default 90), then the concurrency test built with ThreadSanitizer in
# build-tsan/. Any report fails the run. The host-side JUCE modules are the release build's (build/),
# built here first if need be: the sanitizer builds compile only the plug-in's copy of the framework.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh test

[ -f build/CMakeCache.txt ] ||
    cmake --preset release -DCORVALIS_BUILD_TESTS=OFF -DCORVALIS_BUILD_BENCHMARKS=OFF -DCORVALIS_BUILD_TOOLS=OFF
cmake --build build --target corvalis_juce_host_modules

cmake --preset asan -DCORVALIS_FUZZ_SECONDS="${CORVALIS_FUZZ_SECONDS:-90}"
cmake --build --preset asan
ctest --preset asan

cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
