#!/bin/bash
# Runs the given test program in a D-Bus session of its own with a GNOME
# Keyring unlocked in a throw-away home, so that the Secret Service answers.
set -euo pipefail
program=$1
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
  printf "throw-away" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$1"' bash "$program"
