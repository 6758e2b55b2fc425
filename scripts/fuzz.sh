#!/usr/bin/env bash
# Runs a libFuzzer target on a scratch copy of a corpus, so that the inputs
# it adds and the crash files it writes stay out of the work tree:
#   scripts/fuzz.sh <fuzzer> <corpus folder> [libFuzzer options...]
# The scratch folder is named at the end; copy what is worth keeping from
# it into fuzz/corpus/ by hand. The fuzzer's exit code is the script's.
set -euo pipefail

if [[ $# -lt 2 ]]; then
  echo "usage: scripts/fuzz.sh <fuzzer> <corpus folder> [libFuzzer options...]" >&2
  exit 2
fi
fuzzer="$(realpath "$1")"
corpus="$2"
shift 2
[[ -x "$fuzzer" ]] || { echo "fuzz.sh: not a program: $fuzzer" >&2; exit 2; }
[[ -d "$corpus" ]] || { echo "fuzz.sh: not a folder: $corpus" >&2; exit 2; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kaldo-fuzz.XXXXXX")"
mkdir "$scratch/corpus"
cp -R "$corpus/." "$scratch/corpus/"
trap 'echo "fuzz.sh: corpus and findings in $scratch" >&2' EXIT

# libFuzzer adds new inputs to its first corpus folder and writes crash files
# to the working folder unless told otherwise.
cd "$scratch"
status=0
"$fuzzer" -artifact_prefix="$scratch/" "$@" "$scratch/corpus" || status=$?
exit "$status"
