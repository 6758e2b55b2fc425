#!/usr/bin/env bash
# Builds libcurl for 64-bit Windows (MinGW-w64, one DLL, Schannel: Windows'
# own TLS and certificate store) from Debian's own curl source, the version of
# the host's libcurl4-openssl-dev, and keeps it in a cache outside the tree:
#   ${KALDO_CACHE:-$XDG_CACHE_HOME/kaldo}/curl-<version>-mingw64-<options hash>
# Only what the alarm messages use is built: HTTP(S) and SMTP(S). A second run
# finds the cache and takes a second.
#
#   scripts/windows-curl.sh            build when missing; prints the prefix
#                                      (progress goes to standard error)
#   scripts/windows-curl.sh --prefix   print the prefix, build nothing
#   scripts/windows-curl.sh --check    exit 0 when the prefix is complete
#
# The source comes through the private deb-src list and apt state of
# scripts/debian_source.bash (the machine's apt set-up stays untouched;
# KALDO_DEBIAN_MIRROR=URL takes another mirror).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
cache="${KALDO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kaldo}"
triple=x86_64-w64-mingw32
say() { printf '== windows-curl: %s\n' "$*" >&2; }
die() {
  printf 'windows-curl: %s\n' "$1" >&2
  shift
  local line
  for line in "$@"; do printf '  %s\n' "$line" >&2; done
  exit 1
}

curl_options=(
  --host="$triple" --with-schannel --enable-shared --disable-static
  --enable-http --enable-smtp --enable-proxy
  --disable-ftp --disable-file --disable-ldap --disable-ldaps --disable-rtsp --disable-dict
  --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-gopher --disable-mqtt
  --disable-smb --disable-manual --disable-docs --without-libpsl --without-zlib --without-brotli
  --without-zstd --without-nghttp2 --without-libidn2 --without-librtmp --without-libssh2
)

host_version() { dpkg-query -W -f='${Version}' libcurl4-openssl-dev 2>/dev/null || true; }

prefix_for() {
  local debver="$1" upstream key
  upstream="${debver%%-*}"
  upstream="${upstream#*:}"
  key="$({
    echo "$debver"
    printf '%s\n' "${curl_options[@]}"
    "$triple-gcc-posix" --version 2>/dev/null | head -1
  } | sha256sum | cut -c1-12)"
  echo "$cache/curl-$upstream-mingw64-$key"
}

complete() { [[ -f "$1/.kaldo-curl-complete" && -f "$1/lib/libcurl.dll.a" && -f "$1/bin/libcurl-4.dll" ]]; }

debver="$(host_version)"
[[ -n "$debver" ]] || die "step 'version': libcurl4-openssl-dev is not installed" \
  "install it: apt-get install libcurl4-openssl-dev"
prefix="$(prefix_for "$debver")"
case "${1:-}" in
  --prefix) echo "$prefix"; exit 0 ;;
  --check) complete "$prefix"; exit $? ;;
  "") ;;
  *) die "unknown option $1" "use --prefix or --check, or nothing" ;;
esac
if complete "$prefix"; then
  echo "$prefix"
  exit 0
fi

source "$root/scripts/install_missing.bash"
install_missing packages dpkg-dev xz-utils make gcc-mingw-w64-x86-64-posix libcurl4-openssl-dev
source "$root/scripts/debian_source.bash"
debian_apt="$cache/apt-curl"
# A newer Debian revision stands in only for the same curl release.
tree="$(debian_source curl "$debver" "${debver%%-*}-")"
[[ -x "$tree/configure" ]] || die "step 'source': no unpacked curl tree with configure in $cache/src/curl-$debver"

build="${KALDO_CURL_BUILD:-$cache/curl-build}"
staging="$prefix.partial"
rm -rf "$build" "$staging"
mkdir -p "$build"
say "configure (build folder $build)"
t=$SECONDS
(cd "$build" && CC="$triple-gcc-posix" nice -n 10 "$tree/configure" --prefix="$staging" \
  "${curl_options[@]}" >"$build/configure.log" 2>&1) ||
  die "step 'configure': curl's configure failed; the last lines of $build/configure.log:" \
    "$(tail -25 "$build/configure.log")"
say "build"
nice -n 10 make -C "$build/lib" -j "$(nproc)" >"$build/make.log" 2>&1 ||
  die "step 'build': the last lines of $build/make.log:" "$(tail -25 "$build/make.log")"
make -C "$build/lib" install >>"$build/make.log" 2>&1 &&
  make -C "$build/include" install >>"$build/make.log" 2>&1 ||
  die "step 'install': the last lines of $build/make.log:" "$(tail -25 "$build/make.log")"
mkdir -p "$staging/licenses"
cp "$tree/COPYING" "$staging/licenses/curl-COPYING.txt"
"$triple-strip" "$staging/bin/libcurl-4.dll"
: >"$staging/.kaldo-curl-complete"
rm -rf "$prefix"
mv "$staging" "$prefix"
rm -rf "$build"
say "libcurl for Windows in $prefix ($((SECONDS - t)) s)"
echo "$prefix"
