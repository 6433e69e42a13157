#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ (no benchmarks) and runs them there. Any sanitizer report
# stops the program, so the test fails. Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDQ_SANITIZE=ON -DDQ_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
source scripts/sanitizer-env.sh
ctest --test-dir build-asan --output-on-failure -j"$jobs" "$@"
