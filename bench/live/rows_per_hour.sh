#!/usr/bin/env bash
# Rows on the clock, measured for real: the logger against the simulated
# instrument paced like the real 9600-baud line, at the 5 s interval, for
# --minutes N (60 by default: the hour that must hold 720 rows, give or take
# one). From the first answered poll on, every poll the simulator answered is
# set against the interval's own times (first + k × 5 s); the report gives
# the rows in those N minutes, the rows expected, how far the polls lay from
# their times (earliest, latest, spread, mean) and whether each row is the
# poll's (its time and readings). Both programs run in a private /dev that
# holds only pseudo-terminals. Never run by ctest or test.sh: it takes its
# minutes.
#   bench/live/rows_per_hour.sh [--minutes N] [--build DIR] [--keep]
set -u
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/tests/e2e/harness.bash"
harness_private_dev "$@"
MINUTES=60
BUILD="$ROOT/build"
while (($#)); do
  case $1 in
    --minutes) MINUTES=$2; shift 2 ;;
    --build) BUILD=$2; shift 2 ;;
    --keep) KEEP_WORK=1; shift ;;
    *) echo "usage: $0 [--minutes N] [--build DIR] [--keep]"; exit 2 ;;
  esac
done
LOGGER="$BUILD/kaldo8_logger"
SIM="$BUILD/kaldo8_sim"
CHECK="$BUILD/tests/e2e/e2e_row_check"
for program in "$LOGGER" "$SIM" "$CHECK"; do
  [[ -x $program ]] || { echo "missing $program: build first"; exit 2; }
done
INTERVAL=5
harness_init $((MINUTES * 60 + 180))

pick_link
start_sim --baud 9600
write_settings "$INTERVAL" false 100.0
start_logger
note "logger $LOGGER_PID; simulator on $PTY behind $LINK at 9600 baud; $MINUTES min at $INTERVAL s"
wait_until 60 has_rows 1 || fail "no data row within 60 s"
# One probe changes every few seconds, so that each row can be told by its readings.
end=$(($(date +%s) + MINUTES * 60 + INTERVAL))
step=0
while (($(date +%s) < end)); do
  sleep 3
  step=$((step + 1))
  sim_cmd "temp $((step % 8 + 1)) $((step % 40)).$((step % 100))" || fail "temp: $SIM_REPLY"
  logger_alive || fail "the logger ended by itself"
done
wait_until 10 rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS"
kill -TERM "$LOGGER_PID"
wait "$LOGGER_PID"
LOGGER_PID=""

"$CHECK" "$ANSWERS" "$(data_file)" >"$WORK/row-check.out"
check_status=$?
figure() { awk -v name="$1" '$1 == name { print $2 }' "$WORK/row-check.out"; }

# Seconds of each answered poll (the day's seconds, carried past midnight),
# against first + k × interval within the measured minutes.
awk -F';' -v interval="$INTERVAL" -v span=$((MINUTES * 60)) '
  {
    split($1, dt, "T"); split(dt[2], hms, ":")
    t = hms[1] * 3600 + hms[2] * 60 + hms[3] + day
    if (NR > 1 && t < last) { day += 86400; t += 86400 }
    last = t
    if (NR == 1) first = t
    if (t - first >= span - interval / 2) exit
    k = int((t - first) / interval + 0.5)
    off = (t - first - k * interval) * 1000
    if (n == 0 || off < lo) lo = off
    if (n == 0 || off > hi) hi = off
    sum += off; n++
  }
  END {
    printf "rows in %d min:         %d (expected %d)\n", span / 60, n, span / interval
    printf "poll times against first + k x %d s: earliest %+.1f ms, latest %+.1f ms, spread %.1f ms, mean %+.1f ms\n",
      interval, lo, hi, hi - lo, sum / n
  }' "$ANSWERS" >"$WORK/figures.out"

echo
echo "=== rows on the clock: $MINUTES min at $INTERVAL s, simulator at 9600 baud"
cat "$WORK/figures.out"
echo "rows written in all:    $(rows) for $POLL_ANS answered polls; each poll's own row: $(figure matched)," \
  "missing $(figure missing), duplicated $(figure duplicated), torn $(figure torn)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
((check_status == 0)) || fail "answered polls and rows differ:"$'\n'"$(cat "$WORK/row-check.out")"
measured=$(awk '/^rows in/ { print $5 }' "$WORK/figures.out")
expected=$((MINUTES * 60 / INTERVAL))
((measured >= expected - 1 && measured <= expected + 1)) || fail "$measured rows, expected $expected +/- 1"
[[ -n ${KEEP_WORK:-} ]] && echo "work folder: $WORK"
exit 0
