#!/usr/bin/env bash
# Builds kaldo_core, its unit tests and the tools for 64-bit Windows with
# MinGW-w64 (GoogleTest from Debian's googletest sources, same toolchain) and
# runs them under Wine in a throw-away prefix, serial ports included:
#   - two COM ports joined by kaldo_null_modem (two pseudo-terminals) for the
#     Win32Serial tests;
#   - kaldo8_probe.exe against kaldo8_sim, when both are built.
# Installs what it needs with apt-get (through sudo when not root).
#
# Wine runs only in the private /dev of scripts/private_dev.bash, in the
# prefix of scripts/wine_prefix.bash (no serial device, console or terminal;
# COM ports only where the registry maps them).
#
# KALDO_WINE_STRACE=<file> records every open/stat/access of the Wine side
# with strace and lists each /dev path that was touched.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
self="$root/scripts/windows-check.sh"
tool=windows-check
mingw_gxx=x86_64-w64-mingw32-g++-posix
out="$root/build-wine"
host="${KALDO_HOST_BUILD:-$out/host}"
source "$root/scripts/wine_prefix.bash"

# Windows side of the COM pair: the port under test, then the far end.
PORT_A=COM7
PORT_B=COM8

outside() {
  local packages=(cmake ninja-build g++ nlohmann-json3-dev libgtest-dev libgmock-dev
                  g++-mingw-w64-x86-64-posix googletest wine64 wine util-linux)
  [[ -n "${KALDO_WINE_STRACE:-}" ]] && packages+=(strace)
  install_missing packages "${packages[@]}"

  # GoogleTest for MinGW, once per version of Debian's sources.
  local gtest_version gtest_prefix="$out/googletest-install"
  gtest_version="$(dpkg-query -W -f='${Version}' googletest)"
  if [[ "$(cat "$gtest_prefix/.version" 2>/dev/null)" != "$gtest_version" ]]; then
    say "GoogleTest $gtest_version for MinGW-w64"
    rm -rf "$out/googletest" "$gtest_prefix"
    cmake -S /usr/src/googletest -B "$out/googletest" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$gtest_prefix" >/dev/null
    cmake --build "$out/googletest"
    cmake --install "$out/googletest" >/dev/null
    echo "$gtest_version" >"$gtest_prefix/.version"
  fi

  # libcurl for the alarm messages: built here when missing (about 75 s on
  # two cores, the source from Debian); without it the channels are left out.
  local curl=() curl_prefix
  mkdir -p "$out"
  if curl_prefix="$("$root/scripts/windows-curl.sh" 2>"$out/windows-curl.log")"; then
    curl=("-DCURL_INCLUDE_DIR=$curl_prefix/include" "-DCURL_LIBRARY=$curl_prefix/lib/libcurl.dll.a"
          "-DKALDO_CURL_DLLS=$curl_prefix/bin/libcurl-4.dll;$("$mingw_gxx" -print-file-name=libwinpthread-1.dll)")
  else
    say "no libcurl for Windows (see $out/windows-curl.log): e-mail and webhooks left out"
    curl=(-DCURL_INCLUDE_DIR= -DCURL_LIBRARY= -DKALDO_CURL_DLLS=)
  fi

  say "Windows build (build-wine)"
  # The usual -O2 without debug information, which halves the build time.
  cmake -S . -B "$out" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DKALDO_GUI=OFF -DKALDO_BENCH=OFF -DKALDO_TESTS=ON -DKALDO_TOOLS=ON "${curl[@]}" \
    -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" >/dev/null
  cmake --build "$out"

  # The Linux helpers: from ./build when ./test.sh has built them there,
  # else from a small build of their own.
  local targets=(kaldo_null_modem)
  if [[ -f "$out/kaldo8_probe.exe" ]]; then targets+=(kaldo8_sim); fi
  if [[ -x build/tests/serial/kaldo_null_modem && -x build/kaldo8_sim ]]; then
    host="$root/build"
  else
    cmake -S . -B "$host" -G Ninja -DKALDO_GUI=OFF -DKALDO_BENCH=OFF -DKALDO_TESTS=ON \
      -DKALDO_TOOLS=ON >/dev/null
  fi
  say "Linux helpers (${host#"$root"/})"
  cmake --build "$host" --target "${targets[@]}"
  export KALDO_HOST_BUILD="$host"

  enter_private_namespace --inside
  say "windows-check passed"
}

peer_pid=""
stop_peer() {
  if [[ -n "$peer_pid" ]]; then
    kill "$peer_pid" 2>/dev/null || true
    wait "$peer_pid" 2>/dev/null || true
    peer_pid=""
  fi
}

inside() {
  enter_private_dev
  prefix_environment
  wine_cleanup_hook() { stop_peer; }
  traced_or_plain --wine-stages
}

wine_stages() {
  local t
  start_prefix "$PORT_A" "$PORT_B"

  "$host/tests/serial/kaldo_null_modem" "$WINEPREFIX/kaldo-${PORT_A,,}" \
    "$WINEPREFIX/kaldo-${PORT_B,,}" &
  peer_pid=$!
  for _ in $(seq 100); do
    [[ -L "$WINEPREFIX/kaldo-${PORT_B,,}" ]] && break
    sleep 0.05
  done

  t=$SECONDS
  say "unit tests under Wine"
  KALDO_TEST_COM_PAIR="$PORT_A,$PORT_B" ctest --test-dir "$out" --output-on-failure \
    -j "$(nproc)"
  local log="$out/Testing/Temporary/LastTest.log" skipped
  skipped="$(grep -a '\[  SKIPPED \]' "$log" | grep -av 'listed below' |
    sort -u || true)"
  if [[ -n "$skipped" ]]; then
    say "skipped under Wine:"
    echo "$skipped"
    # Only the known limit of Wine may skip; a missing COM pair must not.
    if grep -a 'KALDO_TEST_COM_PAIR names no pair' "$log" >/dev/null; then
      die "the serial tests did not get the COM pair"
    fi
  fi
  say "unit tests took $((SECONDS - t)) s"
  stop_peer

  if [[ -f "$out/kaldo8_probe.exe" ]]; then probe_stage; fi
  if [[ -f "$out/tests/notify/test_notify_wine.exe" ]]; then notify_stage; fi
  wineserver -k
  wineserver -w
}

# The Windows build (libcurl with Schannel, the Credential Manager) sends a
# test message and an alarm to real servers on 127.0.0.1: aiosmtpd with
# STARTTLS and a login, and an HTTPS receiver, on a CA made here.
notify_stage() {
  local wine="$root/scripts/wine-run.sh" t=$SECONDS dir="$WINEPREFIX/notify" answer smtp https
  rm -rf "$dir"
  mkdir -p "$dir"
  bash "$root/tests/notify/servers/make_test_ca.sh" "$dir/ca" ||
    die "openssl could not make the test CA in $dir/ca"
  coproc SERVERS {
    exec /usr/bin/python3 "$root/tests/notify/servers/notify_servers.py" \
      --cert "$dir/ca/server.pem" --key "$dir/ca/server.key" --out "$dir/received" \
      --user logger --password "right horse" 2>"$dir/servers.log"
  }
  echo "smtp start" >&"${SERVERS[1]}"
  read -r answer <&"${SERVERS[0]}"
  smtp="${answer#ok }"
  echo "https start" >&"${SERVERS[1]}"
  read -r answer <&"${SERVERS[0]}"
  https="${answer#ok }"
  [[ "$smtp" =~ ^[0-9]+$ && "$https" =~ ^[0-9]+$ ]] ||
    die "the notification servers did not start ($answer; see $dir/servers.log)"
  say "test_notify_wine.exe: a test message and an alarm to 127.0.0.1:$smtp and :$https"
  local windows_dir="Z:${dir//\//\\}"
  KALDO_NOTIFY_SMTP_PORT="$smtp" KALDO_NOTIFY_HTTPS_PORT="$https" \
    KALDO_NOTIFY_CA="$windows_dir\\ca\\ca.pem" KALDO_NOTIFY_RECEIVED="$windows_dir\\received" \
    timeout 120 "$wine" "$out/tests/notify/test_notify_wine.exe" | tr -d '\r' ||
    die "the Windows build did not send its messages (servers' log: $dir/servers.log)"
  echo quit >&"${SERVERS[1]}"
  wait "$SERVERS_PID" 2>/dev/null || true
  local got
  got="$(find "$dir/received" -name '*.json' | wc -l)"
  [[ "$got" == 3 ]] || die "the servers received $got messages, not 3"
  say "alarm messages under Wine took $((SECONDS - t)) s"
}

# kaldo8_probe.exe finds the simulated instrument on its own (from the
# registry's port list) and prints its samples.
probe_stage() {
  local wine="$root/scripts/wine-run.sh" t=$SECONDS
  local link="$WINEPREFIX/kaldo-${PORT_A,,}" log="$WINEPREFIX/probe.log"
  "$host/kaldo8_sim" --link "$link" --baud 9600 -c "temp 1 21.5" -c "temp 2 -3.25" \
    -c "valid 3 off" -c "present 8 off" </dev/null >"$WINEPREFIX/sim.log" 2>&1 &
  peer_pid=$!
  for _ in $(seq 100); do
    [[ -L "$link" ]] && break
    sleep 0.05
  done

  say "kaldo8_probe.exe --list"
  "$wine" "$out/kaldo8_probe.exe" --list | tr -d '\r' | tee "$log"
  grep -qF "\"$PORT_A\"" "$log" || die "kaldo8_probe does not list $PORT_A"

  say "kaldo8_probe.exe --samples 2 --interval 1 (simulator on $PORT_A)"
  timeout 120 "$wine" "$out/kaldo8_probe.exe" --samples 2 --interval 1 | tr -d '\r' | tee "$log"
  grep -F '"event":"connected"' "$log" | grep -F '"model":"KALDO8"' |
    grep -qF "\"port\":\"$PORT_A\"" || die "kaldo8_probe did not connect to $PORT_A"
  local samples
  samples="$(grep -F '"event":"sample"' "$log" | grep -F "\"port\":\"$PORT_A\"" |
    grep -F '"temperatures":[21.5,-3.25,' | grep -F '"valid":[true,true,false,' |
    grep -cF ',false],"port"' || true)"
  [[ "$samples" == 2 ]] || die "kaldo8_probe printed $samples of 2 expected samples"

  # The far end's link is gone: Wine still lists and opens that port, and its
  # first communications call fails (GetCommState, code 1). The handshake
  # skips it silently and goes on.
  say "kaldo8_probe.exe --port $PORT_B --port $PORT_A --samples 1 ($PORT_B has no device)"
  timeout 120 "$wine" "$out/kaldo8_probe.exe" --port "$PORT_B" --port "$PORT_A" --samples 1 |
    tr -d '\r' | tee "$log"
  grep -qF "\"ports\":[\"$PORT_B\",\"$PORT_A\"]" "$log" || die "$PORT_B was not tried first"
  grep -F '"event":"connected"' "$log" | grep -qF "\"port\":\"$PORT_A\"" ||
    die "kaldo8_probe did not go on to $PORT_A"
  stop_peer
  say "kaldo8_probe took $((SECONDS - t)) s"
}

case "${1:-}" in
  --inside) inside ;;
  --wine-stages)
    trap stop_peer EXIT
    wine_stages
    ;;
  "") outside ;;
  *) die "unknown argument $1" ;;
esac
