#!/usr/bin/env bash
# Builds Qt 6 for 64-bit Windows (MinGW-w64, shared DLLs) from Debian's own
# qt6-base source package, the same version as the host's qt6-base-dev, and
# keeps it in a cache outside the work tree:
#   ${KALDO_CACHE:-$XDG_CACHE_HOME/kaldo}/qt-<version>-mingw64-<options hash>
# Only what the program loads is built: Core, Gui, Widgets, the `windows`
# platform plugin and the `windowsvista` style. A second run finds the cache
# and takes seconds. Qt's build folder, removed after a successful install, is
# $KALDO_QT_BUILD (default: qt-build in the cache; several GB).
#
#   scripts/windows-qt.sh            build when missing; prints the prefix (progress
#                                    goes to standard error)
#   scripts/windows-qt.sh --prefix   print the prefix, build nothing
#   scripts/windows-qt.sh --check    exit 0 when the prefix is complete
#
# The source comes through a private deb-src list and private apt state, so the
# machine's own apt set-up stays untouched; KALDO_DEBIAN_MIRROR=URL takes the
# source from that mirror instead of the machine's. Installs what the build needs with
# apt-get (through sudo when not root).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"

cache="${KALDO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kaldo}"
toolchain="$root/cmake/mingw-w64.cmake"
mingw_gxx=x86_64-w64-mingw32-g++-posix

say() { printf '== windows-qt: %s\n' "$*" >&2; }
die() {
  printf 'windows-qt: %s\n' "$1" >&2
  shift
  local line
  for line in "$@"; do printf '  %s\n' "$line" >&2; done
  exit 1
}

# Modules and features: the program needs Widgets on the windows platform with
# the native style, nothing else. The Debian source has no Wintab header, hence
# no tablet events. Windows draws text with GDI and DirectWrite, so FreeType
# stays out. OpenGL goes as configure's -no-opengl does it (INPUT_opengl=no):
# FEATURE_opengl=OFF alone leaves dynamic GL on, and the windows plugin then
# does not compile. Third-party libraries are Qt's bundled copies: there are
# no MinGW builds of them on the machine. Direct2D stays on: Gui compiles its
# DirectWrite font database only with it, and the windows plugin uses that
# database whenever DirectWrite is there; direct2d1_1 off leaves out just the
# separate direct2d platform plugin.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DFEATURE_pkg_config=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_textmarkdownreader=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
  -DINPUT_opengl=no
  -DFEATURE_printsupport=OFF -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_vulkan=OFF -DFEATURE_direct2d=ON -DFEATURE_direct2d1_1=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_freetype=OFF
  -DFEATURE_tabletevent=OFF
)

host_qt_version() {
  dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || true
}

# The cache key: Debian's source version, the options, the compiler and the
# toolchain file. Any change gives a new prefix; old ones stay until removed.
prefix_for() {
  local debver="$1" upstream key
  upstream="${debver%%+*}"
  upstream="${upstream#*:}"
  key="$({
    echo "$debver"
    printf '%s\n' "${qt_options[@]}"
    dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix 2>/dev/null || true
    cat "$toolchain"
  } | sha256sum | cut -c1-12)"
  echo "$cache/qt-$upstream-mingw64-$key"
}

complete() { [[ -f "$1/.kaldo-qt-complete" && -f "$1/lib/cmake/Qt6/Qt6Config.cmake" ]]; }

source "$root/scripts/install_missing.bash"
need_packages() {
  install_missing packages cmake ninja-build perl dpkg-dev xz-utils qt6-base-dev \
    qt6-base-dev-tools g++-mingw-w64-x86-64-posix
}

source "$root/scripts/debian_source.bash"
debian_apt="$cache/apt"

# Debian's qt6-base source of the host's version, unpacked into $cache/src
# (kept, so a failed build does not fetch it again); prints the tree. A newer
# Debian revision stands in only for the same Qt release.
fetch_source() {
  local debver="$1" tree
  tree="$(debian_source qt6-base "$debver" "${debver%%+*}+")" || exit 1
  [[ -f "$tree/CMakeLists.txt" ]] || {
    rm -f "$cache/src/qt6-base-$debver/.kaldo-unpacked"
    die "step 'Qt source': no unpacked qt6-base tree in $cache/src/qt6-base-$debver"
  }
  echo "$tree"
}

# Raised whenever copy_licences takes other files.
licences_version=2

# Qt's licence texts (LICENSES/) and every attribution record of the sources
# with the licence files beside it, by their path in the source, for the
# package to pick from.
copy_licences() {
  local tree="$1" dest="$2" json dir file
  rm -rf "$dest"
  mkdir -p "$dest/LICENSES"
  cp "$tree"/LICENSES/*.txt "$dest/LICENSES/"
  while IFS= read -r json; do
    dir="${json%/*}"
    mkdir -p "$dest/${dir#"$tree"/}"
    for file in "$json" "$dir"/*; do
      case "${file##*/}" in
        qt_attribution.json | *[Ll][Ii][Cc][Ee][NnSs][CcSs][Ee]* | COPYING*) cp "$file" "$dest/${dir#"$tree"/}/" ;;
      esac
    done
  done < <(find "$tree/src" -name qt_attribution.json)
  # FreeType's LICENSE.txt, which also covers Qt's own rasterizer, names
  # docs/FTL.TXT as its text.
  mkdir -p "$dest/src/3rdparty/freetype/docs"
  cp "$tree/src/3rdparty/freetype/docs/FTL.TXT" "$dest/src/3rdparty/freetype/docs/"
  [[ -f "$dest/LICENSES/LGPL-3.0-only.txt" ]] ||
    die "step 'licences': no LGPL-3.0 text in the Qt source ($tree/LICENSES)"
  echo "$licences_version" >"$dest/.version"
}

# A cached Qt whose licence files were collected by an older copy_licences
# gets them again, from the source, without a rebuild.
refresh_licences() {
  local debver="$1" prefix="$2" tree
  [[ "$(cat "$prefix/licenses/.version" 2>/dev/null)" == "$licences_version" ]] && return 0
  say "licence files of $prefix"
  tree="$(fetch_source "$debver")"
  copy_licences "$tree" "$prefix/licenses.new"
  rm -rf "$prefix/licenses"
  mv "$prefix/licenses.new" "$prefix/licenses"
}

build_qt() {
  local debver="$1" prefix="$2"
  command -v "$mingw_gxx" >/dev/null ||
    die "step 'compiler': $mingw_gxx not found" "install it: apt-get install g++-mingw-w64-x86-64-posix"
  [[ -x /usr/lib/qt6/libexec/moc && -f /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo/Qt6HostInfoConfig.cmake ]] ||
    die "step 'host tools': the host's Qt tools (moc, rcc, uic) are missing" \
      "install them: apt-get install qt6-base-dev qt6-base-dev-tools"

  local tree
  tree="$(fetch_source "$debver")"
  # One build folder for every option set: a run after a failure or a
  # change of options goes on from what is already compiled.
  local build="${KALDO_QT_BUILD:-$cache/qt-build}"
  local staging="$prefix.partial"
  mkdir -p "$build"
  say "configure $tree (build folder $build)"
  local t=$SECONDS
  nice -n 10 cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}" >"$build/configure.log" 2>&1 ||
    die "step 'configure': Qt's CMake configuration failed; the last lines of $build/configure.log:" \
      "$(tail -25 "$build/configure.log")" "to start afresh, remove $build"
  # A misspelt option is only a warning to CMake; here it is an error.
  if grep -q 'Manually-specified variables were not used' "$build/configure.log"; then
    die "step 'configure': Qt does not know these options:" \
      "$(sed -n '/Manually-specified variables were not used/,/^-- /p' "$build/configure.log" |
        grep -E '^ +[A-Z]')"
  fi
  for feature in gui widgets direct2d directwrite3; do
    grep -qE "^QT_FEATURE_$feature:INTERNAL=ON" "$build/CMakeCache.txt" ||
      die "step 'configure': Qt's $feature feature came out off; see $build/configure.log"
  done
  for feature in opengl dynamicgl tabletevent direct2d1_1; do
    grep -qE "^QT_FEATURE_$feature:INTERNAL=OFF" "$build/CMakeCache.txt" ||
      die "step 'configure': Qt's $feature feature came out on; see $build/configure.log" \
        "to start afresh, remove $build"
  done
  say "configured in $((SECONDS - t)) s; building with nice -n 10 (15-50 min on 2 cores), log $build/build.log"
  t=$SECONDS
  nice -n 10 cmake --build "$build" >"$build/build.log" 2>&1 ||
    die "step 'build': building Qt failed; the errors in $build/build.log:" \
      "$(grep -m 20 -E 'error:|FAILED:' "$build/build.log")"
  say "built in $((SECONDS - t)) s; installing into $prefix"
  rm -rf "$staging"
  (cd "$build" && nice -n 10 cmake --install . --prefix "$staging" >"$build/install.log" 2>&1) ||
    die "step 'install': installing Qt failed; see $build/install.log" \
      "$(tail -15 "$build/install.log")"
  for file in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll plugins/platforms/qwindows.dll \
              plugins/styles/qwindowsvistastyle.dll lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake; do
    [[ -f "$staging/$file" ]] || die "step 'install': $file is missing from the installed Qt"
  done
  copy_licences "$tree" "$staging/licenses"
  printf '%s\n' "debian source: $(basename "$tree")" "${qt_options[@]}" >"$staging/.kaldo-qt-complete"
  rm -rf "$prefix"
  mv "$staging" "$prefix"
  rm -rf "$build"
  say "Qt for Windows ready in $prefix"
}

main() {
  local mode="${1:-build}"
  case "$mode" in
    build | --prefix | --check) ;;
    *) die "unknown argument $mode" "usage: scripts/windows-qt.sh [--prefix | --check]" ;;
  esac
  [[ "$mode" == build ]] && need_packages
  local debver
  debver="$(host_qt_version)"
  if [[ -z "$debver" ]]; then
    [[ "$mode" == --check ]] && exit 1
    die "step 'host Qt': qt6-base-dev is not installed; its version picks the Qt source" \
      "install it: apt-get install qt6-base-dev qt6-base-dev-tools"
  fi
  local prefix
  prefix="$(prefix_for "$debver")"
  case "$mode" in
    --prefix) echo "$prefix" ;;
    --check) complete "$prefix" ;;
    build)
      if ! complete "$prefix"; then
        mkdir -p "$cache"
        exec 9>"$cache/.qt-build.lock"
        flock 9
        complete "$prefix" || build_qt "$debver" "$prefix"
      fi
      if [[ "$(cat "$prefix/licenses/.version" 2>/dev/null)" != "$licences_version" ]]; then
        mkdir -p "$cache"
        exec 9>"$cache/.qt-build.lock"
        flock 9
        refresh_licences "$debver" "$prefix"
      fi
      echo "$prefix"
      ;;
  esac
}

# One line, so that bash has read it all before the long build starts.
main "$@"; exit $?
