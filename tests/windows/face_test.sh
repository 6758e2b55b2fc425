#!/usr/bin/env bash
# What Explorer reads from the packed executables, read back with icoutils'
# wrestool: the icon at 16 to 256 px, the version information (file and
# product version the one the window shows) and the manifest (PerMonitorV2,
# common controls 6, Windows 10/11 among the supported systems, no
# elevation); the installer carries the icon and the version too.
#   face_test.sh ZIP SETUP
# Run by scripts/windows-gui-check.sh after packing.
set -u
ZIP=$1
SETUP=$2
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/kaldo-face.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}
version="$(sed -n 's/.*APP_VERSION = "\([^"]*\)";.*/\1/p' "$root/src/app/app_info.h")"
unzip -q "$ZIP" -d "$work" || fail "cannot unpack $ZIP"

# strings_of FILE: the version block's texts, one "Name=Value" a line.
strings_of() {
  wrestool -x --raw -t 16 "$1" | strings -el |
    awk 'prev != "" { print prev "=" $0; prev = ""; next }
         /^(CompanyName|FileDescription|FileVersion|ProductName|ProductVersion|OriginalFilename)$/ { prev = $0 }'
}
# icon_sizes FILE: the widths of its first icon group.
icon_sizes() {
  wrestool -x -t 14 "$1" -o "$work/icon.ico" 2>/dev/null || wrestool -x -t 14 "$1" >"$work/icon.ico"
  icotool -l "$work/icon.ico" | sed -nE 's/.*--width=([0-9]+).*/\1/p' | sort -n | tr '\n' ' '
}

for exe in "$work"/*/kaldo8_logger.exe "$work"/*/kaldo8_probe.exe; do
  name="${exe##*/}"
  info="$(strings_of "$exe")"
  for want in "FileVersion=$version" "ProductVersion=$version" "OriginalFilename=$name" \
              "ProductName=ORVIK KALDO8 PC Logger" "CompanyName=ORVIK"; do
    grep -qxF "$want" <<<"$info" || fail "$name: no $want in its version information:"$'\n'"$info"
  done
  [[ "$(icon_sizes "$exe")" == "16 24 32 48 64 128 256 " ]] || fail "$name: icon sizes $(icon_sizes "$exe")"
  manifest="$(wrestool -x --raw -t 24 -n 1 "$exe")"
  for want in '<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2</dpiAwareness>' \
              'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
              '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
              '<requestedExecutionLevel level="asInvoker" uiAccess="false"/>'; do
    grep -qF "$want" <<<"$manifest" || fail "$name: the manifest lacks $want"
  done
  # The manifest must parse: Windows refuses to start a program whose
  # manifest is not well-formed XML.
  python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parseString(sys.stdin.buffer.read())' \
    <<<"$manifest" || fail "$name: the manifest is not well-formed XML"
  # The PE header's time is the commit's, not the time of packing.
  stamp="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Time\/Date\t*//p')"
  echo "$name: version $version, icon 16-256 px, manifest PerMonitorV2, PE time $stamp"
done

info="$(strings_of "$SETUP")"
grep -qxF "ProductVersion=$version" <<<"$info" || fail "${SETUP##*/}: no ProductVersion=$version"
[[ -n "$(icon_sizes "$SETUP")" ]] || fail "${SETUP##*/}: no icon"
echo "PASS"
