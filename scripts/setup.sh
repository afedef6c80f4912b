#!/usr/bin/env bash
# Installs every Debian package the project needs, and the root-owned pppd peers file
# that lets an ordinary user in pppd's group dial. Safe to run again: it only calls apt-get
# when something is missing, refreshes the lists only then, and leaves an existing peers
# file as the administrator keeps it.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  dpkg-dev file
  clang libclang-rt-14-dev llvm
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6opengl6-dev
  libgl-dev
  libsqlite3-dev sqlite3
  postgresql libqt6sql6-psql libpq-dev
  zlib1g-dev libminizip-dev
  libssl-dev openssl
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-nanum qt6-translations-l10n
  lrzsz gkermit
  ppp
  util-linux iproute2
  xvfb xauth openbox x11-utils
  poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# pppd takes noauth and defaultroute from an ordinary user only in a root-owned file of its
# peers folder; every dial of the library names this one with `call wardbank`. The command is
# the one the library shows an administrator (platform/dialup SystemPeersInstallCommand).
if ! $SUDO test -e /etc/ppp/peers/wardbank; then
  echo "setup: installing /etc/ppp/peers/wardbank"
  printf '%s\n' noauth defaultroute | $SUDO install -m 0640 -g dip /dev/stdin /etc/ppp/peers/wardbank
fi
