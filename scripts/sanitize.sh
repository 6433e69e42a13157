#!/usr/bin/env bash
# Builds the tests and the fuzz targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (one build serves both: the
# libraries carry the fuzzers' coverage hooks, which plain programs ignore),
# then runs the tests there. Any sanitizer report stops the program, so the
# test fails. Arguments go to ctest; DQ_SANITIZE_BUILD_ONLY=1 only builds.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" \
  -DDQ_FUZZ=ON -DDQ_BUILD_BENCH=OFF -DDQ_WERROR="${DQ_WERROR:-0}" >/dev/null
cmake --build build-asan -j"$jobs"
if [ "${DQ_SANITIZE_BUILD_ONLY:-0}" = 1 ]; then
  exit 0
fi
source scripts/sanitizer-env.sh
ctest --test-dir build-asan --output-on-failure -j"$jobs" "$@"
bash scripts/skipped-tests.sh build-asan
