#!/usr/bin/env bash
# A data folder on a real drive that goes away while rows are written: a small
# ext4 image, loop-mounted, written by storage_drive_writer (DailyStorage),
# unmounted lazily while its files are open (as when a stick is pulled and the
# system lets go of it), written again, mounted again.
#   - while it is away no row lands on the computer's own disk (the mount
#     point stays empty) and every row fails with "No such device";
#   - once it is back the rows go on in the image's own day file.
# Needs root and a loop device; exits 77 (skipped) without them. Runs in a
# mount namespace of its own where it can, so no mount outlives it.
# Usage: drive_mount_test.sh <storage_drive_writer>
set -euo pipefail
writer="$1"

skip() {
  echo "SKIPPED: $*"
  exit 77
}

if [[ $(id -u) != 0 ]]; then skip "needs root (loop devices and mount)"; fi
for tool in mkfs.ext4 losetup mount umount; do
  command -v "$tool" >/dev/null || skip "$tool not found (e2fsprogs, mount)"
done
if [[ -z ${KALDO_DRIVE_NAMESPACE:-} ]] && command -v unshare >/dev/null &&
  unshare -m --propagation private true 2>/dev/null; then
  KALDO_DRIVE_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/kaldo_drive.XXXXXX")"
image="$work/stick.img"
mnt="$work/mnt"
folder="$mnt/logs"
loop=""
writer_pid=""
cleanup() {
  set +e
  if [[ -n $writer_pid ]]; then
    kill "$writer_pid" 2>/dev/null
    wait "$writer_pid" 2>/dev/null
  fi
  mountpoint -q "$mnt" && umount -l "$mnt"
  [[ -n $loop ]] && losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

truncate -s 16M "$image"
mkfs.ext4 -q -F "$image"
loop="$(losetup -f --show "$image" 2>/dev/null)" || { loop=""; skip "no free loop device"; }
mkdir -p "$mnt"
mount "$loop" "$mnt" 2>/dev/null || skip "cannot mount $loop here"
mkdir "$folder"
day_file="$folder/KALDO8_2026-09-01.csv"

coproc WRITER { "$writer" "$folder"; }
writer_pid=$WRITER_PID
# write N: the writer's answer to one row.
write() {
  echo "write $1" >&"${WRITER[1]}"
  local answer
  read -r -t 20 answer <&"${WRITER[0]}" || fail "no answer from the writer for row $1"
  echo "$answer"
}
expect_ok() {
  local answer
  answer="$(write "$1")"
  [[ $answer == ok ]] || fail "row $1: $answer"
}

expect_ok 0
expect_ok 1
[[ $(wc -l <"$day_file") == 3 ]] || fail "two rows and the header expected on the image"

# The drive goes; the writer still holds its files on it.
umount -l "$mnt"
mountpoint -q "$mnt" && fail "still mounted"
for n in 2 3; do
  answer="$(write $n)"
  [[ $answer == "error No such device: $folder" ]] || fail "row $n while the drive is away: $answer"
done
left="$(find "$mnt" -mindepth 1 | head -5)"
[[ -z $left ]] || fail "written on the computer's own disk: $left"

# The drive is back: the rows go on in its own day file.
mount "$loop" "$mnt"
expect_ok 4
expect_ok 5
echo quit >&"${WRITER[1]}"
wait "$writer_pid" || true
writer_pid=""
rows="$(tail -n +2 "$day_file" | cut -d';' -f2 | tr '\n' ' ')"
[[ $rows == "03:00:00 03:00:05 03:00:20 03:00:25 " ]] || fail "rows on the image: $rows"
echo "PASS: nothing written while the drive was away, rows resumed on it: $rows"
