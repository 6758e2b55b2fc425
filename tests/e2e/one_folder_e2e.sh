#!/usr/bin/env bash
# End to end: two loggers with settings folders of their own (so both run)
# and one data folder, each with an instrument on a link of its own, started
# at the same moment. Exactly one writes the data folder; the other shows who
# holds it (its footer and alerts) and writes nothing there, not even the
# alarm rows of its own instrument's alarm. While the other
# one searches for a lost instrument, its search never opens or polls the
# holder's line. Killed with SIGKILL, the holder leaves its lock behind: the
# other logger takes the folder over, and when that one is killed too, the
# next start takes it over. Checked from outside: the files, the simulators'
# counts and answer logs, and what each logger's session shows
# (e2e_watch_logger's lines).
#   one_folder_e2e.sh WATCH_LOGGER SIM ROW_CHECK
set -u
source "$(dirname "${BASH_SOURCE[0]}")/harness.bash"
harness_private_dev "$@"
WATCH=$1
SIM=$2
CHECK=$3
harness_init 240
HOST=$(hostname)

start_named_sim a
start_named_sim b
for n in 1 2; do
  mkdir -p "$WORK/home-$n"
  LOCALAPPDATA="$WORK/local-$n" write_settings 5 true 25.0
done

declare -A PID=()
# start_watch N: logger N, with settings folder N, its lines in watch-N.out.
start_watch() {
  HOME="$WORK/home-$1" LOCALAPPDATA="$WORK/local-$1" USERPROFILE="$WORK/profile-$1" \
    "$WATCH" >>"$WORK/watch-$1.out" 2>&1 &
  PID[$1]=$!
  EXTRA_PIDS+=("${PID[$1]}")
}
said() { grep -q -- "$2" "$WORK/watch-$1.out" 2>/dev/null; }
said_count() { grep -c -- "$2" "$WORK/watch-$1.out" 2>/dev/null; }
# The link logger N connected to last.
port_of() {
  grep -o 'entry connected_event: .*' "$WORK/watch-$1.out" | tail -n 1 | grep -o '/dev/ttyUSB[0-9]*'
}
sim_of_link() {
  local name
  for name in a b; do [[ ${SIMS_LINK[$name]} == "$1" ]] && echo "$name"; done
}
# Rows of the day file from one link.
rows_from() { grep -ac ";KALDO8;$1;" "$(data_file)"; }
kill_hard() {
  kill -KILL "${PID[$1]}"
  wait "${PID[$1]}" 2>/dev/null
}
alive() { kill -0 "${PID[$1]}" 2>/dev/null; }
HELD_TEXT="is in use by the logger on the computer $HOST"
# Sets HOLDER and OTHER once one logger writes and the other is told who
# holds the folder.
settled() {
  local n
  HOLDER="" OTHER=""
  for n in 1 2; do
    if said "$n" ' row '; then HOLDER=$n; fi
    if said "$n" "footer save_error: .*$HELD_TEXT"; then OTHER=$n; fi
  done
  [[ -n $HOLDER && -n $OTHER && $HOLDER != "$OTHER" ]]
}

# --- both start together: one writes, the other is told who holds it --------
start_watch 1
start_watch 2
both_connected() { said 1 'connection connected' && said 2 'connection connected'; }
wait_until 60 both_connected || fail "not both loggers connected within 60 s"
wait_until 20 settled || fail "not one writer and one logger told who holds the folder"
alive 1 && alive 2 || fail "a logger ended"
HOLDER_LINK=$(port_of "$HOLDER")
OTHER_LINK=$(port_of "$OTHER")
[[ -n $HOLDER_LINK && -n $OTHER_LINK && $HOLDER_LINK != "$OTHER_LINK" ]] ||
  fail "both loggers on one line: '$HOLDER_LINK' '$OTHER_LINK'"
HOLDER_SIM=$(sim_of_link "$HOLDER_LINK")
OTHER_SIM=$(sim_of_link "$OTHER_LINK")
wait_until 20 said "$OTHER" 'alerts red.* not_saving' || fail "the other logger raises no alert"
holder_rows_match() {
  use_sim "$HOLDER_SIM"
  sim_counts
  (($(rows) == POLL_ANS))
}
wait_until 20 has_rows 3 || fail "no rows from the holder"
wait_until 10 holder_rows_match || fail "rows $(rows) vs the holder's answered polls $POLL_ANS"
use_sim "$OTHER_SIM"
other_polled() {
  sim_counts
  ((POLL_ANS >= 2))
}
wait_until 20 other_polled || fail "the other logger does not poll its instrument"
(($(rows_from "$OTHER_LINK") == 0)) || fail "rows from the other logger's instrument"
(($(grep -ac 'Data;Czas;Model' "$(data_file)") == 1)) || fail "a second header"
said "$OTHER" ' row ' && fail "the other logger wrote a row"
note "logger $HOLDER on $HOLDER_LINK writes ($(rows) rows); logger $OTHER on $OTHER_LINK is told:" \
  "$(grep -o "footer save_error: .*" "$WORK/watch-$OTHER.out" | tail -n 1)"

# --- an alarm of the other's instrument: it alerts there, no alarm row -----
last_alerts() { grep ' alerts ' "$WORK/watch-$1.out" | tail -n 1 | cut -d' ' -f2-; }
s2_alerts() { [[ $(last_alerts "$OTHER") == *' S2'* ]]; }
# Ended, it stays until someone acknowledges it.
s2_latched() { [[ $(last_alerts "$OTHER") == *' S2~'* ]]; }
sim_cmd "temp 2 26.5" || fail "temp: $SIM_REPLY"
wait_until 20 s2_alerts || fail "the other logger raises no alert for S2"
sim_cmd "temp 2 22.25" || fail "temp: $SIM_REPLY"
wait_until 20 s2_latched || fail "the other logger's S2 alert does not end"
[[ $(last_alerts "$OTHER") == 'alerts red not_saving S2~' ]] || fail "alerts: $(last_alerts "$OTHER")"
(($(probe_alarm_rows) == 0)) || fail "alarm rows from the logger that does not hold the folder"
note "logger $OTHER alerted S2 in alarm and back; no alarm row written"

# --- the other's instrument lost: its search leaves the holder's line alone --
use_sim "$HOLDER_SIM"
sim_counts
holder_hellos=$HELLO_REQ
use_sim "$OTHER_SIM"
sim_counts
other_hellos=$HELLO_REQ
sim_cmd "silent on" || fail "silent: $SIM_REPLY"
# Two searches past every port.
searched() {
  sim_counts
  ((HELLO_REQ >= other_hellos + 2))
}
wait_until 60 searched || fail "the other logger does not search"
searches=$((HELLO_REQ - other_hellos))
use_sim "$HOLDER_SIM"
sim_counts
((HELLO_REQ == holder_hellos)) || fail "the other logger's search reached the holder's line"
wait_until 10 holder_rows_match || fail "rows $(rows) vs the holder's answered polls $POLL_ANS"
use_sim "$OTHER_SIM"
sim_cmd "silent off" || fail "silent off: $SIM_REPLY"
# Found again on its own line, the holder's still being busy.
found_again() { (($(said_count "$OTHER" 'entry connected_event') >= 2)); }
wait_until 60 found_again || fail "the other logger did not find its instrument again"
[[ $(port_of "$OTHER") == "$OTHER_LINK" ]] || fail "the other logger found $(port_of "$OTHER")"
note "logger $OTHER searched $searches times and found its instrument again; the holder's line got no HELLO"

# --- the holder killed: its lock is taken over by the other logger ----------
kill_hard "$HOLDER"
wait_until 60 said "$OTHER" 'entry folder_lock_taken_over' || fail "the other logger did not take the folder over"
wait_until 30 eval '(($(rows_from "$OTHER_LINK") >= 2))' || fail "no rows from the logger that took over"
note "logger $HOLDER killed; logger $OTHER took over: $(grep -o 'entry folder_lock_taken_over: .*' "$WORK/watch-$OTHER.out")"

# --- that one killed too: the next start takes the folder over --------------
kill_hard "$OTHER"
before=$(said_count "$HOLDER" 'entry folder_lock_taken_over')
start_watch "$HOLDER"
wait_until 60 eval '(($(said_count "$HOLDER" "entry folder_lock_taken_over") > before))' ||
  fail "the next start did not take the folder over"
rows_now=$(rows)
wait_until 30 has_rows $((rows_now + 2)) || fail "no rows after the next start"
note "the next start took over: $(grep -o 'entry folder_lock_taken_over: .*' "$WORK/watch-$HOLDER.out" | tail -n 1)"
kill -TERM "${PID[$HOLDER]}"
wait "${PID[$HOLDER]}" || fail "exit status $? after SIGTERM"

# --- every row is an answered poll of its own instrument, none twice --------
(($(grep -ac 'Data;Czas;Model' "$(data_file)") == 1)) || fail "a second header"
ends_with_newline "$(data_file)" || fail "the data file ends mid-row"
total=0
for name in a b; do
  link=${SIMS_LINK[$name]}
  { head -n 1 "$(data_file)"; grep -a ";KALDO8;$link;" "$(data_file)"; } >"$WORK/rows-$name.csv"
  "$CHECK" "${SIMS_ANSWERS[$name]}" "$WORK/rows-$name.csv" >"$WORK/row-check-$name.out"
  figure() { awk -v name="$1" '$1 == name { print $2 }' "$WORK/row-check-$name.out"; }
  n=$(rows_of "$WORK/rows-$name.csv")
  ((n == $(figure matched) && $(figure duplicated) == 0 && $(figure torn) == 0 && $(figure unexpected) == 0)) ||
    fail "rows from $link against its answered polls:"$'\n'"$(cat "$WORK/row-check-$name.out")"
  total=$((total + n))
done
((total == $(rows))) || fail "rows from neither instrument"
note "$(rows) rows, each an answered poll of its own instrument"
echo "PASS"
