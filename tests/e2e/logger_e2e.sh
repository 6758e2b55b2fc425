#!/usr/bin/env bash
# End to end: the real logger finds the simulated instrument behind a
# /dev/ttyUSB<n> link (in a private /dev), logs every answered poll, records a
# threshold crossing, makes its data folder again when it is removed, loses the
# instrument, finds it again, ends on SIGTERM, keeps logging and recording
# alarms while yesterday's file is shown on the history page, and after a
# SIGKILL leaves every row it wrote readable. The alarm file tells the whole
# story: each run's start (after a kill, as such) and end, the instrument lost
# and found, a continuous alarm as one alarm across a re-made file and a
# restart, a probe gone and back, logging stopped and started and an
# acknowledgement with a name and a comment. Everything is checked from
# outside: the files in the data folder, the simulator's own counts and its log
# of answered polls (and what the history page showed and what its user did,
# which the logger with a user prints).
#   logger_e2e.sh LOGGER SIM READER ROW_CHECK HISTORY_LOGGER
set -u
source "$(dirname "${BASH_SOURCE[0]}")/harness.bash"
harness_private_dev "$@"
LOGGER=$1
SIM=$2
READER=$3
CHECK=$4
HISTORY_LOGGER=$5
harness_init 260

# Each poll answered since the data folder was removed against its own row.
rows_since_removal_match() {
  tail -n +$((ANSWERED_BEFORE_REMOVAL + 1)) "$ANSWERS" >"$WORK/answers-since-removal.log"
  "$CHECK" "$WORK/answers-since-removal.log" "$(data_file)" >"$WORK/row-check.out" ||
    fail "rows since the data folder was removed:"$'\n'"$(cat "$WORK/row-check.out")"
}
hellos_beyond() {
  sim_counts
  ((HELLO_REQ > $1))
}
hello_answers_beyond() {
  sim_counts
  ((HELLO_ANS > $1))
}
last_row() { tail -n 1 "$(data_file)"; }
mtime() { stat -c %.9Y "$1"; }
alive_or_fail() { logger_alive || fail "the logger ended by itself"; }

pick_link
start_sim
write_settings 5 true 25.0
start_logger
note "logger $LOGGER_PID; simulator on $PTY behind $LINK"

# --- found, and one row per answered poll with the simulator's values -------
wait_until 60 has_rows 1 || fail "no data row within 60 s"
alive_or_fail
expect_rows_as_answered "$LINK"
note "connected: $(rows) rows for $POLL_ANS answered polls"

# --- a second start of the program: it hands over to the running copy and
# ends, writing nothing; the day file keeps one header and one row per poll --
"$LOGGER" >>"$WORK/logger-second.out" 2>&1 &
second_pid=$!
second_gone() { ! kill -0 "$second_pid" 2>/dev/null; }
wait_until 10 second_gone || {
  kill -KILL "$second_pid" 2>/dev/null
  fail "a second copy still runs 10 s after its start"
}
wait "$second_pid"
second_status=$?
((second_status == 0)) || fail "the second copy ended with status $second_status"
alive_or_fail
wait_until 10 rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS with a second copy"
(($(grep -ac 'Data;Czas;Model' "$(data_file)") == 1)) || fail "a second header after a second start"
note "a second start handed over and ended; $(rows) rows for $POLL_ANS answered polls"

# --- a threshold crossing: the alarm row follows its data row ---------------
expect_s2_alarm_row
[[ $data_row == "$(last_row)" ]] || fail "more rows after the alarm than expected"
# Written after the data row of the same sample: never older than it.
[[ $(mtime "$(alarm_file)") > $(mtime "$file") || $(mtime "$(alarm_file)") == $(mtime "$file") ]] ||
  fail "the alarm file was written before the data file"
[[ $(alarm_kinds | tr '\n' ' ') == "START_PROGRAMU ALARM_GORNY " ]] ||
  fail "alarm file: $(alarm_kinds | tr '\n' ' ')"
note "alarm row after its data row: $alarm_row"

# --- the data folder removed while logging: made again within a tick, and
# every poll answered from then on has its own row in the new file ----------
rows_now=$(rows)
wait_until 20 has_rows $((rows_now + 1)) || fail "no new row within 20 s"
# Right after a row, so no answered poll is on its way to the removed file.
ROWS_GONE=$(rows)
sim_counts
ANSWERED_BEFORE_REMOVAL=$POLL_ANS
((ROWS_GONE == ANSWERED_BEFORE_REMOVAL)) || fail "rows $ROWS_GONE vs answered polls $POLL_ANS"
rm -rf "$DATA"
wait_until 5 test -f "$file" || fail "the data folder is not back 5 s after its removal"
[[ $(head -n 1 "$file") == "$HEADER" ]] || fail "the new data file's header"
[[ $(head -n 1 "$(alarm_file)") == "$ALARM_HEADER" ]] || fail "the new alarm file's header"
wait_until 20 has_rows 2 || fail "no rows in the new data file"
wait_until 10 rows_match_answers || fail "rows $(rows) + $ROWS_GONE removed vs answered polls $POLL_ANS"
rows_since_removal_match
alive_or_fail
# The alarm made again with the file still stands: said so, not begun again.
wait_until 10 eval '(($(kind_rows TRWA_ALARM_GORNY) == 1))' ||
  fail "no still-standing head: $(alarm_kinds | tr '\n' ' ')"
[[ $(alarm_kinds | head -n 1) == TRWA_ALARM_GORNY ]] ||
  fail "the new alarm file's head: $(alarm_kinds | tr '\n' ' ')"
(($(kind_rows ALARM_GORNY) == 0)) || fail "the standing alarm began again in the new file"
note "data folder removed: back at once, $(rows) rows for the $((POLL_ANS - ROWS_GONE)) polls answered since"

# --- silence: the instrument is given up, nothing more is written -----------
sim_counts
hello_at_silence=$HELLO_REQ
sim_cmd "silent on" || fail "silent: $SIM_REPLY"
sim_counts
answered_at_silence=$POLL_ANS
wait_until 60 hellos_beyond "$hello_at_silence" || fail "no new search within 60 s of silence"
wait_until 10 eval '(($(kind_rows PRZYRZAD_UTRACONY) == 1))' || fail "no row for the lost instrument"
note "instrument given up; searching again"
wait_until 10 rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS"
((POLL_ANS == answered_at_silence)) || fail "polls answered while silent"
rows_in_demo=$(rows)
wait_until 30 hellos_beyond $((HELLO_REQ + 1)) || fail "the search does not go on"
(($(rows) == rows_in_demo)) || fail "rows written while the instrument was lost"
alive_or_fail

# --- answering again: a new connection, and the rows resume -----------------
sim_counts
hello_answers=$HELLO_ANS
sim_cmd "silent off" || fail "silent off: $SIM_REPLY"
wait_until 40 hello_answers_beyond "$hello_answers" || fail "no new handshake within 40 s"
wait_until 30 has_rows $((rows_in_demo + 2)) || fail "rows do not resume"
wait_until 10 rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS"
(($(grep -ac 'Data;Czas;Model' "$file") == 1)) || fail "a second header in the data file"
(($(kind_rows PRZYRZAD_ODNALEZIONY) == 1)) || fail "no row for the instrument found again"
# S2 stood through the loss: one alarm still.
(($(kind_rows ALARM_GORNY) == 0 && $(kind_rows TRWA_ALARM_GORNY) == 1)) ||
  fail "the alarm after the loss: $(alarm_kinds | tr '\n' ' ')"
note "found again: $(rows) rows for $POLL_ANS answered polls"

# --- SIGTERM: ends within 2 s, files complete -------------------------------
ls -l "/proc/$LOGGER_PID/fd" 2>/dev/null | grep -q "$(basename "$file")" ||
  fail "the logger does not hold the data file open"
start_ns=$(date +%s%N)
kill -TERM "$LOGGER_PID"
while logger_alive && (($(date +%s%N) - start_ns < 2500000000)); do sleep 0.05; done
elapsed_ms=$((($(date +%s%N) - start_ns) / 1000000))
logger_alive && fail "still running ${elapsed_ms} ms after SIGTERM"
wait "$LOGGER_PID"
status=$?
LOGGER_PID=""
((elapsed_ms <= 2000)) || fail "SIGTERM took ${elapsed_ms} ms"
((status == 0)) || fail "exit status $status after SIGTERM"
for f in "$file" "$(alarm_file)"; do ends_with_newline "$f" || fail "$f ends mid-row"; done
rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS after SIGTERM"
[[ $(alarm_kinds | tail -n 1) == KONIEC_PROGRAMU ]] || fail "no end row after SIGTERM"
note "SIGTERM: ended in ${elapsed_ms} ms"

# --- yesterday on the history page: today's rows and alarms go on ----------
# A full day at 5 s, as this logger writes it, and no alarm file.
yesterday=$(date -d yesterday +%F)
yesterday_file="$DATA/KALDO8_$yesterday.csv"
{
  echo "$HEADER"
  awk -v day="$yesterday" -v tail=";KALDO8;$LINK;$PROBES" 'BEGIN {
    for (s = 0; s < 86400; s += 5)
      printf "%s;%02d:%02d:%02d%s\n", day, s / 3600, s % 3600 / 60, s % 60, tail }'
} >"$yesterday_file"
cp "$yesterday_file" "$WORK/yesterday-before.csv"
rows_before=$(rows)
"$HISTORY_LOGGER" "$yesterday" "$WORK/open-history" >>"$WORK/history.out" 2>&1 &
LOGGER_PID=$!
wait_until 60 has_rows $((rows_before + 2)) || fail "no rows from the logger before the history"
touch "$WORK/open-history"
wait_until 20 grep -q '^history' "$WORK/history.out" || fail "the history page did not open"
shown=$(grep -m 1 '^history' "$WORK/history.out")
[[ $shown == "history shown: $yesterday rows=17280 chart=17280" ]] ||
  fail "history: $shown"
rows_at_open=$(rows)
clears=$(grep -ac ';S2;ALARM_USTAPIL;' "$(alarm_file)")
sim_cmd "temp 2 20.0" || fail "temp: $SIM_REPLY"
wait_until 30 has_rows $((rows_at_open + 3)) || fail "today's rows stopped while yesterday was shown"
wait_until 20 eval '(($(grep -ac ";S2;ALARM_USTAPIL;" "$(alarm_file)") > clears))' ||
  fail "no alarm row while yesterday was shown"
wait_until 10 rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS with yesterday shown"
alive_or_fail
kill -TERM "$LOGGER_PID"
wait "$LOGGER_PID"
status=$?
LOGGER_PID=""
((status == 0)) || fail "exit status $status after SIGTERM with yesterday shown"
grep -q '^history at close: shown$' "$WORK/history.out" || fail "$(cat "$WORK/history.out")"
# The restart found S2 still in alarm: said once as standing, never begun
# again; then it ended.
(($(kind_rows START_PROGRAMU) == 1)) || fail "the restart's start row: $(alarm_kinds | tr '\n' ' ')"
(($(kind_rows TRWA_ALARM_GORNY) == 2 && $(kind_rows ALARM_GORNY) == 0)) ||
  fail "the alarm across the restart: $(alarm_kinds | tr '\n' ' ')"
cmp -s "$yesterday_file" "$WORK/yesterday-before.csv" || fail "yesterday's file changed"
rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS after the history"
note "yesterday shown ($shown): $(($(rows) - rows_at_open)) rows of today and an alarm row meanwhile"

# --- SIGKILL while logging: every row written stays readable ----------------
rows_before=$(rows)
start_logger
wait_until 60 has_rows $((rows_before + 2)) || fail "no rows from the second logger"
wait_until 10 rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS"
cp "$file" "$WORK/before-kill.csv"
kill -KILL "$LOGGER_PID"
wait "$LOGGER_PID" 2>/dev/null
LOGGER_PID=""
size=$(stat -c %s "$WORK/before-kill.csv")
cmp -s -n "$size" "$WORK/before-kill.csv" "$file" || fail "rows written before the kill changed"
ends_with_newline "$file" || fail "the data file ends mid-row after SIGKILL"
read_back=$("$READER" "$file")
((read_back == $(rows))) || fail "load_day_samples reads $read_back of $(rows) rows"
rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS after SIGKILL"
note "SIGKILL: $(rows) rows, all read back"
rows_since_removal_match
note "each of the $((POLL_ANS - ROWS_GONE)) polls answered since the removal has its own row"

# --- after the kill: the start says so; a probe goes and comes back, an
# alarm comes and goes, the user stops and starts logging and acknowledges
# what waits with a name and a comment ------------------------------------
COMMANDS="$WORK/commands"
: >"$COMMANDS"
"$HISTORY_LOGGER" "$yesterday" "$WORK/never" "$COMMANDS" >>"$WORK/user.out" 2>&1 &
LOGGER_PID=$!
user_did() {
  echo "$1" >>"$COMMANDS"
  wait_until 10 grep -qxF "done $1" "$WORK/user.out" ||
    fail "the user could not: $1 ($(cat "$WORK/user.out"))"
}
wait_until 60 eval '(($(kind_rows START_PO_AWARII) == 1))' || fail "no start row after the kill"
(($(kind_rows KONIEC_PROGRAMU) == 2)) || fail "end rows: $(alarm_kinds | tr '\n' ' ')"
wait_until 30 has_rows $(($(rows) + 1)) || fail "no rows after the kill"
sim_cmd "present 3 off" || fail "present: $SIM_REPLY"
wait_until 20 grep -qa ';S3;BRAK_SONDY;' "$(alarm_file)" || fail "no row for S3 gone"
sim_cmd "present 3 on" || fail "present: $SIM_REPLY"
wait_until 20 grep -qa ';S3;SONDA_WROCILA;' "$(alarm_file)" || fail "no row for S3 back"
sim_cmd "temp 2 26.5" || fail "temp: $SIM_REPLY"
wait_until 20 grep -qa ';S2;ALARM_GORNY;26,50;25,00;' "$(alarm_file)" || fail "no new S2 alarm"
sim_cmd "temp 2 20.0" || fail "temp: $SIM_REPLY"
wait_until 20 eval '(($(grep -ac ";S2;ALARM_USTAPIL;" "$(alarm_file)") == 2))' || fail "S2 did not clear"
user_did stop
wait_until 10 eval '(($(kind_rows ZAPIS_ZATRZYMANY) == 1))' || fail "no row for the stop"
user_did start
wait_until 10 eval '(($(kind_rows ZAPIS_URUCHOMIONY) == 1))' || fail "no row for the start"
# Both cleared unacknowledged, so both still wait.
user_did 'ack Anna Kowalska|Drzwi komory zamknięte; towar sprawdzony, "OK"'
ack_row=$(grep -a ';;POTWIERDZENIE;' "$(alarm_file)")
expected_ack=';;POTWIERDZENIE;;;"Alarmy potwierdzone: S2 ALARM_GORNY (ustąpił), S3 BRAK_SONDY (ustąpił). Kto: Anna Kowalska. Komentarz: Drzwi komory zamknięte; towar sprawdzony, ""OK"""'
[[ $ack_row == *"$expected_ack" ]] || fail "acknowledgement row: $ack_row"
# Each change of a choice goes to the day's audit trail before it holds.
user_did 'interval 60'
user_did 'interval 5'
audit_file="$DATA/KALDO8_AUDYT_$(date +%F).csv"
(($(grep -ac ';interval_seconds;' "$audit_file") == 2)) ||
  fail "audit rows: $(cat "$audit_file" 2>&1)"
grep -aq ';interval_seconds;5;60$' "$audit_file" || fail "no row from 5 to 60 s: $(cat "$audit_file")"
kill -TERM "$LOGGER_PID"
wait "$LOGGER_PID"
LOGGER_PID=""
[[ $(alarm_kinds | tail -n 1) == KONIEC_PROGRAMU ]] || fail "no end row"
ends_with_newline "$(alarm_file)" || fail "the alarm file ends mid-row"
(($(grep -ac ';S2;ALARM_GORNY;' "$(alarm_file)") == 1)) ||
  fail "S2's alarms: $(grep -a ';S2;' "$(alarm_file)")"
cp "$(alarm_file)" "$WORK/alarm-file-at-end.csv"
note "the alarm file at the end:"$'\n'"$(cat "$(alarm_file)")"
cp "$audit_file" "$WORK/audit-file-at-end.csv"
note "the audit file at the end:"$'\n'"$(cat "$audit_file")"
echo "PASS"
