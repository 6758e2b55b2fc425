#!/usr/bin/env bash
# How soon the logger sees what happens to the instrument, measured for real
# against the simulated one at 9600 baud, at the 5 s and the 15 min save
# interval:
#  - the instrument goes quiet (its cable pulled: nothing answers) and the
#    adapter goes (the simulator ends: its terminal and link are gone): from
#    that moment to the instrument declared lost (bound: 15 s at every
#    interval);
#  - a probe crosses its high threshold and comes back: from the change of the
#    reading to the alarm seen, and to its row in the alarm file, split into
#    the wait for the answer that carries the new reading and that answer's
#    way from the simulator to the alarm seen. That way is the floor, measured
#    in the same run (the longest: the answer's bytes at 9600 baud and the
#    host's work). A change that just misses an answer on its way waits for
#    the next poll, 5 s later: the wait's bound is 5 s plus the floor, the
#    whole one 5 s plus twice the floor. The change counts from the
#    simulator's "ok" to it; how long the command took to get there is
#    reported beside.
# Each case is tried --repeats times (3 by default) at a random moment
# between two polls. What the logger's session shows is read from
# e2e_watch_logger's lines (the wall clock's milliseconds). Both programs run
# in a private /dev that holds only pseudo-terminals. Exits 1 when a figure
# is over its bound. Never run by ctest or test.sh: it takes minutes.
#   bench/live/detection_times.sh [--repeats N] [--build DIR] [--keep]
set -u
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/tests/e2e/harness.bash"
harness_private_dev "$@"
REPEATS=3
BUILD="$ROOT/build"
while (($#)); do
  case $1 in
    --repeats) REPEATS=$2; shift 2 ;;
    --build) BUILD=$2; shift 2 ;;
    --keep) KEEP_WORK=1; shift ;;
    *) echo "usage: $0 [--repeats N] [--build DIR] [--keep]"; exit 2 ;;
  esac
done
LOGGER="$BUILD/tests/e2e/e2e_watch_logger"
SIM="$BUILD/kaldo8_sim"
for program in "$LOGGER" "$SIM"; do
  [[ -x $program ]] || { echo "missing $program: build first"; exit 2; }
done
LOST_BOUND_MS=15000
ALARM_BOUND_MS=5000
harness_init $((REPEATS * 4 * 50 + REPEATS * 40 + 300))

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# A pause of 0 to 5 s, so that the change falls anywhere between two polls.
random_pause() { sleep "$((RANDOM % 5)).$((RANDOM % 10))"; }
# The milliseconds of logger line number N on, matching the pattern: the first one.
line_ms() { tail -n +"$2" "$OUT" | grep -m 1 -- "$1" | cut -d' ' -f1; }
seen() { [[ -n $(line_ms "$1" "$2") ]]; }

CASE=0
# A fresh simulator and logger at INTERVAL seconds, S2's high threshold at
# 25,00; back once the instrument is connected and its first row written.
start_case() {
  CASE=$((CASE + 1))
  OUT="$WORK/watch-$CASE.out"
  pick_link
  start_sim --baud 9600
  write_settings "$1" true 25.0
  "$LOGGER" >"$OUT" 2>&1 &
  LOGGER_PID=$!
  wait_until 60 seen ' row ' 1 || fail "case $CASE: no row within 60 s"
}
end_case() {
  kill -TERM "$LOGGER_PID" 2>/dev/null
  wait "$LOGGER_PID" 2>/dev/null
  LOGGER_PID=""
  if [[ -n ${SIM_PID:-} ]] && kill -0 "$SIM_PID" 2>/dev/null; then
    kill -TERM "$SIM_PID"
    wait "$SIM_PID" 2>/dev/null
  fi
  SIM_PID=""
  rm -rf "$DATA"
}

declare -A FIGURES=()
# figure NAME MS: one more measurement of NAME.
figure() { FIGURES[$1]+="${FIGURES[$1]:+ }$2"; }

# --- lost: quiet, and the adapter gone ---------------------------------------
for interval in 5 900; do
  for kind in quiet gone; do
    for ((r = 0; r < REPEATS; r++)); do
      start_case "$interval"
      random_pause
      from=$(($(wc -l <"$OUT") + 1))
      at=$(now_ms)
      if [[ $kind == quiet ]]; then
        sim_cmd "silent on" || fail "silent: $SIM_REPLY"
      else
        kill -TERM "$SIM_PID"
        wait "$SIM_PID" 2>/dev/null
        SIM_PID=""
      fi
      wait_until 60 seen ' connection lost' "$from" || fail "case $CASE: not declared lost within 60 s"
      figure "lost-$kind-$interval" $(($(line_ms ' connection lost' "$from") - at))
      end_case
    done
  done
done

# --- a threshold crossed and back, at the 15 min interval --------------------
start_case 900
for ((r = 0; r < REPEATS; r++)); do
  for step in "26.5 ALARM_GORNY" "20.0 ALARM_USTAPIL"; do
    reading=${step% *} kind=${step#* }
    random_pause
    from=$(($(wc -l <"$OUT") + 1))
    alarm_rows_before=$(alarm_rows)
    answers_before=$(wc -l <"$ANSWERS")
    asked=$(now_ms)
    sim_cmd "temp 2 $reading" || fail "temp: $SIM_REPLY"
    # Changed by the time the simulator says "ok": from then on. The command's
    # way there is reported as the figures' uncertainty.
    at=$(now_ms)
    figure "command-$kind" $((at - asked))
    wait_until 30 seen " alarm S2 $kind" "$from" || fail "S2 $kind not seen within 30 s"
    seen_ms=$(line_ms " alarm S2 $kind" "$from")
    figure "seen-$kind" $((seen_ms - at))
    # The first answer with the new reading (S2's temperature is field 5).
    answer=$(tail -n +$((answers_before + 1)) "$ANSWERS" | awk -F';' -v t="${reading/./,}0" '$5 == t { print $1; exit }')
    answer_ms=$(date -d "${answer/T/ }" +%s%3N)
    figure "poll-$kind" $((answer_ms - at))
    figure "wire-$kind" $((seen_ms - answer_ms))
    wait_until 30 eval '(($(alarm_rows) > alarm_rows_before))' || fail "no alarm row within 30 s"
    written=$(stat -c %.3Y "$(alarm_file)")
    figure "row-$kind" $((${written/./} - at))
  done
done
rows_at_end=$(rows)
end_case

# --- the report ---------------------------------------------------------------
over=0
report() {
  local name=$1 bound=$2 text=$3 values max
  values=${FIGURES[$name]}
  max=$(tr ' ' '\n' <<<"$values" | sort -n | tail -n 1)
  printf '%-58s %s ms (max %s ms, bound %s ms)\n' "$text:" "${values// /, }" "$max" "$bound"
  ((max <= bound)) || over=1
}
echo
echo "=== detection times at 9600 baud, $REPEATS tries each (load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores)"
for interval in 5 900; do
  label=$([[ $interval == 5 ]] && echo "5 s" || echo "15 min")
  report "lost-quiet-$interval" $LOST_BOUND_MS "instrument quiet -> lost, at $label"
  report "lost-gone-$interval" $LOST_BOUND_MS "simulator ended -> lost, at $label"
done
max_of() { tr ' ' '\n' <<<"${FIGURES[wire-ALARM_GORNY]} ${FIGURES[wire-ALARM_USTAPIL]}" | sort -n | tail -n 1; }
FLOOR_MS=$(max_of)
WAIT_BOUND_MS=$((ALARM_BOUND_MS + FLOOR_MS))
SEEN_BOUND_MS=$((ALARM_BOUND_MS + 2 * FLOOR_MS))
report poll-ALARM_GORNY $WAIT_BOUND_MS "S2 over its threshold -> the answer with it, at 15 min"
report wire-ALARM_GORNY 1000 "  that answer -> alarm seen (the floor)"
report seen-ALARM_GORNY $SEEN_BOUND_MS "S2 over its threshold -> alarm seen, at 15 min"
report row-ALARM_GORNY $SEEN_BOUND_MS "S2 over its threshold -> alarm row written, at 15 min"
report poll-ALARM_USTAPIL $WAIT_BOUND_MS "S2 back -> the answer with it, at 15 min"
report wire-ALARM_USTAPIL 1000 "  that answer -> alarm cleared (the floor)"
report seen-ALARM_USTAPIL $SEEN_BOUND_MS "S2 back -> alarm cleared, at 15 min"
report row-ALARM_USTAPIL $SEEN_BOUND_MS "S2 back -> clearing row written, at 15 min"
echo "the temperature commands to the simulator took ${FIGURES[command-ALARM_GORNY]} ${FIGURES[command-ALARM_USTAPIL]} ms"
echo "data rows meanwhile at 15 min: $rows_at_end (the first poll's, then one per 15 min)"
[[ -n ${KEEP_WORK:-} ]] && echo "work folder: $WORK"
((over == 0)) || fail "a figure is over its bound"
exit 0
