#!/usr/bin/env bash
# Two packings of one commit give the same bytes: the zip and the installer
# of scripts/windows-package.sh, packed once, put aside and packed again
# (strip writes SOURCE_DATE_EPOCH into every PE header; the zip's entries
# are sorted and carry the commit's time; NSIS keeps the files' times).
# Run by scripts/windows-gui-check.sh after its own packing; needs the Qt of
# scripts/windows-qt.sh.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
package="$root/scripts/windows-package.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/kaldo-reproducible.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

zip="$("$package" --zip)"
setup="$("$package" --installer)"
[[ -f $zip && -f $setup ]] || fail "pack first: $zip or $setup is missing"
cp "$zip" "$work/first.zip"
cp "$setup" "$work/first-setup.exe"
# The second packing a second later: any time of day that got in would show.
sleep 1
"$package" >"$work/second.log" 2>&1 || fail "the second packing failed: $(tail -n 5 "$work/second.log")"
for pair in "first.zip|$zip" "first-setup.exe|$setup"; do
  first="$work/${pair%%|*}"
  second="${pair#*|}"
  if ! cmp -s "$first" "$second"; then
    fail "${second##*/} differs between two packings: $(cmp "$first" "$second" | head -n 1)," \
      "$(cmp -l "$first" "$second" | wc -l) bytes"
  fi
done
echo "PASS: ${zip##*/} ($(stat -c %s "$zip") bytes) and ${setup##*/} ($(stat -c %s "$setup") bytes) identical in two packings"
