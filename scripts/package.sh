#!/usr/bin/env bash
# Builds the Debian package of the system from the programs scripts/run.sh starts:
# build/package/wardbank_<version>_<arch>.deb.
#
#   scripts/package.sh         builds the package
#   scripts/package.sh --try   builds it, installs it with dpkg (apt-get -f install brings what
#                              it depends on), then as an ordinary user from the installed paths:
#                              wardbank-cli --help, a first start that makes the office folder,
#                              a send-and-receive round trip against the sandbox host and the
#                              client's window (unattended, off screen); then purges it and
#                              checks that nothing of it is left. Needs root or sudo.
#
# WB_TRY_USER names the ordinary user of the try (default wbuser, made when missing); the try
# gives it a home folder of its own under a temporary folder, so a real user's office is never
# touched.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

try=0
case "${1:-}" in
  --try) try=1 ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--try]" >&2; exit 2 ;;
esac

scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --parallel "$(nproc)" --target wb_programs
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
deb=$(ls build/package/wardbank_*.deb)
echo "package: $deb ($(du -h "$deb" | cut -f1))"
[ "$try" = 1 ] || exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
user=${WB_TRY_USER:-wbuser}
id "$user" >/dev/null 2>&1 || $SUDO useradd -m "$user"

work=$(mktemp -d /tmp/wardbank-try.XXXXXX)
chmod 755 "$work"
home=$work/home
host_pid=
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  $SUDO rm -rf "$work"
}
trap cleanup EXIT
$SUDO install -d -o "$user" -m 700 "$home"

# The user's own environment: nothing of ours is inherited, no display, the packaged paths.
as_user() {
  $SUDO runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 \
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home" "$@"
}
fail() { echo "package try: $*" >&2; exit 1; }

echo "== Installing"
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO dpkg -i --force-confold "$deb"; then
  $SUDO apt-get install -f -y -qq --no-install-recommends
fi
[[ $(dpkg-query -W -f='${Status}' wardbank) == *'install ok installed'* ]] || fail "not installed"
dpkg-query -L wardbank >"$work/files"

echo "== wardbank-cli --help"
# Read the whole usage before looking at it: a reader that stops early (head, grep -q) would
# break the pipe under the program and pipefail would count that as a failure.
usage=$(as_user wardbank-cli --help) || fail "--help failed"
printf '%s\n' "$usage" | sed -n 1,3p
[[ $usage == *사용법* ]] || fail "--help printed no usage"

echo "== First start"
office=$home/.local/share/wardbank
as_user wardbank-cli batches || fail "the first start failed"
for sub in Data/Wardbank.db Send Recv Result Script; do
  [ -e "$office/$sub" ] || fail "the first start did not make $office/$sub"
done

echo "== Round trip with the sandbox host"
. scripts/sandbox_host.sh
start_edihost "$top/build/program" "$work/host" || exit 1
# The demo office (two ready batches, the host's address) in the user's office folder; the
# demo maker fills only tables it copies itself.
install -m 755 build/program/wardbank-demo "$work/wardbank-demo"
as_user rm "$office/Data/Wardbank.db"
as_user "$work/wardbank-demo" --program-folder "$office" \
  --database /opt/wardbank/Data/Wardbank.db --host-port "$host_port" --com-type 0
as_user wardbank-cli sendreceive || fail "the round trip failed"
as_user wardbank-cli batches | tee "$work/after"
[ "$(grep -c '수신완료' "$work/after")" = 2 ] || fail "the demo batches were not settled"
echo "== The client's window, unattended"
as_user env WARDBANK_AUTOQUIT_MS=1500 WARDBANK_NOTICE_URL= wardbank 2>&1 | tee "$work/client" |
  grep '^\[window\]' || fail "the client did not show its window: $(cat "$work/client")"
# Nothing was written beside the programs.
installed=$(grep '^/opt/wardbank/' "$work/files" | sort)
present=$(find /opt/wardbank -mindepth 1 | sort)
[ "$installed" = "$present" ] || fail "files appeared under /opt/wardbank: $(comm -13 <(echo "$installed") <(echo "$present"))"

echo "== Removing"
$SUDO dpkg --purge wardbank
left=()
while read -r path; do
  if [ -e "$path" ] && [ ! -d "$path" ] || [ -L "$path" ]; then left+=("$path"); fi
done <"$work/files"
[ -e /opt/wardbank ] && left+=(/opt/wardbank)
[ ${#left[@]} = 0 ] || fail "left after purge: ${left[*]}"
# The purge took the peers file the tests' PPP link needs; setup puts it back.
scripts/setup.sh >/dev/null
echo "package try: installed, used by $user and removed"
