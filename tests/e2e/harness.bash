# Shared by tests/e2e/logger_e2e.sh, tests/windows/logger_wine.sh and
# scripts/reliability-run.sh: the real kaldo8_logger and kaldo8_sim as
# processes in a mount namespace of their own
# whose /dev holds only pseudo-terminals (scripts/private_dev.bash), the
# simulator behind a /dev/ttyUSB<n> link in that /dev, and what can be seen of
# them from outside: the files in the data folder, the simulator's own counts
# and its log of answered polls.
# Source it, call harness_private_dev with the script's arguments, set LOGGER,
# SIM and READER (the programs) and call harness_init.

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/private_dev.bash"

WORK=""
LINK=""
PTY=""
LOGGER_PID=""
SIM_REPLY=""

# harness_private_dev ARGS...: runs the calling script again, with ARGS, in a
# mount namespace of its own and gives it the private /dev there, so that
# nothing sees the machine's serial ports (nor /dev/ttyS0, the console) and
# two runs side by side never find each other's simulator. Exits 77
# (skipped) where the system offers no such namespace.
harness_private_dev() {
  if ! in_private_dev_namespace; then
    if [[ -n ${KALDO_HARNESS_ENTERED:-} ]]; then
      echo "FAIL: the new mount namespace can't be told from the machine's"
      exit 1
    fi
    local why
    if ! why=$(in_private_namespace true 2>&1); then
      echo "SKIPPED: no private mount namespace here: $why"
      exit 77
    fi
    private_namespace
    KALDO_HARNESS_ENTERED=1 exec "${PRIVATE_NAMESPACE[@]}" bash "$0" "$@"
  fi
  unset KALDO_HARNESS_ENTERED
  private_dev || exit 1
}

# harness_init SECONDS: the whole run ends (cleanly) after at most that long.
harness_init() {
  local limit=$1
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/kaldo_e2e.XXXXXX")
  DATA="$WORK/data"
  ANSWERS="$WORK/answers.log"
  export LOCALAPPDATA="$WORK/local" USERPROFILE="$WORK/profile" QT_QPA_PLATFORM=offscreen
  export XDG_RUNTIME_DIR="$WORK/runtime"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  trap harness_cleanup EXIT
  trap 'echo "FAIL: interrupted or out of time"; exit 130' INT TERM
  # Ends the run before anyone outside has to kill it, which would leave the
  # link behind.
  local parent=$$
  (
    # Also ends by itself within a second of the run.
    for ((left = limit; left > 0; left--)); do
      sleep 1
      kill -0 "$parent" 2>/dev/null || exit 0
    done
    kill -TERM "$parent" 2>/dev/null
  ) &
  WATCHDOG_PID=$!
}

# Ends the logger and the simulators if they still run.
stop_processes() {
  local pid
  for pid in "$LOGGER_PID" "${EXTRA_PIDS[@]}"; do
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  for pid in "${SIM_PID:-}" "${SIMS_PID[@]}"; do
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
}
# Further processes (more loggers) that the cleanup ends with a SIGKILL.
EXTRA_PIDS=()

harness_cleanup() {
  local status=$?
  [[ -n ${WATCHDOG_PID:-} ]] && kill "$WATCHDOG_PID" 2>/dev/null
  stop_processes
  # The simulator removes its link on SIGTERM; a killed one cannot (the
  # private /dev goes with the namespace anyway).
  local link
  for link in "$LINK" "${SIMS_LINK[@]}"; do
    if [[ -n $link && -L $link && $(readlink "$link") == /dev/pts/* ]]; then
      rm -f "$link"
    fi
  done
  # Kept after a failure, for a look at the rows; with KEEP_WORK always.
  if ((status == 0)) && [[ -z ${KEEP_WORK:-} ]]; then
    rm -rf "$WORK"
  else
    echo "work folder kept: $WORK"
  fi
}

note() { printf '[%s] %s\n' "$(date +%T)" "$*"; }

fail() {
  echo "FAIL: $*"
  if [[ -n $WORK ]]; then
    echo "--- data folder"
    ls -la "$DATA" 2>/dev/null
    for f in "$DATA"/*.csv; do
      [[ -f $f ]] || continue
      echo "--- $f (last rows)"
      tail -n 5 "$f"
    done
    echo "--- logger output"
    tail -n 20 "$WORK/logger.out" 2>/dev/null
    echo "--- simulator"
    sim_cmd counts && echo "$SIM_REPLY"
  fi
  exit 1
}

# A /dev/ttyUSB<n> that nothing uses, from 90 upwards (in the private /dev).
pick_link() {
  local n
  for ((n = 90; n < 200; n++)); do
    if [[ ! -e /dev/ttyUSB$n && ! -L /dev/ttyUSB$n ]]; then
      LINK=/dev/ttyUSB$n
      return 0
    fi
  done
  fail "no free /dev/ttyUSB<n>"
}

# Runs the simulator behind $LINK with extra arguments, logging each poll it
# answers to $ANSWERS; PTY is its terminal.
start_sim() {
  coproc SIM_IO { exec "$SIM" --link "$LINK" --answer-log "$ANSWERS" "$@" 2>"$WORK/sim.err"; }
  SIM_PID=$SIM_IO_PID
  SIM_IN=${SIM_IO[1]}
  SIM_OUT=${SIM_IO[0]}
  read -r -t 10 -u "$SIM_OUT" PTY || fail "the simulator did not start: $(cat "$WORK/sim.err")"
  [[ $(readlink "$LINK") == "$PTY" ]] || fail "$LINK does not lead to $PTY"
  CURRENT_SIM=""
}

# Further simulators, each known by a name: start_named_sim NAME [ARGS...]
# runs one behind a link of its own (pick_link), logging its answered polls
# to $WORK/answers-NAME.log; use_sim NAME makes it the one that LINK, PTY,
# ANSWERS, SIM_PID, sim_cmd and sim_counts are about.
declare -A SIMS_PID=() SIMS_IN=() SIMS_OUT=() SIMS_LINK=() SIMS_PTY=() SIMS_ANSWERS=()
CURRENT_SIM=""
start_named_sim() {
  local name=$1
  shift
  keep_current_sim
  pick_link
  ANSWERS="$WORK/answers-$name.log"
  mkfifo "$WORK/sim-$name.in" "$WORK/sim-$name.out" || fail "mkfifo"
  # Read-write opens never wait for the other end.
  exec {SIM_IN}<>"$WORK/sim-$name.in" {SIM_OUT}<>"$WORK/sim-$name.out"
  "$SIM" --link "$LINK" --answer-log "$ANSWERS" "$@" <"$WORK/sim-$name.in" \
    >"$WORK/sim-$name.out" 2>"$WORK/sim-$name.err" &
  SIM_PID=$!
  read -r -t 10 -u "$SIM_OUT" PTY || fail "the simulator $name did not start: $(cat "$WORK/sim-$name.err")"
  [[ $(readlink "$LINK") == "$PTY" ]] || fail "$LINK does not lead to $PTY"
  CURRENT_SIM=$name
  keep_current_sim
}
keep_current_sim() {
  [[ -n $CURRENT_SIM ]] || return 0
  SIMS_PID[$CURRENT_SIM]=$SIM_PID
  SIMS_IN[$CURRENT_SIM]=$SIM_IN
  SIMS_OUT[$CURRENT_SIM]=$SIM_OUT
  SIMS_LINK[$CURRENT_SIM]=$LINK
  SIMS_PTY[$CURRENT_SIM]=$PTY
  SIMS_ANSWERS[$CURRENT_SIM]=$ANSWERS
}
use_sim() {
  keep_current_sim
  CURRENT_SIM=$1
  SIM_PID=${SIMS_PID[$1]}
  SIM_IN=${SIMS_IN[$1]}
  SIM_OUT=${SIMS_OUT[$1]}
  LINK=${SIMS_LINK[$1]}
  PTY=${SIMS_PTY[$1]}
  ANSWERS=${SIMS_ANSWERS[$1]}
}

# One command; SIM_REPLY holds what it printed before "ok". False on an error.
sim_cmd() {
  local line
  SIM_REPLY=""
  [[ -n ${SIM_PID:-} ]] || return 1
  echo "$1" >&"$SIM_IN" || return 1
  while read -r -t 10 -u "$SIM_OUT" line; do
    case $line in
      ok) return 0 ;;
      error:*)
        SIM_REPLY=$line
        return 1
        ;;
      *) SIM_REPLY+=${SIM_REPLY:+$'\n'}$line ;;
    esac
  done
  return 1
}

# Sets HELLO_REQ, HELLO_ANS, POLL_REQ, POLL_ANS from the simulator's counts.
sim_counts() {
  sim_cmd counts || fail "counts: $SIM_REPLY"
  [[ $SIM_REPLY =~ hello_requests=([0-9]+)\ hello_answers=([0-9]+)\ get_all_requests=([0-9]+)\ get_all_answers=([0-9]+) ]] ||
    fail "unexpected counts line: $SIM_REPLY"
  HELLO_REQ=${BASH_REMATCH[1]}
  HELLO_ANS=${BASH_REMATCH[2]}
  POLL_REQ=${BASH_REMATCH[3]}
  POLL_ANS=${BASH_REMATCH[4]}
}

# settings.json: the data folder, the interval and S2's high threshold.
write_settings() {
  local interval=$1 s2_high_on=$2 s2_high=$3 folder="$LOCALAPPDATA/ORVIK/KALDO4_Logger"
  mkdir -p "$folder"
  local alarm='{"low_enabled": false, "low": 0.0, "high_enabled": false, "high": 100.0}'
  local s2="{\"low_enabled\": false, \"low\": 0.0, \"high_enabled\": $s2_high_on, \"high\": $s2_high}"
  cat >"$folder/settings.json" <<JSON
{
  "data_dir": "$DATA",
  "interval_seconds": $interval,
  "language": "EN",
  "alarms": [$alarm, $s2, $alarm, $alarm, $alarm, $alarm, $alarm, $alarm]
}
JSON
}

start_logger() {
  "$LOGGER" >>"$WORK/logger.out" 2>&1 &
  LOGGER_PID=$!
}

logger_alive() { kill -0 "$LOGGER_PID" 2>/dev/null; }

# wait_until SECONDS COMMAND...: polls the command every 0.2 s.
wait_until() {
  local limit=$1
  shift
  local end=$(($(date +%s%N) / 1000000 + limit * 1000))
  until "$@"; do
    (($(date +%s%N) / 1000000 >= end)) && return 1
    sleep 0.2
  done
}

data_file() { echo "$DATA/KALDO8_$(date +%F).csv"; }
alarm_file() { echo "$DATA/KALDO8_ALARMY_$(date +%F).csv"; }

# The day files' headers, and the simulator's readings as a data row holds them.
HEADER=$'\xEF\xBB\xBF'"Data;Czas;Model;Port"
for n in 1 2 3 4 5 6 7 8; do HEADER+=";S${n}_C;S${n}_Present;S${n}_Valid;S${n}_Status"; done
ALARM_HEADER=$'\xEF\xBB\xBF'"Data;Czas;Sonda;Typ;Temperatura_C;Prog_C;Opis"
PROBES="21,50;1;1;OK;22,25;1;1;OK;19,80;1;1;OK;23,10;1;1;OK;-18,40;1;1;OK;4,05;1;1;OK;25,00;1;1;OK;20,75;1;1;OK"
STAMP='[0-9]{4}-[0-9]{2}-[0-9]{2};[0-9]{2}:[0-9]{2}:[0-9]{2}'

rows() { rows_of "$(data_file)"; }
has_rows() { (($(rows) >= $1)); }
alarm_rows() { rows_of "$(alarm_file)"; }
# Alarm-file rows of a probe (S1 to S8), and rows of one kind (Typ).
probe_alarm_rows() { grep -aEc "^$STAMP;S[1-8];" "$(alarm_file)" 2>/dev/null || true; }
kind_rows() { grep -aEc "^$STAMP;[^;]*;$1;" "$(alarm_file)" 2>/dev/null || true; }
# The Typ column of the alarm file's rows, one line each.
alarm_kinds() { tail -n +2 "$(alarm_file)" | cut -d ';' -f 4; }
ROWS_GONE=0  # rows removed with the data folder
rows_match_answers() {
  sim_counts
  (($(rows) + ROWS_GONE == POLL_ANS))
}
ends_with_newline() { [[ ! -s $1 || $(tail -c 1 "$1" | od -An -c | tr -d ' ') == '\n' ]]; }

# The day's files begin with their headers, the data file holds one row per
# answered poll and each row the simulator's readings from PORT. Sets `file`
# to the data file.
expect_rows_as_answered() {
  local port=$1 row
  file=$(data_file)
  [[ $(head -n 1 "$file") == "$HEADER" ]] || fail "data file header: $(head -n 1 "$file" | od -c | head -3)"
  [[ $(head -n 1 "$(alarm_file)") == "$ALARM_HEADER" ]] || fail "alarm file header"
  wait_until 10 rows_match_answers || fail "rows $(rows) vs answered polls $POLL_ANS"
  while IFS= read -r row; do
    [[ $row =~ ^$STAMP\;KALDO8\;$port\;$PROBES$ ]] || fail "unexpected row: $row"
  done < <(tail -n +2 "$file")
}

# Raises S2 to 26,50, over its threshold of 25,00, and waits for the alarm
# row, which must be that of the first data row with S2 in alarm. Sets
# `alarm_row` and `data_row`.
expect_s2_alarm_row() {
  sim_cmd "temp 2 26.5" || fail "temp: $SIM_REPLY"
  wait_until 20 eval '(($(kind_rows ALARM_GORNY) >= 1))' || fail "no alarm row within 20 s"
  alarm_row=$(grep -a ';S2;ALARM_GORNY;' "$(alarm_file)" | tail -n 1)
  data_row=$(grep -a ';26,50;1;1;ALARM GÓRNY;' "$file" | head -n 1)
  [[ -n $data_row ]] || fail "no data row with S2 in alarm"
  [[ $alarm_row == "${data_row%%;KALDO8;*};S2;ALARM_GORNY;26,50;25,00;Przekroczenie alarmu górnego" ]] ||
    fail "alarm row: $alarm_row (data row: $data_row)"
}

# Data rows of a file (the header not counted); 0 for a missing file.
rows_of() {
  if [[ -f $1 ]]; then
    echo $(($(wc -l <"$1") - 1))
  else
    echo 0
  fi
}
