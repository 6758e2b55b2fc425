#!/usr/bin/env bash
# scripts/windows-package.sh --check-contents: a package folder must hold
# exactly the files its README.txt lists under CONTENTS, no more, no less.
# One row per case: the files present, the README's list (with \ as Windows
# writes it, "-" for no README at all), and the expected outcome: "pass" or
# a text the error must contain.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
check="$root/scripts/windows-package.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/kaldo-contents.XXXXXX")"
trap 'rm -rf "$work"' EXIT

cases=(
  "exact|README.txt a.exe sub/b.dll|README.txt a.exe sub\\b.dll|pass"
  "missing file|README.txt a.exe|README.txt a.exe c.dll|missing: c.dll"
  "stray file|README.txt a.exe d.txt|README.txt a.exe|not listed: d.txt"
  "stray folder file|README.txt a.exe sub/e.dll|README.txt a.exe|not listed: sub/e.dll"
  "case differs|README.txt qt6core.dll|README.txt Qt6Core.dll|missing: Qt6Core.dll"
  "README not listed|README.txt a.exe|a.exe|not listed: README.txt"
  "empty list|README.txt a.exe||lists no files"
  "no README|a.exe|-|no README.txt"
)

# write_readme FILE LIST...: a README as the package writes it (byte-order
# mark, CR LF, text before and after the list).
write_readme() {
  local file=$1
  shift
  {
    printf '\xEF\xBB\xBFKALDO8\n\nSome text.\n\nZAWARTO\xC5\x9a\xC4\x86 / CONTENTS\n--------\n'
    local name
    for name in "$@"; do printf '  %-30s description of it\n' "$name"; done
    printf '\nNothing after the blank line counts: other.dll\n'
  } | sed 's/$/\r/' >"$file"
}

failures=0
for row in "${cases[@]}"; do
  IFS='|' read -r name files listed expected <<<"$row"
  dir="$work/${name// /_}"
  mkdir -p "$dir"
  for f in $files; do
    [[ $f == README.txt ]] && continue
    mkdir -p "$(dirname "$dir/$f")"
    echo x >"$dir/$f"
  done
  if [[ $listed != - && " $files " == *" README.txt "* ]]; then
    # shellcheck disable=SC2086
    write_readme "$dir/README.txt" $listed
  fi
  output="$("$check" --check-contents "$dir" 2>&1)"
  status=$?
  if [[ $expected == pass ]]; then
    ((status == 0)) || { echo "FAIL [$name]: rejected: $output"; failures=$((failures + 1)); }
  elif ((status == 0)); then
    echo "FAIL [$name]: accepted, expected '$expected'"
    failures=$((failures + 1))
  elif [[ $output != *"$expected"* ]]; then
    echo "FAIL [$name]: error does not say '$expected': $output"
    failures=$((failures + 1))
  fi
done
((failures == 0)) && echo "PASS"
exit $((failures > 0))
