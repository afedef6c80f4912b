#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs each of them; the anchor of every figure runs
# in the same program, side by side.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DWB_BENCH=ON
cmake --build build-bench --parallel "$(nproc)"
shopt -s nullglob
for bench in build-bench/bench-bin/*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
