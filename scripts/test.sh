#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test label.
#   scripts/test.sh             unit, ui and e2e tests, the window tour and the package try
#   scripts/test.sh --sanitize  the same build with ASan and UBSan; runs unit and e2e
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/setup.sh

build=build
cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWB_BENCH=ON)
labels='unit|ui|e2e'
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  cmake_args+=(-DWB_SANITIZE=ON -DWB_BENCH=OFF)
  labels='unit|e2e'
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp
fi

cmake -S . -B "$build" "${cmake_args[@]}"
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" -L "$labels"
# A picture of every window on a virtual display: a window that does not open or paints
# nothing fails the run.
if [ "$build" = build ]; then
  scripts/screenshots.sh "$build/screenshots"
  # The package, installed, used by an ordinary user and removed again (needs root or sudo).
  if [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; then
    scripts/package.sh --try
  else
    echo "test.sh: the package try needs root or sudo; left out" >&2
  fi
fi
