#!/usr/bin/env bash
# Soak run of the guard against charging twice (not a test of scripts/test.sh: it runs for
# many minutes). Rounds of `wardbank-cli sendreceive` against the sandbox host, which drops the
# connection at random steps; between rounds a new ready batch is added, and the batches whose
# send is unclear are resolved the way a clerk would (asking the bank's ledger whether it
# charged them). At the end a few rounds without drops settle what is left, and the figures
# are printed: rounds, drops, unclear batches resolved, rows charged twice (must be 0), answers
# lost (batches or rows not answered, must be 0).
#
#   scripts/soak.sh [ROUNDS] [DROP-PERCENT]      defaults 1000 and 15
#
# Uses the build in build/ (run scripts/test.sh or scripts/run.sh first).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-1000}
percent=${2:-15}
program=$top/build/program
work=$top/build/soak
rm -rf "$work"
mkdir -p "$work/host"
export WARDBANK_REGISTRY=$work/registry.db
export QT_QPA_PLATFORM=offscreen
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$work/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fi
printf 'APT0001 secret1\nNRB0000 bankpw bank\n' >"$work/host/users.txt"
printf '351-00-000004 X 0001\n' >"$work/host/rules.txt"
db=$work/program/Data/Wardbank.db
cli=("$program/wardbank-cli" --program-folder "$work/program")

host_pid=
start_host() {  # start_host [extra edihost arguments]
  [ -n "$host_pid" ] && { kill "$host_pid" 2>/dev/null; wait "$host_pid" 2>/dev/null || true; }
  : >"$work/host/port.txt"
  "$program/edihost" --port 0 --state "$work/host" --users "$work/host/users.txt" \
    --log "$work/host/edihost.log" --timeout 5 "$@" >"$work/host/port.txt" &
  host_pid=$!
  local port=
  for _ in $(seq 200); do
    port=$(sed -n 's/^PORT \([0-9]*\)$/\1/p' "$work/host/port.txt")
    [ -n "$port" ] && break
    sleep 0.05
  done
  "$program/wardbank-demo" --program-folder "$work/program" \
    --database "$program/Data/Wardbank.db" --host-port "$port"
}
trap '[ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null; true' EXIT

# A new ready batch of three households with accounts of its own.
add_batch() {
  local id=$1
  sqlite3 "$db" <<SQL
INSERT INTO Apt1 (AptID, GiganID, FileGubun, BankCode, MoBankNo, IcheDate, IcheEDate, SendDate,
  Pass, State, TotNo, TotMoney, Bigo)
  VALUES ($id, 'APT0001', '11', '35', '351-22-0012345', date('now', 'localtime', '+1 day'),
  date('now', 'localtime', '+1 day'), date('now', 'localtime'), '1234', 1, 3, 30000, 'soak');
INSERT INTO Apt2 (AptID, BankCode, BankNo, IcheDate, IcheMoney, IcheYebu, State, DataNo, Dong,
  DongInt, Ho, HoInt, AptName, DanJi, NabBuName)
  VALUES ($id, '35', printf('351-%02d-%06d', 10 + $id % 80, $id * 10 + 1),
    date('now', 'localtime', '+1 day'), 10000, 'Z', 1, 1, '$id', $id, '1', 1, 'soak', '1', 'a'),
  ($id, '35', printf('351-%02d-%06d', 10 + $id % 80, $id * 10 + 2),
    date('now', 'localtime', '+1 day'), 10000, 'Z', 1, 2, '$id', $id, '2', 2, 'soak', '1', 'b'),
  ($id, '11', printf('123-%02d-%06d', 10 + $id % 80, $id * 10 + 3),
    date('now', 'localtime', '+1 day'), 10000, 'Z', 1, 3, '$id', $id, '3', 3, 'soak', '1', 'c');
SQL
}

resolved=0
resolve_as_a_clerk() {
  local id account decision
  while IFS=$'\t' read -r id _; do
    [[ "$id" =~ ^[0-9]+$ ]] || continue
    account=$(sqlite3 "$db" "SELECT BankNo FROM Apt2 WHERE AptID = $id ORDER BY Apt2ID LIMIT 1")
    if grep -qF -- "$account" "$work/host/charges.log" 2>/dev/null; then decision=delivered
    else decision=undelivered; fi
    "${cli[@]}" resolve "$id" "$decision" >/dev/null 2>&1 && resolved=$((resolved + 1))
  done < <("${cli[@]}" unclear 2>/dev/null)
}

start_host --drop-random "$percent:$RANDOM"
next_id=100
for round in $(seq "$rounds"); do
  "${cli[@]}" sendreceive >>"$work/cli.log" 2>&1 || true
  resolve_as_a_clerk
  add_batch "$next_id"
  next_id=$((next_id + 1))
  if [ $((round % 100)) = 0 ]; then echo "round $round"; fi
done

# Settle without drops.
start_host
for _ in 1 2 3 4; do
  "${cli[@]}" sendreceive >>"$work/cli.log" 2>&1 || true
  resolve_as_a_clerk
done

drops=$(grep -c 'dropped at' "$work/host/edihost.log" || true)
charged=$(grep -c '' "$work/host/charges.log" || true)
twice=$(sort "$work/host/charges.log" | uniq -d | wc -l)
batches=$(sqlite3 "$db" "SELECT COUNT(*) FROM Apt1")
unanswered=$(sqlite3 "$db" "SELECT COUNT(*) FROM Apt1 WHERE State <> 3")
rows=$(sqlite3 "$db" "SELECT COUNT(*) FROM Apt2")
rows_unanswered=$(sqlite3 "$db" "SELECT COUNT(*) FROM Apt2 WHERE State <> 3")
refused=$(sqlite3 "$db" "SELECT COUNT(*) FROM Apt2 WHERE IcheYebu <> 'Y'")
echo "rounds               $rounds"
echo "connections dropped  $drops"
echo "unclear resolved     $resolved"
echo "batches              $batches (not answered: $unanswered)"
echo "rows                 $rows (not answered: $rows_unanswered, refused by the bank: $refused)"
echo "rows charged         $charged"
echo "rows charged twice   $twice"
[ "$twice" = 0 ] && [ "$unanswered" = 0 ] && [ "$rows_unanswered" = 0 ] &&
  [ "$charged" = $((rows - refused)) ]
