#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each one for a while.
#   scripts/fuzz.sh [seconds-per-target]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/setup.sh
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWB_FUZZ=ON -DWB_SANITIZE=ON -DWB_BENCH=OFF -DBUILD_TESTING=OFF
cmake --build build-fuzz --parallel "$(nproc)"
for target in $(find build-fuzz/fuzz -type f -executable -name 'fuzz_*' | sort); do
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  # The seeds live beside the target's source: build-fuzz/fuzz/a/b/fuzz_x <- fuzz/a/b/corpus.
  seeds="$(dirname "${target#build-fuzz/}")/corpus"
  [ -d "$seeds" ] || seeds=""
  echo "== $name ($seconds s)"
  "$target" -max_total_time="$seconds" "$corpus" ${seeds:+"$seeds"}
done
