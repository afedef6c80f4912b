# Sourced by the scripts that start the sandbox EDI host.
#
# start_edihost PROGRAM_FOLDER STATE_FOLDER
# Starts the host on a free port of 127.0.0.1 with its mailboxes, users and log in STATE_FOLDER;
# its users are the demo office and the bank that answers every transfer request, and the bank
# refuses one demo household's account (rules.txt, kept when it exists, so that a person may
# change it), so every run shows a failed row too. Sets host_pid, and host_port once the host
# listens; returns 1 when it does not start.
start_edihost() {
  local program=$1 state=$2
  mkdir -p "$state"
  printf 'APT0001 secret1\nNRB0000 bankpw bank\n' >"$state/users.txt"
  [ -f "$state/rules.txt" ] || printf '351-00-000004 X 0001\n' >"$state/rules.txt"
  "$program/edihost" --port 0 --state "$state" --users "$state/users.txt" \
    --log "$state/edihost.log" >"$state/port.txt" &
  host_pid=$!
  host_port=
  for _ in $(seq 200); do
    host_port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$state/port.txt")
    [ -n "$host_port" ] && return 0
    kill -0 "$host_pid" 2>/dev/null || { echo "The sandbox EDI host did not start." >&2; return 1; }
    sleep 0.05
  done
  echo "The sandbox EDI host gave no port." >&2
  return 1
}
