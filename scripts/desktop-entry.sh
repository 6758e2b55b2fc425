#!/usr/bin/env bash
# Puts the program into the Linux desktop's menu for this user: the desktop
# entry of packaging/linux/ (starting PROGRAM, by default build/kaldo8_logger)
# into $XDG_DATA_HOME/applications and the icon into
# $XDG_DATA_HOME/icons/hicolor (XDG_DATA_HOME: else ~/.local/share). ./run.sh
# runs it; a second run writes only what changed.
#
#   scripts/desktop-entry.sh [PROGRAM]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
program="$(realpath -m "${1:-build/kaldo8_logger}")"
data="${XDG_DATA_HOME:-${HOME:?no home folder}/.local/share}"

# The desktop entry's quoting: inside double quotes, \ " ` $ take a \.
quoted="$program"
quoted="${quoted//\\/\\\\}"
quoted="${quoted//\"/\\\"}"
quoted="${quoted//\`/\\\`}"
quoted="${quoted//\$/\\\$}"
# The entry's own escape for a backslash doubles it once more.
quoted="${quoted//\\/\\\\}"

# put SOURCE TARGET: written in one step, only when it differs.
put() {
  cmp -s "$1" "$2" 2>/dev/null && return 0
  mkdir -p "${2%/*}"
  cp "$1" "$2.tmp" && mv -f "$2.tmp" "$2"
}

entry="$(mktemp)"
trap 'rm -f "$entry"' EXIT
EXEC="\"$quoted\"" awk '{ gsub(/@EXEC@/, ENVIRON["EXEC"]); print }' \
  packaging/linux/kaldo8-pc-logger.desktop.in >"$entry"
for icon in packaging/icons/hicolor/*/apps/kaldo8-pc-logger.png; do
  put "$icon" "$data/icons/${icon#packaging/icons/}"
done
put "$entry" "$data/applications/kaldo8-pc-logger.desktop"
