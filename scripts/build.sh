#!/usr/bin/env bash
# Configures and builds everything into build/ (executables in build/bin/).
# Optimised, with line tables for backtraces and profiles. DQ_WERROR=1 (set
# by CI) turns the project's compiler warnings into errors.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  -DDQ_WERROR="${DQ_WERROR:-0}" >/dev/null
cmake --build build -j"$jobs"
