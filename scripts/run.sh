#!/usr/bin/env bash
# Starts the system for a person to use. The client and the sandbox peers arrive with later
# work; until they are built this says so plainly instead of pretending.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)"
if [ ! -x build/program/wardbank ]; then
  echo "The Wardbank client is not built yet: it arrives with later work." >&2
  exit 1
fi
exec build/program/wardbank "$@"
