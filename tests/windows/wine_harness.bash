# What the checks under Wine share: tests/e2e/harness.bash, the Wine wrapper
# ($wine), the refusal to run outside scripts/windows-gui-check.sh, and
# Windows variables and paths seen from this side. Sourced; sets $root.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
wine="$root/scripts/wine-run.sh"
source "$root/tests/e2e/harness.bash"

[[ -n ${WINEPREFIX:-} && -n ${DISPLAY:-} ]] || {
  echo "FAIL: run through scripts/windows-gui-check.sh (no Wine prefix or display)"
  exit 1
}

# A Windows variable as the programs see it, and a Windows path on this side.
win_env() { "$wine" cmd /c "echo %$1%" | tr -d '\r'; }
unix_path() { "$wine" winepath -u "$1" | tr -d '\r'; }
