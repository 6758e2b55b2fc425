#!/usr/bin/env bash
# The installer under Wine, in a prefix of its own: a silent install (/S)
# puts exactly the zip's files into %LOCALAPPDATA%\Programs\KALDO8 PC Logger
# with an uninstaller, a Start-menu shortcut and an Uninstall entry (the
# version the program shows); the shortcut starts the program; an upgrade
# over the running copy (/S /AUTOSTART) closes it, starts the new one and
# writes the start at login, keeping settings and data; the
# silent uninstall removes the program, its shortcut, its Uninstall entry
# and the start at login, and keeps settings and data.
#   installer_wine.sh SETUP ZIP SHOTS
# Run by scripts/windows-gui-check.sh only: it needs the private /dev, the
# prefix and an X display.
set -u
SETUP=$1
ZIP=$2
SHOTS=$3
source "$(dirname "${BASH_SOURCE[0]}")/wine_harness.bash"

WORK="$WINEPREFIX/kaldo-installer-test"
mkdir -p "$WORK" "$SHOTS"
LOGGER_PID=""
trap 'stop_processes' EXIT

# reg_value KEY NAME: the value's data, empty when there is none.
reg_value() {
  "$wine" reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
    sed -nE "s/^ +$2 +REG_[A-Z_]+ +(.*)$/\1/p"
}

PRODUCT="KALDO8 PC Logger"
UNINSTALL_KEY="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$PRODUCT"
RUN_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
LOCAL_WIN="$(win_env LOCALAPPDATA)"
PROFILE_WIN="$(win_env USERPROFILE)"
APPDATA_WIN="$(win_env APPDATA)"
INSTALL_WIN="$LOCAL_WIN\\Programs\\$PRODUCT"
INSTALL="$(unix_path "$INSTALL_WIN")"
SETTINGS="$(unix_path "$LOCAL_WIN\\ORVIK\\KALDO4_Logger")/settings.json"
DATA="$(unix_path "$PROFILE_WIN\\Documents\\ORVIK\\KALDO4_LOGGER")"
SHORTCUT_WIN="$APPDATA_WIN\\Microsoft\\Windows\\Start Menu\\Programs\\$PRODUCT.lnk"
SHORTCUT="$(unix_path "$SHORTCUT_WIN")"
case "$INSTALL$SETTINGS$DATA$SHORTCUT" in
  "$WINEPREFIX"/*"$WINEPREFIX"/*"$WINEPREFIX"/*"$WINEPREFIX"/*) ;;
  *) fail "the install, settings, data or Start menu folders lead out of the prefix" ;;
esac
VERSION="$(sed -n 's/.*APP_VERSION = "\([^"]*\)";.*/\1/p' "$root/src/app/app_info.h")"

# The package's files, to compare the install with.
PACKAGE="$WORK/package"
mkdir -p "$PACKAGE"
unzip -q "$ZIP" -d "$PACKAGE" || fail "cannot unpack $ZIP"
PACKAGE=("$PACKAGE"/*)
PACKAGE="${PACKAGE[0]}"

# What the user has before: settings and a day file, kept byte for byte.
mkdir -p "${SETTINGS%/*}" "$DATA"
cat >"$SETTINGS" <<'JSON'
{
  "interval_seconds": 60,
  "language": "EN"
}
JSON
printf '\xEF\xBB\xBFsample;kept\n' >"$DATA/KALDO8_2026-01-02.csv"
# The day file byte for byte; the settings by what the user chose (the
# program adds its window's place as it closes).
kept_sums() {
  md5sum "$DATA/KALDO8_2026-01-02.csv"
  tr -d '\r' <"$SETTINGS" | grep -E '"(interval_seconds|language)"' | tr -d ' ,'
}
KEPT="$(kept_sums)"
[[ $KEPT == *'"interval_seconds":60'*'"language":"EN"'* ]] || fail "the settings read back as: $KEPT"

# The running program, as the X display shows it.
program_window() { xwininfo -root -tree 2>/dev/null | grep -qF "\"ORVIK KALDO8 PC Logger"; }
program_pids() { pgrep -f 'kaldo8_logger\.exe' | LC_ALL=C sort | tr '\n' ' '; }
running() { [[ -n "$(program_pids)" ]]; }
stopped() { ! running; }

run_setup() {
  local t=$SECONDS
  "$wine" "$SETUP" "$@" >>"$WORK/setup.out" 2>&1 || fail "the installer $* ended with status $?"
  SETUP_S=$((SECONDS - t))
}

# --- a silent install into a fresh prefix -----------------------------------
[[ ! -e $INSTALL ]] || fail "$INSTALL exists before the install"
run_setup /S
[[ -f "$INSTALL/uninstall.exe" ]] ||
  fail "no uninstall.exe in $INSTALL: $(ls "${INSTALL%/*}" 2>&1); installer: $(cat "$WORK/setup.out")"
diff -r -x uninstall.exe "$PACKAGE" "$INSTALL" >"$WORK/diff.out" ||
  fail "the install differs from the zip:"$'\n'"$(cat "$WORK/diff.out")"
note "installed in ${SETUP_S} s into $INSTALL_WIN: $(find "$INSTALL" -type f | wc -l) files, the zip's and uninstall.exe"
[[ "$(reg_value "$UNINSTALL_KEY" DisplayVersion)" == "$VERSION" ]] ||
  fail "Uninstall entry: DisplayVersion '$(reg_value "$UNINSTALL_KEY" DisplayVersion)', expected $VERSION"
[[ "$(reg_value "$UNINSTALL_KEY" UninstallString)" == "\"$INSTALL_WIN\\uninstall.exe\"" ]] ||
  fail "Uninstall entry: UninstallString '$(reg_value "$UNINSTALL_KEY" UninstallString)'"
[[ "$(reg_value "$UNINSTALL_KEY" DisplayName)" == "$PRODUCT" ]] || fail "Uninstall entry: no DisplayName"
[[ -z "$(reg_value "$RUN_KEY" "$PRODUCT")" ]] || fail "a plain install registered the start at login"
[[ -f $SHORTCUT ]] || fail "no Start-menu shortcut $SHORTCUT_WIN"
note "Uninstall entry $UNINSTALL_KEY (version $VERSION), shortcut $SHORTCUT_WIN"

# --- the shortcut starts the program ------------------------------------------
# start.exe opens a .lnk as Explorer does: through the shell, which follows it.
"$wine" start "$SHORTCUT_WIN" >>"$WORK/start.out" 2>&1 ||
  fail "the shortcut does not start: $(cat "$WORK/start.out")"
wait_until 60 program_window || fail "no program window within 60 s of the shortcut"
FIRST="$(program_pids)"
note "the shortcut started the program (process $FIRST)"

# --- an upgrade over the running copy -------------------------------------------
run_setup /S /AUTOSTART
wait_until 60 program_window || fail "no program window after the upgrade"
SECOND="$(program_pids)"
[[ -n $SECOND && $SECOND != "$FIRST" ]] ||
  fail "the running copy was not replaced (before: $FIRST, after: $SECOND)"
note "upgrade in ${SETUP_S} s: process $FIRST closed, $SECOND started"
[[ "$KEPT" == "$(kept_sums)" ]] || fail "the upgrade changed settings or data"
[[ "$(reg_value "$RUN_KEY" "$PRODUCT")" == "\"$INSTALL_WIN\\kaldo8_logger.exe\" --autostart" ]] ||
  fail "/AUTOSTART: Run value '$(reg_value "$RUN_KEY" "$PRODUCT")'"
diff -r -x uninstall.exe "$PACKAGE" "$INSTALL" >/dev/null || fail "after the upgrade the install differs from the zip"
note "settings and data kept; start at login registered"

# --- uninstall, with the program running ------------------------------------------
# The uninstaller runs from a copy of itself and returns at once.
"$wine" "$INSTALL_WIN\\uninstall.exe" /S >>"$WORK/setup.out" 2>&1 || fail "uninstall.exe /S failed"
gone() { [[ ! -e $INSTALL ]] && stopped; }
wait_until 60 gone || fail "after the uninstall: $(find "$INSTALL" 2>/dev/null | head) running: $(program_pids)"
[[ ! -e $SHORTCUT ]] || fail "the uninstall left the shortcut"
"$wine" reg query "$UNINSTALL_KEY" >/dev/null 2>&1 && fail "the uninstall left $UNINSTALL_KEY"
[[ -z "$(reg_value "$RUN_KEY" "$PRODUCT")" ]] || fail "the uninstall left the start at login"
[[ "$KEPT" == "$(kept_sums)" ]] || fail "the uninstall changed settings or data"
note "uninstalled: program, shortcut, Uninstall entry and start at login gone; settings and data kept"
echo "PASS"
