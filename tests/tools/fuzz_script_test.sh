#!/usr/bin/env bash
# scripts/fuzz.sh leaves the corpus it is given as it was: a stand-in fuzzer
# that behaves like libFuzzer (new inputs into its first corpus folder, a
# crash file by its artifact prefix, else the working folder) must only
# touch the scratch copy. Usage: fuzz_script_test.sh <source folder>
set -euo pipefail
root="$1"
work="$(mktemp -d "${TMPDIR:-/tmp}/kaldo-fuzz-test.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir "$work/corpus" "$work/caller" "$work/tmp"
printf 'seed' >"$work/corpus/seed"
cat >"$work/fuzzer" <<'STUB'
#!/usr/bin/env bash
prefix=""
dirs=()
for arg in "$@"; do
  case "$arg" in
    -artifact_prefix=*) prefix="${arg#*=}" ;;
    -*) ;;
    *) dirs+=("$arg") ;;
  esac
done
[[ -f "${dirs[0]}/seed" ]] || exit 10  # the seeds are there to start from
printf 'found' >"${dirs[0]}/new_input"
printf 'boom' >"${prefix}crash-stub"
exit 7
STUB
chmod +x "$work/fuzzer"

status=0
(cd "$work/caller" && TMPDIR="$work/tmp" "$root/scripts/fuzz.sh" "$work/fuzzer" "$work/corpus" \
  -max_total_time=1) 2>"$work/stderr" || status=$?

[[ $status -eq 7 ]] || fail "exit code $status, expected the fuzzer's 7"
[[ "$(ls "$work/corpus")" == "seed" ]] || fail "the corpus changed: $(ls "$work/corpus")"
[[ -z "$(ls "$work/caller")" ]] || fail "files in the working folder: $(ls "$work/caller")"
scratch="$(ls -d "$work"/tmp/kaldo-fuzz.*)"
[[ -f "$scratch/corpus/new_input" && -f "$scratch/corpus/seed" ]] || fail "no scratch corpus"
[[ -f "$scratch/crash-stub" ]] || fail "the crash file is not in the scratch folder"
grep -qF "$scratch" "$work/stderr" || fail "the scratch folder is not named"
echo "1 passed, 0 failed"
