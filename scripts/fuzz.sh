#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build (build-asan/, made by
# scripts/sanitize.sh when missing) for a bounded time, as many at once as
# there are cores, each starting from its seed corpus tests/fixtures/fuzz-NAME/.
#   scripts/fuzz.sh [SECONDS [NAME...]]   (default: 30 seconds a target)
# fuzz/NAME.dict, when there is one, lists words the target's input is made
# of. A failing input is written to build-asan/fuzz/artifacts/; add it to
# the seed corpus, where the test fuzz_replay.NAME keeps running it. What a
# reader's child process (the sheet target's) reports when it dies goes to
# build-asan/fuzz/NAME-child.log: the reader refuses such a file, and only
# the fuzzer's own process failing is a finding.
set -euo pipefail
cd "$(dirname "$0")/.."

# The fuzz targets (fuzz/CMakeLists.txt); a new one is added here too.
targets=(
  script
  classes-stream
  expression
  objects
  dqp
  sheet
  dqf
  dqd
  dqt
  dqt-head
  designer-events
  designer-clipboard
  font-table
  font-subset
  db-filter
  fast-deflate
)

seconds=${1:-30}
shift || true
if [ $# -gt 0 ]; then
  targets=("$@")
fi

jobs=$(nproc 2>/dev/null || echo 2)
DQ_SANITIZE_BUILD_ONLY=1 bash scripts/sanitize.sh
source scripts/sanitizer-env.sh
export QT_QPA_PLATFORM=offscreen

out=build-asan/fuzz
mkdir -p "$out/artifacts"
# Seconds one input may run before it counts as a hang. Inputs take
# milliseconds, but a script may build texts of some hundred megabytes and
# a prepared report may inflate to the reader's limit (the seeds do both),
# which takes seconds under the sanitizers and many more on a busy machine.
unit_timeout() {
  case $1 in
    script) echo 120 ;;
    dqp) echo 60 ;;
    *) echo 20 ;;
  esac
}
run_one() {
  local name=$1
  local seeds="tests/fixtures/fuzz-$name"
  local work="$out/corpus/$name"
  mkdir -p "$work"
  local dict=()
  if [ -f "fuzz/$name.dict" ]; then
    dict=(-dict="fuzz/$name.dict")
  fi
  rm -f "$out/$name-child.log"
  if DQ_FUZZ_CHILD_LOG="$out/$name-child.log" build-asan/bin/fuzz_"$name" "${dict[@]}" \
      -max_total_time="$seconds" -timeout="$(unit_timeout "$name")" -rss_limit_mb=2560 \
      -print_final_stats=1 -artifact_prefix="$out/artifacts/$name-" "$work" "$seeds" \
      > "$out/$name.log" 2>&1; then
    local runs slowest
    runs=$(grep -E '^stat::number_of_executed_units' "$out/$name.log" | tail -n 1 | awk '{print $2}')
    slowest=$(grep -E '^stat::slowest_unit_time_sec' "$out/$name.log" | tail -n 1 | awk '{print $2}')
    # libFuzzer notes an input only once it takes 10 seconds or more.
    if [ "${slowest:-0}" != 0 ]; then
      echo "fuzz: $name: $runs runs in ${seconds}s; an input took ${slowest}s"
    else
      echo "fuzz: $name: $runs runs in ${seconds}s"
    fi
  else
    tail -n 60 "$out/$name.log"
    echo "fuzz: $name FAILED"
    return 1
  fi
}

echo "fuzz: ${#targets[@]} targets, ${seconds}s each, $jobs at a time"
rm -f "$out/failed"
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  ( run_one "$name" || echo "$name" >> "$out/failed" ) &
done
wait
if [ -s "$out/failed" ]; then
  echo "fuzz: failed: $(tr '\n' ' ' < "$out/failed")(inputs in $out/artifacts/)"
  exit 1
fi
