#!/usr/bin/env bash
# Screenshots of the window as it first opens on the screens of laptops and
# monitors, at their usual scales (QT_SCALE_FACTOR on a virtual X display of
# that size, in the private /dev of scripts/private_dev.bash): it must fit
# the screen whole. Run after a build:
#   scripts/scale-screenshots.sh [folder] [language...]   (build/scale-screenshots; PL EN DE HU)
# Needs xvfb, x11-utils and imagemagick: tools for the pictures only.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
source scripts/private_dev.bash

# screen, then scale
CASES=("1366x768 1" "1366x768 1.25" "1920x1080 1.25" "1920x1080 1.5" "2560x1440 1.5" "2560x1440 2")

shoot() {  # shoot OUT LANGUAGE SCREEN SCALE
  local out=$1 lang=$2 screen=$3 scale=$4
  local home
  home="$(mktemp -d)"
  mkdir -p "$home/local/ORVIK/KALDO4_Logger"
  printf '{\n  "language": "%s"\n}\n' "$lang" >"$home/local/ORVIK/KALDO4_Logger/settings.json"
  local ready="$home/display"
  Xvfb -displayfd 9 -screen 0 "${screen}x24" -nolisten tcp 9>"$ready" >/dev/null 2>&1 &
  local xvfb=$!
  for _ in $(seq 100); do [[ -s $ready ]] && break; sleep 0.1; done
  local display=":$(head -n 1 "$ready")"
  DISPLAY="$display" HOME="$home" LOCALAPPDATA="$home/local" XDG_CONFIG_HOME="$home/config" \
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" build/kaldo8_logger >"$home/run.log" 2>&1 &
  local pid=$!
  sleep 5
  local file="$out/window_${lang}_${screen}_at_${scale}.png"
  DISPLAY="$display" import -window root "$file"
  local geometry
  geometry="$(DISPLAY="$display" xwininfo -root -tree | grep -F '"ORVIK KALDO8 PC Logger' |
    sed -nE 's/.* ([0-9]+)x([0-9]+)(\+-?[0-9]+\+-?[0-9]+) +\+.*/\1 \2 \1x\2\3/p' |
    sort -n -k1,1 -k2,2 | tail -n 1 | cut -d' ' -f3)"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$home"
  echo "$file: window $geometry on $screen"
}

inner() {
  private_dev || { echo "no private /dev" >&2; exit 1; }
  local out=$1 lang case
  shift
  for lang in "$@"; do
    for case in "${CASES[@]}"; do
      # shellcheck disable=SC2086
      shoot "$out" "$lang" $case
    done
  done
}

if [[ "${1:-}" == --inner ]]; then
  shift
  inner "$@"
  exit
fi
out="$(realpath -m "${1:-build/scale-screenshots}")"
shift || true
(($#)) || set -- PL EN DE HU
mkdir -p "$out"
in_private_namespace "$root/scripts/scale-screenshots.sh" --inner "$out" "$@"
