#!/usr/bin/env bash
# Starts the system for a person to use, on one machine: builds it, starts the sandbox EDI host
# on 127.0.0.1 with a demo user and the sandbox upgrade server, prepares a demo program folder
# on first run (an institution, two ready batches of households, the communication settings
# pointing at the host) and starts the Wardbank client on that folder. The sandbox servers stop
# when the client ends.
#
#   scripts/run.sh              the client on the demo folder build/demo/program
#   scripts/run.sh --fresh      the same with the demo folder made anew
#   scripts/run.sh --headless   one send-and-receive round trip with wardbank-cli on a new demo
#                               folder, printing the batches before and after
#   scripts/run.sh --modem      either of the above with the library dialing the sandbox modem
#                               (COM1 points at its pseudo-terminal) instead of going straight
#                               to the host over TCP
#   scripts/run.sh --postgres   either of the above with the office's tables on a PostgreSQL
#                               server of the demo's own (build/demo/pg, a Unix socket only),
#                               the demo office moved there with wardbank-cli migrate
#
# Other arguments go to the client (TEST switches on its fault mode). The demo keeps its
# settings in build/demo/registry.db unless WARDBANK_REGISTRY names another file.
#
# Without a display, run it under a virtual one (xvfb-run scripts/run.sh), or check it
# unattended: QT_QPA_PLATFORM=offscreen WARDBANK_AUTOQUIT_MS=3000 scripts/run.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

headless=0
fresh=0
com_type=0
postgres=0
client_args=()
for a in "$@"; do
  case "$a" in
    --headless) headless=1 ;;
    --fresh) fresh=1 ;;
    --modem) com_type=2 ;;
    --postgres) postgres=1 ;;
    *) client_args+=("$a") ;;
  esac
done

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what this script starts; scripts/test.sh builds the rest.
cmake --build build --parallel "$(nproc)" --target wb_programs
program=$top/build/program

demo=$top/build/demo
[ "$headless" = 1 ] && demo=$top/build/demo-headless
if [ "$headless" = 1 ] || [ "$fresh" = 1 ]; then rm -rf "$demo"; fi
mkdir -p "$demo/host"
export WARDBANK_REGISTRY=${WARDBANK_REGISTRY:-$demo/registry.db}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$demo/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi

host_pid=
upgrade_pid=
dialup_pid=
modem_pid=
pg_folder=
trap 'kill $host_pid $upgrade_pid $dialup_pid $modem_pid 2>/dev/null; wait 2>/dev/null || true
      [ -z "$pg_folder" ] || stop_pg_cluster "$pg_folder"' EXIT
. "$top/scripts/sandbox_host.sh"
start_edihost "$program" "$demo/host" || exit 1
port=$host_port
echo "Sandbox EDI host on 127.0.0.1:$port (log: $demo/host/edihost.log)"

"$program/wardbank-demo" --program-folder "$demo/program" \
  --database "$program/Data/Wardbank.db" --host-port "$port" --com-type "$com_type"

# The demo's own database server; the office moves there once, and stays there.
if [ "$postgres" = 1 ]; then
  . "$top/scripts/pg_cluster.sh"
  pg_folder=$demo/pg
  start_pg_cluster "$pg_folder" || exit 1
  if [ ! -f "$demo/moved-to-server" ]; then
    "$program/wardbank-cli" --program-folder "$demo/program" migrate --to "$pg_connection" >/dev/null
    touch "$demo/moved-to-server"
  fi
  echo "PostgreSQL for the demo office: $pg_connection"
fi

# The sandbox modem on a pseudo-terminal, serving the same users and mailboxes as the host;
# the port COM1 of the library's modem settings is a link to it. Choose "모뎀접속" in the
# library's settings (or start with --modem) to dial it with the demo folder's scripts.
mkdir -p "$demo/ports"
rm -f "$demo/ports/COM1"
export WARDBANK_PORTS=$demo/ports
"$program/modemhost" --state "$demo/host" --users "$demo/host/users.txt" \
  --link "$demo/ports/COM1" --log "$demo/host/modemhost.log" >/dev/null 2>>"$demo/host/modemhost.err" &
modem_pid=$!
for _ in $(seq 200); do
  [ -e "$demo/ports/COM1" ] && break
  kill -0 "$modem_pid" 2>/dev/null || { echo "The sandbox modem did not start." >&2; exit 1; }
  sleep 0.05
done
echo "Sandbox modem on $demo/ports/COM1 (log: $demo/host/modemhost.log)"

# The sandbox upgrade server on its fixed ports 7400 and 7401, so the client's start-up check
# finds a server. Its manifest starts empty (nothing newer); put a file into
# build/demo/upgrade/files and a line "name version" into its manifest to try an upgrade; the
# server signs its files with the demo vendor's key (build/demo/upgrade/keys).
if [ "$headless" = 0 ]; then
  mkdir -p "$demo/upgrade/files" "$demo/upgrade/keys"
  [ -f "$demo/upgrade/files/manifest" ] || : >"$demo/upgrade/files/manifest"
  # The demo vendor's key pair, made once. Its public half in the program folder makes the
  # client install only what this server signed.
  keys=$demo/upgrade/keys
  [ -f "$keys/vendor.key" ] || "$program/patchsign" keygen "$keys/vendor.key" "$keys/upgrade.pub" >/dev/null
  cp "$keys/upgrade.pub" "$demo/program/upgrade.pub"
  "$program/upgradehost" --folder "$demo/upgrade/files" --sign "$keys/vendor.key" \
    --manifest "$demo/upgrade/files/manifest" --ports 7400,7401 \
    --log "$demo/upgrade/upgradehost.log" >/dev/null 2>>"$demo/upgrade/upgradehost.err" &
  upgrade_pid=$!
fi

# The sandbox dial-up service, so the PPP link can be tried without a modem: choose
# "PPP접속" in the library's settings with the user ppp01, the password pw01 and any number;
# the library then dials through it instead of pppd (tools/dialuphost/README.md).
if [ "$headless" = 0 ]; then
  mkdir -p "$demo/dialup"
  "$program/dialuphost" --socket "$demo/dialup/socket" --user ppp01:pw01 \
    --log "$demo/dialup/dialuphost.log" >/dev/null 2>>"$demo/dialup/dialuphost.err" &
  dialup_pid=$!
  export WARDBANK_DIALUP_SOCKET=$demo/dialup/socket
fi

cli=("$program/wardbank-cli" --program-folder "$demo/program")
if [ "$headless" = 1 ]; then
  echo "== Batches before"
  "${cli[@]}" batches
  echo "== Send and receive"
  "${cli[@]}" sendreceive
  echo "== Batches after"
  "${cli[@]}" batches
  exit 0
fi

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Start it under a virtual display (xvfb-run scripts/run.sh) or" >&2
  echo "unattended: QT_QPA_PLATFORM=offscreen WARDBANK_AUTOQUIT_MS=3000 scripts/run.sh," >&2
  echo "or try the round trip without windows: scripts/run.sh --headless" >&2
  exit 1
fi
WARDBANK_PROGRAM_FOLDER=$demo/program "$program/wardbank" "${client_args[@]+"${client_args[@]}"}"
