#!/usr/bin/env bash
# The Windows package under Wine, checked from outside like tests/e2e: the zip
# unpacked into a fresh folder holds exactly what its README lists; the
# window starts in demo mode, writes nothing, and is photographed in Polish
# and Ukrainian; with kaldo8_sim behind a COM port the program finds the
# instrument by itself and logs one row per answered poll into the Windows
# data folder, and a threshold crossing writes its alarm row; the end of the
# Windows session (wineboot --end-session: WM_QUERYENDSESSION, then
# WM_ENDSESSION) ends it within 2 s with every row on disk, without asking.
# In demo mode WM_CLOSE (what Windows sends when a window is closed) ends it
# at once: nothing is recorded, so nothing is asked. (While logging, the
# window's own WM_CLOSE asks; taskkill's reaches the tray's window too, which
# Qt takes for a quit from outside, and that closes in order unasked.)
#   logger_wine.sh ZIP SIM READER ROW_CHECK SHOTS PORT
# Run by scripts/windows-gui-check.sh only: it needs the private /dev, the
# prefix with PORT mapped to $WINEPREFIX/kaldo-<port> and an X display.
set -u
ZIP=$1
SIM=$2
READER=$3
CHECK=$4
SHOTS=$5
PORT=$6
source "$(dirname "${BASH_SOURCE[0]}")/wine_harness.bash"

WORK="$WINEPREFIX/kaldo-test"
ANSWERS="$WORK/answers.log"
mkdir -p "$WORK" "$SHOTS"
LINK="$WINEPREFIX/kaldo-${PORT,,}"
trap 'stop_processes' EXIT

# --- the zip, unpacked into a fresh folder ----------------------------------
APP_WIN='C:\KALDO8'
APP="$(unix_path "$APP_WIN")"
[[ ! -e $APP ]] || fail "$APP exists before unpacking"
mkdir -p "$APP"
unzip -q "$ZIP" -d "$APP" || fail "cannot unpack $ZIP"
top=("$APP"/*)
((${#top[@]} == 1)) && [[ -d ${top[0]} ]] || fail "the zip holds more than one top folder"
APP_WIN+="\\${top[0]##*/}"
APP="${top[0]}"
"$root/scripts/windows-package.sh" --check-contents "$APP" || fail "the package's contents"
note "unpacked into $APP_WIN: $(find "$APP" -type f | wc -l) files, as README.txt lists"

LOCAL_WIN="$(win_env LOCALAPPDATA)"
PROFILE_WIN="$(win_env USERPROFILE)"
SETTINGS="$(unix_path "$LOCAL_WIN\\ORVIK\\KALDO4_Logger")/settings.json"
DATA="$(unix_path "$PROFILE_WIN\\Documents\\ORVIK\\KALDO4_LOGGER")"
case "$SETTINGS$DATA" in
  "$WINEPREFIX"/*"$WINEPREFIX"/*) ;;
  *) fail "LOCALAPPDATA ($LOCAL_WIN) or USERPROFILE ($PROFILE_WIN) lead out of the prefix" ;;
esac
note "LOCALAPPDATA=$LOCAL_WIN USERPROFILE=$PROFILE_WIN"

# settings.json: language, interval, S2's high threshold; no data_dir, so
# the program takes its Windows default folder.
write_settings() {
  local language=$1 interval=$2 s2_high_on=$3 s2_high=$4
  local alarm='{"low_enabled": false, "low": 0.0, "high_enabled": false, "high": 100.0}'
  local s2="{\"low_enabled\": false, \"low\": 0.0, \"high_enabled\": $s2_high_on, \"high\": $s2_high}"
  mkdir -p "${SETTINGS%/*}"
  cat >"$SETTINGS" <<JSON
{
  "interval_seconds": $interval,
  "language": "$language",
  "alarms": [$alarm, $s2, $alarm, $alarm, $alarm, $alarm, $alarm, $alarm]
}
JSON
}

start_logger() {
  (cd "$APP" && exec "$wine" "$APP/kaldo8_logger.exe") >>"$WORK/logger.out" 2>&1 &
  LOGGER_PID=$!
}

# The program's top-level X window: the biggest one with its title.
window_id() {
  xwininfo -root -tree 2>/dev/null | grep -F '"ORVIK KALDO8 PC Logger' |
    sed -nE 's/^ *(0x[0-9a-f]+) .* ([0-9]+)x([0-9]+)[+-][0-9]+[+-][0-9]+ +[+-].*/\2 \3 \1/p' |
    sort -n -k1,1 -k2,2 | tail -n 1 | cut -d' ' -f3
}
window_shown() {
  local id
  id=$(window_id)
  [[ -n $id ]] && xwininfo -id "$id" | grep -q 'Map State: IsViewable'
}

# shot NAME: what the program draws, in colour: the 1420 x 900 client area,
# cut out of the frame and caption that Wine draws itself (there is no window
# manager; Wine's caption buttons come out in a stand-in font).
shot() {
  local id file="$SHOTS/$1.png" whole="$WORK/$1-window.png"
  id=$(window_id)
  [[ -n $id ]] || fail "no window to photograph"
  import -window "$id" "$whole" || fail "import could not photograph window $id"
  local width height border top colours
  read -r width height < <(identify -format '%w %h' "$whole")
  border=$(((width - 1420) / 2))
  top=$((height - 900 - border))
  ((border >= 0 && border <= 10 && width == 1420 + 2 * border && top >= border && top <= border + 40)) ||
    fail "the window is ${width}x$height: no 1420x900 client area in a frame"
  convert "$whole" -crop "1420x900+$border+$top" +repage "$file" || fail "convert could not cut $whole"
  colours=$(identify -format '%k' "$file")
  ((colours > 50)) || fail "$file has only $colours colours: nothing drawn"
  note "screenshot $file (1420x900, $colours colours)"
}

# close_window LIMIT_MS: WM_CLOSE through Wine's taskkill (no /f), then the
# process must end within the limit with exit status 0. The limit counts from
# taskkill's return, by when the message is posted: starting taskkill is a
# Wine process start of its own, seconds on a busy machine.
close_window() {
  local limit=$1 start_ns posted_ns elapsed_ms status
  start_ns=$(date +%s%N)
  "$wine" taskkill /im kaldo8_logger.exe >>"$WORK/logger.out" 2>&1 ||
    fail "taskkill found no kaldo8_logger.exe"
  posted_ns=$(date +%s%N)
  while logger_alive && (($(date +%s%N) - posted_ns < (limit + 3000) * 1000000)); do
    sleep 0.05
  done
  elapsed_ms=$((($(date +%s%N) - posted_ns) / 1000000))
  TASKKILL_MS=$(((posted_ns - start_ns) / 1000000))
  logger_alive && fail "still running ${elapsed_ms} ms after WM_CLOSE"
  wait "$LOGGER_PID"
  status=$?
  LOGGER_PID=""
  ((status == 0)) || fail "exit status $status after WM_CLOSE"
  ((elapsed_ms <= limit)) || fail "WM_CLOSE took ${elapsed_ms} ms (at most ${limit} ms; taskkill itself ${TASKKILL_MS} ms)"
  CLOSE_MS=$elapsed_ms
}

# end_session LIMIT_MS: the Windows session ends (wineboot --end-session sends
# WM_QUERYENDSESSION and WM_ENDSESSION to every window), then the process
# must end within the limit, closed in order. The program closes while it
# answers WM_QUERYENDSESSION, so the limit counts from wineboot's start, less
# the start of a Wine process measured by a run of its own. As Windows does,
# wineboot terminates the process once it has answered WM_ENDSESSION, which
# the Wine launcher reports as SIGKILL (137); the run marker, removed as the
# last step of the orderly close, shows that the close was through by then.
end_session() {
  local limit=$1 start_ns ended_ns elapsed_ms status wine_start_ms
  local marker="${SETTINGS%/*}/running.json"
  [[ -f $marker ]] || fail "no run marker $marker while logging"
  start_ns=$(date +%s%N)
  "$wine" cmd /c exit >/dev/null 2>&1
  wine_start_ms=$((($(date +%s%N) - start_ns) / 1000000))
  start_ns=$(date +%s%N)
  "$wine" wineboot --end-session >>"$WORK/logger.out" 2>&1 || fail "wineboot --end-session failed"
  WINEBOOT_MS=$((($(date +%s%N) - start_ns) / 1000000))
  while logger_alive && (($(date +%s%N) - start_ns < (wine_start_ms + limit + 3000) * 1000000)); do
    sleep 0.05
  done
  ended_ns=$(date +%s%N)
  elapsed_ms=$(((ended_ns - start_ns) / 1000000 - wine_start_ms))
  WINE_START_MS=$wine_start_ms
  logger_alive && fail "still running ${elapsed_ms} ms after the session's end (wineboot took ${WINEBOOT_MS} ms)"
  wait "$LOGGER_PID"
  status=$?
  LOGGER_PID=""
  [[ ! -e $marker ]] || fail "the run marker is left after the session's end: no orderly close"
  ((status == 0 || status == 137)) || fail "exit status $status after the session's end"
  END_STATUS=$status
  ((elapsed_ms <= limit)) ||
    fail "the session's end took ${elapsed_ms} ms (at most ${limit} ms; wineboot ${WINEBOOT_MS} ms, a Wine start ${wine_start_ms} ms)"
  CLOSE_MS=$elapsed_ms
}

# --- demo mode: the window in Polish and Ukrainian, nothing written ---------
# The COM port is listed but nothing answers on it.
for language in PL UA; do
  write_settings "$language" 5 false 100.0
  start_logger
  wait_until 60 window_shown || fail "no window within 60 s ($language)"
  # Time to lay out and draw the first demo samples.
  sleep 4
  logger_alive || fail "the logger ended by itself ($language)"
  shot "demo-$language"
  close_window 2000
  note "demo $language: ended ${CLOSE_MS} ms after WM_CLOSE (taskkill took ${TASKKILL_MS} ms)"
done
[[ -z $(find "$DATA" -type f 2>/dev/null) ]] || fail "demo mode wrote into $DATA: $(ls "$DATA")"

# --- the simulator behind the COM port: found, logged, alarm ----------------

start_sim --baud 9600
write_settings PL 5 true 25.0
start_logger
note "logger $LOGGER_PID; simulator on $PTY behind $PORT"

wait_until 90 has_rows 1 || fail "no data row in $DATA within 90 s"
logger_alive || fail "the logger ended by itself"
expect_rows_as_answered "$PORT"
note "connected on $PORT: $(rows) rows for $POLL_ANS answered polls in $DATA"
shot "connected-PL"

expect_s2_alarm_row
note "alarm row: $alarm_row"

# --- the session's end while logging: within 2 s, every row on disk ---------
wait_until 20 has_rows $(($(rows) + 1)) || fail "rows stop before the session's end"
end_session 2000
note "session end: ended ${CLOSE_MS} ms after it, closed in order, status ${END_STATUS} (wineboot took ${WINEBOOT_MS} ms, a Wine start ${WINE_START_MS} ms)"
for f in "$file" "$(alarm_file)"; do ends_with_newline "$f" || fail "$f ends mid-row"; done
rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS after the session's end"
read_back=$("$READER" "$file")
((read_back == $(rows))) || fail "load_day_samples reads $read_back of $(rows) rows"
(($(probe_alarm_rows) == 1)) || fail "$(probe_alarm_rows) alarm rows of probes, expected 1"
# The run's start, the crossing and the orderly end, nothing else.
[[ $(alarm_kinds | tr '\n' ' ') =~ ^START_(PROGRAMU|PO_AWARII)\ ALARM_GORNY\ KONIEC_PROGRAMU\ $ ]] ||
  fail "alarm file: $(alarm_kinds | tr '\n' ' ')"
"$CHECK" "$ANSWERS" "$file" >"$WORK/row-check.out" ||
  fail "answered polls against rows:"$'\n'"$(cat "$WORK/row-check.out")"
note "after the session's end: $(rows) rows, each for its own answered poll, all read back"

# --- kaldo8_probe.exe from the package lists the port -----------------------
"$wine" "$APP/kaldo8_probe.exe" --list | tr -d '\r' >"$WORK/probe.out" ||
  fail "kaldo8_probe.exe --list failed: $(cat "$WORK/probe.out")"
grep -qF "\"$PORT\"" "$WORK/probe.out" || fail "kaldo8_probe.exe does not list $PORT"
echo "PASS"
