#!/bin/sh
# Runs a test with WB_SMALL_DISK naming a small file system of its own: a 16 MB tmpfs in a
# private mount namespace, which the test may fill without harming anything else, and which
# goes away with the test. Where the kernel does not let an ordinary user make one, the test
# runs without it and skips the cases that need it.
test="$1"
shift
disk="${WB_TEST_SCRATCH:-/tmp}/small-disk"
mkdir -p "$disk"
if unshare --map-root-user --mount true 2>/dev/null; then
    exec unshare --map-root-user --mount sh -c \
        'disk="$1"; shift; mount -t tmpfs -o size=16m tmpfs "$disk" && WB_SMALL_DISK="$disk" exec "$@"' \
        small-disk "$disk" "$test" "$@"
fi
exec "$test" "$@"
