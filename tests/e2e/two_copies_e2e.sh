#!/usr/bin/env bash
# End to end: two instruments on two links, and two copies of the logger
# started at the same moment by the same user with the same settings, three
# times over, each time onto fresh day files. Each time exactly one copy runs
# (the other hands over and ends with status 0), exactly one instrument is
# polled, and the day's data and alarm files have one header each and one row
# per answered poll, each row the polled instrument's. Checked from outside:
# the processes, the files, the simulators' counts and answer logs.
#   two_copies_e2e.sh LOGGER SIM ROW_CHECK
set -u
source "$(dirname "${BASH_SOURCE[0]}")/harness.bash"
harness_private_dev "$@"
LOGGER=$1
SIM=$2
CHECK=$3
harness_init 200

start_named_sim a
start_named_sim b
write_settings 5 false 100.0
note "simulators behind ${SIMS_LINK[a]} and ${SIMS_LINK[b]}"

alive() { kill -0 "$1" 2>/dev/null; }
one_left() { ! alive "$first_pid" || ! alive "$second_pid"; }
# Sets POLLED (a or b) when exactly one simulator answered polls this round.
polled_one() {
  local name answered=()
  for name in a b; do
    use_sim "$name"
    sim_counts
    ((POLL_ANS > BASE_ANS[$name])) && answered+=("$name")
  done
  ((${#answered[@]} == 1)) && POLLED=${answered[0]}
}
round_rows_match() {
  use_sim "$POLLED"
  sim_counts
  (($(rows) == POLL_ANS - BASE_ANS[$POLLED]))
}

declare -A BASE_ANS=() BASE_LINES=()
for round in 1 2 3; do
  rm -rf "$DATA"
  for name in a b; do
    use_sim "$name"
    sim_counts
    BASE_ANS[$name]=$POLL_ANS
    BASE_LINES[$name]=$(wc -l <"$ANSWERS")
  done
  "$LOGGER" >>"$WORK/logger-$round-1.out" 2>&1 &
  first_pid=$!
  "$LOGGER" >>"$WORK/logger-$round-2.out" 2>&1 &
  second_pid=$!
  EXTRA_PIDS=("$first_pid" "$second_pid")

  wait_until 15 one_left || fail "round $round: both copies still run 15 s after their start"
  if alive "$first_pid"; then
    LOGGER_PID=$first_pid ended=$second_pid
  else
    LOGGER_PID=$second_pid ended=$first_pid
  fi
  wait "$ended"
  status=$?
  ((status == 0)) || fail "round $round: the copy that handed over ended with status $status"

  wait_until 60 has_rows 3 || fail "round $round: no rows within 60 s"
  logger_alive || fail "round $round: the running copy ended"
  wait_until 10 polled_one || fail "round $round: not exactly one instrument polled"
  wait_until 10 round_rows_match || fail "round $round: rows $(rows) vs answered polls $((POLL_ANS - BASE_ANS[$POLLED]))"
  file=$(data_file)
  (($(grep -ac 'Data;Czas;Model' "$file") == 1)) || fail "round $round: a second header in the data file"
  (($(grep -ac 'Data;Czas;Sonda' "$(alarm_file)") == 1)) || fail "round $round: a second header in the alarm file"
  [[ $(head -n 1 "$file") == "$HEADER" ]] || fail "round $round: the data file's header"
  while IFS= read -r row; do
    [[ $row =~ ^$STAMP\;KALDO8\;$LINK\;$PROBES$ ]] || fail "round $round: unexpected row: $row"
  done < <(tail -n +2 "$file")
  tail -n +$((BASE_LINES[$POLLED] + 1)) "$ANSWERS" >"$WORK/answers-round-$round.log"
  "$CHECK" "$WORK/answers-round-$round.log" "$file" >"$WORK/row-check-$round.out" ||
    fail "round $round: answered polls against rows:"$'\n'"$(cat "$WORK/row-check-$round.out")"
  note "round $round: one copy runs, on $LINK; $(rows) rows for as many answered polls, one header each"

  kill -TERM "$LOGGER_PID"
  wait "$LOGGER_PID"
  status=$?
  LOGGER_PID=""
  ((status == 0)) || fail "round $round: exit status $status after SIGTERM"
done
echo "PASS"
