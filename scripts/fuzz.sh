#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/, then runs each one for a
# bounded time, starting from its seed corpus tests/fixtures/fuzz-NAME/.
#   scripts/fuzz.sh [SECONDS [NAME...]]   (default: 60 seconds, every target)
# fuzz/NAME.dict, when there is one, lists words the target's input is made
# of. A failing input is written to build-fuzz/artifacts/; add it to the
# seed corpus, where the test fuzz_replay.NAME keeps running it.
set -euo pipefail
cd "$(dirname "$0")/.."

# The fuzz targets (fuzz/CMakeLists.txt); a new one is added here too.
targets=(
  script
  expression
  objects
  dqp
  sheet
  dqf
  dqd
  dqt
)

seconds=${1:-60}
shift || true
if [ $# -gt 0 ]; then
  targets=("$@")
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DDQ_FUZZ=ON -DDQ_BUILD_TESTS=OFF -DDQ_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target dq_fuzzers
source scripts/sanitizer-env.sh
export QT_QPA_PLATFORM=offscreen

mkdir -p build-fuzz/artifacts
failed=()
for name in "${targets[@]}"; do
  seeds="tests/fixtures/fuzz-$name"
  work="build-fuzz/corpus/$name"
  mkdir -p "$work"
  dict=()
  if [ -f "fuzz/$name.dict" ]; then
    dict=(-dict="fuzz/$name.dict")
  fi
  echo "fuzz: $name for ${seconds}s"
  if ! build-fuzz/bin/fuzz_"$name" "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-" "$work" "$seeds" \
      > "build-fuzz/$name.log" 2>&1; then
    tail -n 60 "build-fuzz/$name.log"
    failed+=("$name")
  else
    grep -E "^(Done|stat::number_of_executed_units)" "build-fuzz/$name.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in build-fuzz/artifacts/)"
  exit 1
fi
