#!/usr/bin/env bash
# A picture of every window of the client and the library, as a clerk sees them.
#   scripts/screenshots.sh [FOLDER [--only NAME,...]]     (default build/screenshots)
# Starts a virtual display with a small window manager, makes a demo office, opens every
# window with its data and writes one PNG per window into FOLDER with an index page
# (index.html) that shows them side by side. Fails when a window cannot be opened or its
# picture is all one colour. Needs a build (scripts/test.sh or cmake --build build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build/screenshots}
shift || true
program=$top/build/program
[ -x "$program/wardbank-screens" ] || { echo "Build first: $program/wardbank-screens is missing." >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing: run scripts/setup.sh." >&2; exit 1; }
command -v openbox >/dev/null || { echo "openbox is missing: run scripts/setup.sh." >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=
wm_pid=
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody uses; Xvfb writes it to the descriptor once it is ready.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start." >&2; exit 1; }
  sleep 0.05
done
export DISPLAY=:$(tr -d '\n' <"$work/display")
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
# Windows mapped while the window manager is still starting keep a frame it never measured:
# wait until it has announced itself on the root window.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  kill -0 "$wm_pid" 2>/dev/null || { cat "$work/openbox.log" >&2; echo "openbox did not start." >&2; exit 1; }
  sleep 0.05
done

export WARDBANK_REGISTRY=$work/registry.db
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
# The sandbox EDI host for the round trip at the end.
. "$top/scripts/sandbox_host.sh"
start_edihost "$program" "$work/host" || exit 1
port=$host_port

"$program/wardbank-demo" --program-folder "$work/program" \
  --database "$program/Data/Wardbank.db" --host-port "$port" --com-type 0 >/dev/null

rm -rf "$out"
mkdir -p "$out"
WARDBANK_PROGRAM_FOLDER=$work/program "$program/wardbank-screens" --out "$out" "$@"
