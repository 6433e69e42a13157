#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test; then the same tests in
# the sanitizer build (scripts/sanitize.sh) and a bounded run of every fuzz
# target there (scripts/fuzz.sh, DQ_FUZZ_SECONDS a target). Arguments go to
# ctest. DQ_TEST_QUICK=1 runs only the first step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure -j"$jobs" "$@"
bash scripts/skipped-tests.sh build
if [ "${DQ_TEST_QUICK:-0}" = 1 ]; then
  exit 0
fi
bash scripts/sanitize.sh "$@"
bash scripts/fuzz.sh "${DQ_FUZZ_SECONDS:-30}"
