#!/usr/bin/env bash
# The position file on a file system that is full: a 64 KiB tmpfs filled to
# the last byte in a mount namespace of its own. The broker test that needs
# it (FullDiskForThePosition) runs with the folder and the filler named.
# Needs root and a mount namespace; exits 77 (skipped) without them.
# Usage: full_disk_test.sh <test_mqtt_broker>
set -euo pipefail
tests="$1"
skip() {
  echo "SKIPPED: $*"
  exit 77
}
if [[ $(id -u) != 0 ]]; then skip "needs root (mount)"; fi
if [[ -z ${KALDO_FULL_NAMESPACE:-} ]]; then
  command -v unshare >/dev/null && unshare -m --propagation private true 2>/dev/null ||
    skip "no private mount namespace here"
  KALDO_FULL_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/kaldo_full.XXXXXX")"
trap 'umount "$work/full" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/full"
mount -t tmpfs -o size=64k tmpfs "$work/full"
dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null || true
KALDO_MQTT_FULL_DIR="$work/full" KALDO_MQTT_FULL_FILLER="$work/full/filler" \
  PATH="/usr/sbin:$PATH" "$tests" --gtest_filter='*FullDiskForThePosition*'
