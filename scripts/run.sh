#!/usr/bin/env bash
# Starts the system for a person to use: builds it, then starts the Wardbank client from the
# staged program folder build/program (its tables, logs and settings live there; the
# communication settings in the registry file, ${XDG_CONFIG_HOME:-~/.config}/wardbank/registry.db
# unless WARDBANK_REGISTRY names another). Arguments are passed to the client: TEST switches
# on its fault mode.
#
# Without a display, run it under a virtual one (xvfb-run scripts/run.sh), or check it
# unattended: QT_QPA_PLATFORM=offscreen WARDBANK_AUTOQUIT_MS=3000 scripts/run.sh
# The sandbox peers (EDI host, upgrade server) are not started by this script yet; until they
# are, sending and receiving have no host to talk to.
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
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Start it under a virtual display (xvfb-run scripts/run.sh) or" >&2
  echo "unattended: QT_QPA_PLATFORM=offscreen WARDBANK_AUTOQUIT_MS=3000 scripts/run.sh" >&2
  exit 1
fi
exec build/program/wardbank "$@"
