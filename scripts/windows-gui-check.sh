#!/usr/bin/env bash
# Shows the Windows package working under Wine: packs it with
# scripts/windows-package.sh (which builds Qt for Windows first when its cache
# is missing), then runs tests/windows/logger_wine.sh in the private mount
# namespace of scripts/private_dev.bash (prefix: scripts/wine_prefix.bash),
# on a virtual X display, with kaldo8_sim (built for Linux) behind one COM
# port. The window's screenshots go to build-win-gui/wine-screenshots/.
# Then tests/windows/installer_wine.sh runs the installer in a fresh prefix
# of its own: install, the shortcut, an upgrade over the running copy,
# uninstall.
#
#   scripts/windows-gui-check.sh               everything
#   scripts/windows-gui-check.sh --installer   the installer's stage only
#
# Installs what it needs with apt-get (through sudo when not root).
# KALDO_WINE_STRACE=<file> lists each /dev path the Wine side touched.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
self="$root/scripts/windows-gui-check.sh"
tool=windows-gui-check
out="$root/build-win-gui"
source "$root/scripts/wine_prefix.bash"

PORT=COM3
# Roomier than the window, so that nothing of it falls off the screen.
SCREEN=1600x1000x24

outside() {
  local packages=(wine64 wine util-linux xvfb imagemagick x11-utils unzip nsis procps icoutils python3
                  cmake ninja-build g++ nlohmann-json3-dev libgtest-dev libgmock-dev qt6-base-dev)
  [[ -n "${KALDO_WINE_STRACE:-}" ]] && packages+=(strace)
  install_missing packages "${packages[@]}"

  "$root/scripts/windows-package.sh"
  local zip setup
  zip="$("$root/scripts/windows-package.sh" --zip)"
  setup="$("$root/scripts/windows-package.sh" --installer)"
  [[ -f "$zip" ]] || die "step 'package': $zip is missing after scripts/windows-package.sh"
  [[ -f "$setup" ]] || die "step 'package': $setup is missing after scripts/windows-package.sh"
  say "tests/windows/face_test.sh"
  bash "$root/tests/windows/face_test.sh" "$zip" "$setup" || die "step 'face': icon, version or manifest"
  say "tests/windows/reproducible_test.sh"
  bash "$root/tests/windows/reproducible_test.sh" || die "step 'reproducible': two packings differ"

  # The simulator, the day file reader and the row check, for Linux: from
  # ./build when ./test.sh has built them there, else from a build of their
  # own (the reader and the check belong to the end-to-end tests, which come
  # with the GUI).
  local host="$out/host"
  if [[ -x build/kaldo8_sim && -x build/tests/e2e/e2e_day_rows && -x build/tests/e2e/e2e_row_check ]]; then
    host="$root/build"
  else
    cmake -S . -B "$host" -G Ninja -DKALDO_GUI=ON -DKALDO_BENCH=OFF -DKALDO_TESTS=ON \
      -DKALDO_TOOLS=ON >/dev/null || die "step 'Linux tools': CMake could not configure $host"
  fi
  say "Linux tools (${host#"$root"/})"
  nice -n 10 cmake --build "$host" --target kaldo8_sim e2e_day_rows e2e_row_check >/dev/null ||
    die "step 'Linux tools': kaldo8_sim, e2e_day_rows or e2e_row_check did not build in $host"

  rm -rf "$out/wine-screenshots"
  export KALDO_ZIP="$zip" KALDO_SETUP="$setup" KALDO_HOST_BUILD="$host"
  enter_private_namespace --inside "${1:-}"
  say "windows-gui-check passed; screenshots in ${out#"$root"/}/wine-screenshots"
}

xvfb_pid=""
inside() {
  enter_private_dev
  prefix_environment
  # Wine's windows need an X display: a virtual one, in this namespace only.
  local ready="$WINEPREFIX/display"
  Xvfb -displayfd 9 -screen 0 "$SCREEN" -nolisten tcp \
    9>"$ready" >"$WINEPREFIX/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wine_cleanup_hook() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null; true; }
  for _ in $(seq 100); do
    [[ -s "$ready" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || die "step 'display': Xvfb did not start: $(cat "$WINEPREFIX/xvfb.log")"
    sleep 0.1
  done
  [[ -s "$ready" ]] || die "step 'display': Xvfb gave no display number within 10 s"
  export DISPLAY=":$(head -n 1 "$ready")"
  say "virtual display $DISPLAY ($SCREEN)"
  [[ "${1:-}" == --installer ]] || traced_or_plain --wine-stages
  # The installer in a prefix of its own, on the same display.
  KALDO_DISPLAY="$DISPLAY" traced_or_plain --installer-stages
}

installer_stages() {
  prefix_environment
  export DISPLAY="$KALDO_DISPLAY"
  start_prefix
  local t=$SECONDS
  say "tests/windows/installer_wine.sh"
  bash "$root/tests/windows/installer_wine.sh" "$KALDO_SETUP" "$KALDO_ZIP" "$out/wine-screenshots" ||
    die "tests/windows/installer_wine.sh failed"
  say "the installer under Wine took $((SECONDS - t)) s"
  wineserver -k
  wineserver -w
}

# No window manager on the virtual display: Wine's X11 driver would wait 2 s
# for one at every window it hides (the main window, explorer.exe's tray
# window), which no Windows desktop does. Unmanaged windows are never waited
# for; Wine draws their frames itself.
prefix_setup_hook() {
  "$root/scripts/wine-run.sh" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ \
    /d N /f >/dev/null
}

wine_stages() {
  start_prefix "$PORT"
  local t=$SECONDS
  say "tests/windows/logger_wine.sh"
  bash "$root/tests/windows/logger_wine.sh" "$KALDO_ZIP" "$KALDO_HOST_BUILD/kaldo8_sim" \
    "$KALDO_HOST_BUILD/tests/e2e/e2e_day_rows" "$KALDO_HOST_BUILD/tests/e2e/e2e_row_check" \
    "$out/wine-screenshots" "$PORT" ||
    die "tests/windows/logger_wine.sh failed"
  say "the Windows program under Wine took $((SECONDS - t)) s"
  wineserver -k
  wineserver -w
}

case "${1:-}" in
  --inside) inside "${2:-}" ;;
  --wine-stages) wine_stages ;;
  --installer-stages) installer_stages ;;
  "" | --installer) outside "${1:-}" ;;
  *) die "unknown argument $1" "usage: scripts/windows-gui-check.sh" ;;
esac
