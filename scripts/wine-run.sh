#!/usr/bin/env bash
# Runs a Windows program with Wine, but only inside the private /dev that
# scripts/windows-check.sh sets up, and only in its throw-away prefix. Wine maps
# every /dev/ttyS*, ttyUSB* and ttyACM* that exists to a COM port whenever a
# prefix starts, and /dev/ttyS0 may be the kernel console: where any serial
# device, console or virtual terminal is visible, this refuses to start Wine.
# The build-wine test tree uses it as its CMAKE_CROSSCOMPILING_EMULATOR.
set -euo pipefail

for dev in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* /dev/ttyAMA* /dev/console /dev/tty[0-9]*; do
  if [[ -e "$dev" || -L "$dev" ]]; then
    echo "wine-run.sh: $dev is visible; run Windows programs through scripts/windows-check.sh" >&2
    exit 125
  fi
done
if [[ -z "${WINEPREFIX:-}" || ! -e "$WINEPREFIX/.kaldo-private-prefix" ]]; then
  echo "wine-run.sh: WINEPREFIX is not the prefix of scripts/windows-check.sh" >&2
  exit 125
fi
exec wine "$@"
