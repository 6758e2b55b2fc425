#!/usr/bin/env bash
# Screenshots of the alarm alerts on a real X display with a system tray, in
# Polish and English: the window with its acknowledge button, the tray icon
# with its notification, its tooltip and its menu; then the menu's close item
# must end the program (answering the question whether to stop recording).
# With --held nothing is recorded, the data folder being held by another
# computer's logger, and that is the only alarm; the pictures' names begin
# with "held_". Run after a build:
#   scripts/alarm-screenshots.sh [--held] [folder]   (default build/alarm-screenshots)
# Needs xvfb, trayer, xdotool and imagemagick: tools for the pictures only,
# not dependencies of the program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

WIDTH=1600
HEIGHT=1000
TRAY=32  # the tray's height; one icon, so also its width

# Waits for a line the program prints.
wait_for() {
  for _ in $(seq 120); do
    grep -q "^$1\$" "$out/run_$lang.log" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  echo "$lang: no \"$1\" from the program" >&2
  cat "$out/run_$lang.log" >&2
  return 1
}

inner() {
  local out=$1 lang=$2 mode=${3:-} prefix=""
  [[ $mode == held ]] && prefix=held_
  trayer --edge bottom --align right --widthtype request --height "$TRAY" \
    --SetDockType true --transparent false --tint 0x404040 &
  local tray_pid=$!
  sleep 1
  QT_QPA_PLATFORM=xcb build/tests/app/app_alarm_screenshots "$out" "$lang" $mode >"$out/run_$lang.log" 2>&1 &
  local pid=$!
  wait_for alarm || return 1
  sleep 1
  import -window root "$out/${prefix}tray_notification_high_$lang.png"
  wait_for ready || return 1
  local x=$((WIDTH - TRAY / 2)) y=$((HEIGHT - TRAY / 2))
  sleep 1
  import -window root "$out/${prefix}tray_notification_$lang.png"
  # A click on the icon opens the window (it is open); then the pointer
  # rests on the icon for its tooltip.
  xdotool mousemove "$x" "$y" click 1
  sleep 1
  xdotool mousemove $((x - 1)) $((y - 1))
  sleep 2
  import -window root "$out/${prefix}tray_tooltip_$lang.png"
  xdotool click 3
  sleep 1
  import -window root "$out/${prefix}tray_menu_$lang.png"
  # The menu: open window, acknowledge, close program. Acknowledge, then close.
  xdotool key Up Up Return
  sleep 1
  import -window root "$out/${prefix}acknowledged_$lang.png"
  xdotool mousemove "$x" "$y" click 3
  sleep 1
  xdotool key Up Return
  # Logging an instrument, the close asks first: minimise to the tray (the
  # default), stop recording and close, or cancel. The second answer.
  sleep 1
  import -window root "$out/${prefix}close_question_$lang.png"
  xdotool key Tab space
  local rc=0
  for _ in $(seq 20); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$lang: the tray's close item did not end the program" >&2
    kill "$pid"
    rc=1
  else
    wait "$pid" || rc=$?
    echo "$lang: closed from the tray, exit code $rc"
  fi
  kill "$tray_pid" 2>/dev/null || true
  return "$rc"
}

if [[ "${1:-}" == "--inner" ]]; then
  shift
  inner "$@"
  exit
fi

mode=""
if [[ "${1:-}" == "--held" ]]; then
  mode=held
  shift
fi
out=$(realpath -m "${1:-build/alarm-screenshots}")
mkdir -p "$out"
for lang in PL EN; do
  xvfb-run -a -s "-screen 0 ${WIDTH}x${HEIGHT}x24" "$0" --inner "$out" "$lang" $mode
done
ls "$out"
