#!/usr/bin/env bash
# Reliability run: the real logger against the simulated instrument with
# random faults (garbage, CRC errors, split frames, slow answers, silent
# spells, the link removed and made again) at the 5 s interval, the readings
# changing as it goes. At the end each poll the simulator answered soundly is
# checked against its own row (its time and readings): the report gives the
# answered polls, the rows, the matched, missing, duplicated and torn ones,
# disconnects, reconnects, and the logger's resident memory and CPU use after
# the first minute and at the end. Both programs run in a private /dev that
# holds only pseudo-terminals (no root needed where user namespaces are
# allowed). The work folder (data, answer log, outputs) is kept after a
# failure, and with --keep. Needs a build in build/.
#
#   scripts/reliability-run.sh [--minutes N] [--seed N] [--build DIR] [--keep]
set -u
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/tests/e2e/harness.bash"
harness_private_dev "$@"
MINUTES=10
SEED=$$
BUILD="$ROOT/build"
while (($#)); do
  case $1 in
    --minutes) MINUTES=$2; shift 2 ;;
    --seed) SEED=$2; shift 2 ;;
    --build) BUILD=$2; shift 2 ;;
    --keep) KEEP_WORK=1; shift ;;
    *) echo "usage: $0 [--minutes N] [--seed N] [--build DIR] [--keep]"; exit 2 ;;
  esac
done
LOGGER="$BUILD/kaldo8_logger"
SIM="$BUILD/kaldo8_sim"
READER="$BUILD/tests/e2e/e2e_day_rows"
CHECK="$BUILD/tests/e2e/e2e_row_check"
for program in "$LOGGER" "$SIM" "$READER" "$CHECK"; do
  [[ -x $program ]] || { echo "missing $program: build first"; exit 2; }
done

harness_init $((MINUTES * 60 + 300))
RANDOM=$SEED
CLK_TCK=$(getconf CLK_TCK)
PAGE_KB=$(($(getconf PAGESIZE) / 1024))

# Resident memory in kB and CPU time in ticks of the logger.
rss_kb() { echo $(($(awk '{print $2}' "/proc/$LOGGER_PID/statm") * PAGE_KB)); }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$LOGGER_PID/stat"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
all_rows() {
  local total=0 f
  for f in "$DATA"/KALDO8_2*.csv; do
    [[ -f $f ]] && total=$((total + $(rows_of "$f")))
  done
  echo "$total"
}
rnd() { echo $(($1 + RANDOM % ($2 - $1 + 1))); }

# Connections seen from outside: a sound HELLO answer is a connection; a HELLO
# arriving while connected means the logger gave the instrument up.
CONNECTED=0
DISCONNECTS=0
CONNECTIONS=0
PREV_HELLO_REQ=0
PREV_HELLO_ANS=0
observe() {
  sim_counts
  if ((HELLO_REQ > PREV_HELLO_REQ && CONNECTED)); then
    DISCONNECTS=$((DISCONNECTS + 1))
    CONNECTED=0
  fi
  if ((HELLO_ANS > PREV_HELLO_ANS)); then
    CONNECTIONS=$((CONNECTIONS + HELLO_ANS - PREV_HELLO_ANS))
    CONNECTED=1
  fi
  PREV_HELLO_REQ=$HELLO_REQ
  PREV_HELLO_ANS=$HELLO_ANS
  logger_alive || fail "the logger ended by itself"
}

# A temperature for the simulator, -30.00 to 40.99.
temp_text() { printf '%d.%02d' "$(rnd -30 40)" "$(rnd 0 99)"; }

# Sleeps while watching, one second at a time; one probe's reading changes
# each second, so that every poll's row can be told by its readings.
watch_for() {
  local i
  for ((i = 0; i < $1; i++)); do
    sleep 1
    cmd "temp $(rnd 1 8) $(temp_text)"
    observe
    if ((FIRST_MINUTE_RSS == 0 && $(now_ms) - START_MS >= 60000)); then
      FIRST_MINUTE_RSS=$(rss_kb)
      FIRST_MINUTE_TICKS=$(cpu_ticks)
      FIRST_MINUTE_MS=$(now_ms)
    fi
  done
}

cmd() { sim_cmd "$1" || fail "$1: $SIM_REPLY"; }

declare -A FAULTS_USED=()
fault_spell() {
  local kind=$1 seconds
  FAULTS_USED[$kind]=$((${FAULTS_USED[$kind]:-0} + 1))
  cmd "faults off"
  case $kind in
    garbage) cmd "garbage $(rnd 8 400)"; seconds=$(rnd 10 40) ;;
    badcrc) cmd "badcrc on"; seconds=$(rnd 4 25) ;;
    # Pieces further apart than the line's 20 ms quiet gap, so reads come
    # back with parts of frames; the whole answer still within the poll's 2.4 s.
    split) cmd "split $(rnd 8 32) $(rnd 21 40)"; seconds=$(rnd 10 40) ;;
    delay) cmd "delay $(rnd 50 800)"; seconds=$(rnd 10 30) ;;  # well inside the 2.4 s
    decoys) cmd "decoys on"; seconds=$(rnd 10 30) ;;
    cut) cmd "cut on"; seconds=$(rnd 4 25) ;;
    silent) cmd "silent on"; seconds=$(rnd 3 40) ;;
    unplug)
      # Gone from the port list until it is plugged in again.
      cmd "silent on"
      cmd "unlink"
      seconds=$(rnd 20 40)
      ;;
    relink)
      # Link made again while connected: the open port is not disturbed.
      cmd "unlink"
      cmd "link $LINK"
      seconds=$(rnd 5 15)
      ;;
    quiet) seconds=$(rnd 5 20) ;;
  esac
  watch_for "$seconds"
  if [[ $kind == unplug ]]; then cmd "link $LINK"; fi
  cmd "faults off"
}

pick_link
start_sim --baud 9600
write_settings 5 false 100.0
START_MS=$(now_ms)
start_logger
FIRST_MINUTE_RSS=0
note "seed $SEED; logger $LOGGER_PID; simulator on $PTY behind $LINK; $MINUTES min"

KINDS=(garbage badcrc split delay decoys cut silent unplug relink quiet quiet)
END_MS=$((START_MS + MINUTES * 60000))
watch_for 10
while (($(now_ms) < END_MS)); do
  fault_spell "${KINDS[RANDOM % ${#KINDS[@]}]}"
done

# Faults off: wait for the logger to be connected and to have written what
# it was answered.
cmd "faults off"
[[ -L $LINK ]] || cmd "link $LINK"
settled() {
  observe
  ((CONNECTED && $(all_rows) == POLL_ANS && POLL_ANS > 0))
}
wait_until 90 settled || fail "did not settle: rows $(all_rows), answered $POLL_ANS of $POLL_REQ"
END_RSS=$(rss_kb)
END_TICKS=$(cpu_ticks)
END_RUN_MS=$(now_ms)
sleep 60
observe
LAST_RSS=$(rss_kb)
LAST_TICKS=$(cpu_ticks)
LAST_MS=$(now_ms)
settled || wait_until 20 settled || fail "rows $(all_rows) vs answered polls $POLL_ANS after the quiet minute"

rows=$(all_rows)
read_back=0
day_files=()
for f in "$DATA"/KALDO8_2*.csv; do
  [[ $f == *ALARMY* || ! -f $f ]] && continue
  day_files+=("$f")
  read_back=$((read_back + $("$READER" "$f")))
done
# Each answered poll against its own row.
"$CHECK" "$ANSWERS" "${day_files[@]}" >"$WORK/row-check.out"
check_status=$?
figure() { awk -v name="$1" '$1 == name { print $2 }' "$WORK/row-check.out"; }
pct() { awk -v t="$1" -v ms="$2" -v hz="$CLK_TCK" 'BEGIN { printf "%.2f", 100 * (t / hz) / (ms / 1000) }'; }

echo
echo "=== reliability run: $MINUTES min at 5 s, seed $SEED"
echo "fault spells:           $(for k in "${!FAULTS_USED[@]}"; do printf '%s=%s ' "$k" "${FAULTS_USED[$k]}"; done)"
echo "polls sent (GET_ALL):   $POLL_REQ"
echo "polls answered soundly: $POLL_ANS ($(figure answered) in the answer log)"
echo "data rows written:      $rows (read back by load_day_samples: $read_back)"
echo "answered polls with their own row (time and readings): $(figure matched)"
echo "missing: $(figure missing), duplicated: $(figure duplicated), torn: $(figure torn)," \
  "rows answering no poll: $(figure unexpected)"
echo "match:                  $([[ $check_status == 0 && $rows == "$POLL_ANS" && $read_back == "$rows" ]] && echo yes || echo NO)"
echo "HELLO requests/answers: $HELLO_REQ/$HELLO_ANS"
echo "disconnects seen:       $DISCONNECTS"
echo "reconnects seen:        $((CONNECTIONS - 1)) (connections: $CONNECTIONS)"
echo "resident memory:        ${FIRST_MINUTE_RSS} kB after 1 min, ${END_RSS} kB at the end of the faults, ${LAST_RSS} kB a quiet minute later"
echo "CPU use:                $(pct $((FIRST_MINUTE_TICKS)) $((FIRST_MINUTE_MS - START_MS)))% in the first minute," \
  "$(pct $((END_TICKS - FIRST_MINUTE_TICKS)) $((END_RUN_MS - FIRST_MINUTE_MS)))% from then to the end of the faults," \
  "$(pct $((LAST_TICKS - END_TICKS)) $((LAST_MS - END_RUN_MS)))% in the quiet last minute;" \
  "$(awk -v t="$LAST_TICKS" -v hz="$CLK_TCK" 'BEGIN { printf "%.1f", t / hz }') s CPU in all"
((check_status == 0)) || fail "answered polls and rows differ:"$'\n'"$(cat "$WORK/row-check.out")"
[[ $rows == "$POLL_ANS" && $read_back == "$rows" ]] || fail "rows and answered polls differ"
[[ -n ${KEEP_WORK:-} ]] && echo "work folder: $WORK"
exit 0
