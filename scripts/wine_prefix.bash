# Shared by scripts/windows-check.sh, scripts/windows-gui-check.sh and
# scripts/windows-package.sh: messages, package installs, and the throw-away
# Wine prefix that every Windows program runs in, inside the private mount
# namespace of scripts/private_dev.bash. Source it after setting `root` (the
# source tree), `tool` (the name for messages), `self` (the script, by
# absolute path) and `out` (its build folder).
#
# Serial devices: Wine's mount manager maps every /dev/ttyS<n>, ttyUSB<n> and
# ttyACM<n> that exists to a COM port each time a prefix starts, and programs
# that open such a port open the device. /dev/ttyS0 may be the kernel console,
# which must never be opened. So everything that runs Wine runs in the
# private /dev of scripts/private_dev.bash: no serial device, console or
# virtual terminal exists there, and Wine finds no port of its own. The
# only COM ports are the ones mapped in the registry (HKLM\Software\Wine\Ports)
# to links in the prefix. scripts/wine-run.sh refuses to start Wine anywhere
# else.

export KALDO_CHECK_START="${KALDO_CHECK_START:-$EPOCHSECONDS}"
say() { printf '== [%3d s] %s\n' "$((EPOCHSECONDS - KALDO_CHECK_START))" "$*"; }
die() {
  printf '%s: %s\n' "$tool" "$1" >&2
  shift
  local line
  for line in "$@"; do printf '  %s\n' "$line" >&2; done
  exit 1
}

# install_missing STEP PACKAGE...
source "$root/scripts/install_missing.bash"

# The private mount namespace and its /dev: in_private_namespace, private_dev.
source "$root/scripts/private_dev.bash"

# enter_private_namespace ARG...: runs this script again with ARGs in a new
# mount namespace (a user namespace too when not root).
enter_private_namespace() { in_private_namespace "$self" "$@"; }

# enter_private_dev: the private /dev, in the namespace entered above.
enter_private_dev() {
  private_dev || die "no private /dev"
  say "private /dev: $(cd /dev && echo *)"
}

# Every COM link in the prefix, as "comN -> target" lines.
com_links() {
  local link
  for link in "$WINEPREFIX"/dosdevices/com*; do
    [[ -L "$link" ]] && echo "${link##*/} -> $(readlink "$link")"
  done
  return 0
}

# The environment of a new, empty prefix (created by start_prefix). On exit
# Wine's processes end first, then wine_cleanup_hook runs when defined, then
# the prefix goes.
prefix_environment() {
  export WINEPREFIX
  WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/kaldo-wine.XXXXXX")"
  : >"$WINEPREFIX/.kaldo-private-prefix"
  mkdir "$WINEPREFIX/home"
  export HOME="$WINEPREFIX/home" WINEARCH=win64 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer
  unset DISPLAY WAYLAND_DISPLAY
  # Under set -e a failing command here would turn a passed run into a
  # failed one: the server is often gone already.
  trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true
        if declare -F wine_cleanup_hook >/dev/null; then wine_cleanup_hook || true; fi
        rm -rf "$WINEPREFIX" || true' EXIT
}

# start_prefix PORT...: creates the prefix, maps each COM port to the link
# $WINEPREFIX/kaldo-<port> and keeps one wineserver running from then on.
# prefix_setup_hook, when defined, runs before that server starts, so that
# every Wine process (explorer.exe too) sees what it sets.
start_prefix() {
  local t=$SECONDS port
  "$root/scripts/wine-run.sh" wineboot --init >/dev/null 2>&1
  wineserver -w
  say "prefix created in $((SECONDS - t)) s: $WINEPREFIX"
  [[ -z "$(com_links)" ]] || die "the new prefix maps COM ports: $(com_links)"
  if declare -F prefix_setup_hook >/dev/null; then prefix_setup_hook; fi

  local expected=""
  for port in "$@"; do
    "$root/scripts/wine-run.sh" reg add 'HKLM\Software\Wine\Ports' /v "$port" /t REG_SZ \
      /d "$WINEPREFIX/kaldo-${port,,}" /f >/dev/null
    expected+="${port,,} -> $WINEPREFIX/kaldo-${port,,}"$'\n'
  done
  wineserver -w
  # From here on one server: the mount manager maps the ports as it starts.
  mkdir -p "$out"
  wineserver -p 2>"$out/wineserver.log"  # it lists its objects on stderr when killed
  "$root/scripts/wine-run.sh" reg query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' | tr -d '\r' |
    grep -v '^$' || true
  [[ "$(com_links)" == "${expected%$'\n'}" ]] || die "unexpected COM links: $(com_links)"
  say "COM links: $(com_links | tr '\n' ' ')"
}

# traced_or_plain ARG...: runs this script again with ARGs, under strace when
# KALDO_WINE_STRACE names a file, and then lists each /dev path that the
# Wine side looked at or opened.
traced_or_plain() {
  if [[ -z "${KALDO_WINE_STRACE:-}" ]]; then
    "$self" "$@"
    return
  fi
  strace -f -qq -o "$KALDO_WINE_STRACE" \
    -e trace=open,openat,openat2,creat,access,faccessat,faccessat2,stat,lstat,newfstatat,statx \
    "$self" "$@"
  say "paths under /dev that were looked at or opened (count, path, call, result):"
  sed -nE 's/^[0-9]+ +([a-z0-9_]+)\((AT_FDCWD, )?"(\/dev\/[^"]*)".* = (-?[0-9]+)( [A-Z]+)?.*/\3  \1 \4\5/p' \
    "$KALDO_WINE_STRACE" | sed -E 's/ [0-9]+$/ ok/' | sort | uniq -c
}
