#!/usr/bin/env bash
# Builds OpenSSL and Eclipse Paho MQTT C and C++ for 64-bit Windows
# (MinGW-w64, shared DLLs) from Debian's own sources of the host's
# libssl-dev, libpaho-mqtt-dev and libpaho-mqttpp-dev, and keeps them in a
# cache outside the work tree:
#   ${KALDO_CACHE:-$XDG_CACHE_HOME/kaldo}/paho-<c>-<cpp>-openssl-<v>-mingw64-<hash>
#
#   scripts/windows-paho.sh            build when missing; prints the prefix
#   scripts/windows-paho.sh --prefix   print the prefix, build nothing
#   scripts/windows-paho.sh --check    exit 0 when the prefix is complete
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
cache="${KALDO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kaldo}"
toolchain="$root/cmake/mingw-w64.cmake"
triple=x86_64-w64-mingw32

say() { printf '== windows-paho: %s\n' "$*" >&2; }
die() {
  printf 'windows-paho: %s\n' "$1" >&2
  shift
  local line
  for line in "$@"; do printf '  %s\n' "$line" >&2; done
  exit 1
}
source "$root/scripts/debian_source.bash"
source "$root/scripts/install_missing.bash"

version_of() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null || true; }

openssl_options=(mingw64 shared no-tests no-docs no-engine no-legacy --libdir=lib)
paho_c_options=(-DPAHO_WITH_SSL=ON -DPAHO_BUILD_SHARED=ON -DPAHO_BUILD_STATIC=OFF
                -DPAHO_BUILD_SAMPLES=OFF -DPAHO_ENABLE_TESTING=OFF -DPAHO_HIGH_PERFORMANCE=ON)
paho_cpp_options=(-DPAHO_BUILD_SHARED=ON -DPAHO_BUILD_STATIC=OFF -DPAHO_WITH_SSL=ON
                  -DPAHO_BUILD_SAMPLES=OFF -DPAHO_BUILD_TESTS=OFF -DPAHO_BUILD_DOCUMENTATION=OFF)

prefix_for() {
  local ssl c cpp key
  ssl="$(version_of libssl-dev)" c="$(version_of libpaho-mqtt-dev)" cpp="$(version_of libpaho-mqttpp-dev)"
  [[ -n "$ssl" && -n "$c" && -n "$cpp" ]] || return 1
  key="$({
    echo "$ssl $c $cpp"
    printf '%s\n' "${openssl_options[@]}" "${paho_c_options[@]}" "${paho_cpp_options[@]}"
    dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix 2>/dev/null || true
    cat "$toolchain" "${BASH_SOURCE[0]}"
  } | sha256sum | cut -c1-12)"
  echo "$cache/paho-${c%%-*}-${cpp%%-*}-openssl-${ssl%%-*}-mingw64-$key"
}

complete() { [[ -f "$1/.kaldo-paho-complete" ]]; }

build_all() {
  local prefix="$1" staging="$1.partial" build="$cache/paho-build" t=$SECONDS
  rm -rf "$staging" "$build"
  mkdir -p "$staging/licenses" "$build"
  local ssl_tree c_tree cpp_tree
  ssl_tree="$(debian_source openssl "$(version_of libssl-dev)")"
  c_tree="$(debian_source paho.mqtt.c "$(version_of libpaho-mqtt-dev)")"
  cpp_tree="$(debian_source paho.mqtt.cpp "$(version_of libpaho-mqttpp-dev)")"

  say "OpenSSL: configure and build (log $build/openssl.log)"
  cp -a "$ssl_tree" "$build/openssl"
  (cd "$build/openssl" &&
    ./Configure "${openssl_options[@]}" --cross-compile-prefix=$triple- --prefix="$staging" &&
    nice -n 10 make -j"$(nproc)" build_libs && make install_dev) >"$build/openssl.log" 2>&1 ||
    die "step 'OpenSSL': the build failed; the last lines of $build/openssl.log:" \
      "$(tail -15 "$build/openssl.log")"
  cp "$ssl_tree/LICENSE.txt" "$staging/licenses/OpenSSL-LICENSE.txt"

  say "Paho MQTT C (log $build/paho-c.log)"
  (nice -n 10 cmake -S "$c_tree" -B "$build/paho-c" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$staging" -DOPENSSL_ROOT_DIR="$staging" \
    -DCMAKE_FIND_ROOT_PATH="$staging" "${paho_c_options[@]}" &&
    nice -n 10 cmake --build "$build/paho-c" && cmake --install "$build/paho-c") \
    >"$build/paho-c.log" 2>&1 ||
    die "step 'Paho C': the build failed; see $build/paho-c.log" "$(grep -m 10 -E 'error|Error' "$build/paho-c.log")"
  cp "$c_tree/LICENSE" "$staging/licenses/paho.mqtt.c-LICENSE.txt"
  cp "$c_tree/edl-v10" "$staging/licenses/paho.mqtt.c-edl-v10.txt"
  cp "$c_tree/epl-v20" "$staging/licenses/paho.mqtt.c-epl-v20.txt"

  say "Paho MQTT C++ (log $build/paho-cpp.log)"
  (nice -n 10 cmake -S "$cpp_tree" -B "$build/paho-cpp" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$staging" -DOPENSSL_ROOT_DIR="$staging" \
    -DCMAKE_FIND_ROOT_PATH="$staging" -DCMAKE_PREFIX_PATH="$staging" "${paho_cpp_options[@]}" &&
    nice -n 10 cmake --build "$build/paho-cpp" && cmake --install "$build/paho-cpp") \
    >"$build/paho-cpp.log" 2>&1 ||
    die "step 'Paho C++': the build failed; see $build/paho-cpp.log" "$(grep -m 10 -E 'error|Error' "$build/paho-cpp.log")"
  cp "$cpp_tree/LICENSE" "$staging/licenses/paho.mqtt.cpp-LICENSE.txt"
  for dll in libssl-3-x64.dll libcrypto-3-x64.dll libpaho-mqtt3as.dll libpaho-mqttpp3.dll; do
    [[ -f "$staging/bin/$dll" ]] || die "step 'install': bin/$dll is missing from $staging"
  done
  printf '%s\n' "$ssl_tree" "$c_tree" "$cpp_tree" >"$staging/.kaldo-paho-complete"
  rm -rf "$prefix"
  mv "$staging" "$prefix"
  rm -rf "$build"
  say "built in $((SECONDS - t)) s: $prefix"
}

main() {
  local mode="${1:-build}"
  case "$mode" in
    build | --prefix | --check) ;;
    *) die "unknown argument $mode" "usage: scripts/windows-paho.sh [--prefix | --check]" ;;
  esac
  if [[ "$mode" == build ]]; then
    install_missing packages cmake ninja-build perl make dpkg-dev xz-utils \
      g++-mingw-w64-x86-64-posix libssl-dev libpaho-mqtt-dev libpaho-mqttpp-dev
  fi
  local prefix
  if ! prefix="$(prefix_for)"; then
    [[ "$mode" == --check ]] && exit 1
    die "step 'host packages': libssl-dev, libpaho-mqtt-dev and libpaho-mqttpp-dev pick the sources"
  fi
  case "$mode" in
    --prefix) echo "$prefix" ;;
    --check) complete "$prefix" ;;
    build)
      if ! complete "$prefix"; then
        mkdir -p "$cache"
        exec 9>"$cache/.paho-build.lock"
        flock 9
        complete "$prefix" || build_all "$prefix"
      fi
      echo "$prefix"
      ;;
  esac
}

main "$@"
