#!/usr/bin/env bash
# Cross-builds the Windows program (kaldo8_logger.exe, kaldo8_probe.exe)
# against the Qt of scripts/windows-qt.sh into build-win-gui/ and packs it,
# ready to run unpacked, as dist/KALDO8_PC_Logger-<version>-win64.zip: the
# programs, the Qt DLLs and plugins they load, the MinGW-w64 runtime DLLs, the
# README of packaging/windows/ and the licence texts, all stripped. The zip is
# written beside the build and only moved into dist/ when complete.
#
#   scripts/windows-package.sh                    build and pack
#   scripts/windows-package.sh --check-contents DIR
#       compare an unpacked package with the file list of its README.txt
#   scripts/windows-package.sh --zip
#       print the zip's path, build nothing
#   scripts/windows-package.sh --installer
#       print the installer's path, build nothing
#
# The same folder also becomes dist/KALDO8_PC_Logger-<version>-win64-setup.exe,
# the installer of packaging/windows/installer.nsi (NSIS). Both are
# reproducible: every time inside them is the last commit's
# (SOURCE_DATE_EPOCH, which strip writes into the PE headers), and the zip's
# entries are sorted; tests/windows/reproducible_test.sh packs twice and
# compares.
#
# Installs what it needs with apt-get (through sudo when not root); builds Qt
# when its cache is missing (15-50 minutes).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$PWD"
tool=windows-package
out="$root/build-win-gui"
source "$root/scripts/wine_prefix.bash"

triple=x86_64-w64-mingw32
# The DLLs a Windows installation brings: those MinGW-w64 has an import
# library for, and the API sets.
system_dll() {
  local name="${1,,}"
  [[ "$name" == api-ms-win-* || "$name" == ext-ms-win-* ]] && return 0
  [[ -f "/usr/$triple/lib/lib${name%.dll}.a" ]]
}

dll_imports() { "$triple-objdump" -p "$1" | sed -n 's/^\tDLL Name: //p'; }

# The file list of README.txt: the first word of each line under the
# "CONTENTS" heading, with / for \.
readme_files() {
  tr -d '\r' <"$1" | sed '1s/^\xEF\xBB\xBF//' |
    awk '/CONTENTS$/ { getline; on = 1; next } on && NF == 0 { exit } on { print $1 }' |
    tr '\\' / | LC_ALL=C sort
}

# The version the program shows (its About box, the footer), so that the zip
# is named as what the user sees.
program_version() {
  local version
  version="$(sed -n 's/.*APP_VERSION = "\([^"]*\)";.*/\1/p' "$root/src/app/app_info.h")"
  [[ "$version" =~ ^[0-9A-Za-z.+-]+$ ]] ||
    die "step 'version': no APP_VERSION in src/app/app_info.h"
  echo "$version"
}

check_contents() {
  local dir="$1"
  [[ -f "$dir/README.txt" ]] || die "step 'contents': no README.txt in $dir"
  local listed present
  listed="$(readme_files "$dir/README.txt")"
  [[ -n "$listed" ]] || die "step 'contents': README.txt in $dir lists no files"
  present="$(cd "$dir" && find . -type f -printf '%P\n' | LC_ALL=C sort)"
  if [[ "$listed" != "$present" ]]; then
    die "step 'contents': $dir does not hold what its README.txt lists" \
      "missing: $(LC_ALL=C comm -23 <(echo "$listed") <(echo "$present") | tr '\n' ' ')" \
      "not listed: $(LC_ALL=C comm -13 <(echo "$listed") <(echo "$present") | tr '\n' ' ')"
  fi
}

# Qt's attribution records of the code built into Core, Gui, Widgets and the
# two plugins (with the options of scripts/windows-qt.sh), then the licence
# texts they name.
qt_third_party() {
  local licences="$1" dir file id
  local dirs=(src/3rdparty/double-conversion src/3rdparty/pcre2 src/3rdparty/zlib
              src/3rdparty/tinycbor src/3rdparty/easing src/3rdparty/sha3 src/3rdparty/blake2
              src/3rdparty/rfc6234 src/3rdparty/md4 src/3rdparty/md5 src/3rdparty/sha1
              src/3rdparty/harfbuzz-ng src/3rdparty/libpng src/3rdparty/md4c src/3rdparty/icc
              src/corelib/text src/corelib/tools src/gui/painting src/gui/text)
  # Gui's rasterizer comes from FreeType: src/gui/painting names its licence.
  local extra=(src/3rdparty/freetype/LICENSE.txt src/3rdparty/freetype/docs/FTL.TXT)
  echo "Third-party code built into the Qt DLLs of this package, as Qt's own"
  echo "attribution records (qt_attribution.json) name it, each followed by its"
  echo "licence files. Licences named only by their identifier follow at the end."
  local ids=()
  for dir in "${dirs[@]}"; do
    [[ -f "$licences/$dir/qt_attribution.json" ]] ||
      die "step 'licences': no attribution record $dir/qt_attribution.json in $licences"
    printf '\n\n==== %s/qt_attribution.json\n\n' "$dir"
    cat "$licences/$dir/qt_attribution.json"
    for file in "$licences/$dir"/*; do
      [[ "${file##*/}" == qt_attribution.json ]] && continue
      printf '\n\n==== %s\n\n' "${file#"$licences"/}"
      cat "$file"
    done
    while IFS= read -r id; do ids+=("$id"); done < <(
      sed -n 's/.*"LicenseId": *"\([^"]*\)".*/\1/p' "$licences/$dir/qt_attribution.json" |
        tr ' ()' '\n\n\n' | grep -vxE 'OR|AND|WITH|' || true)
  done
  for file in "${extra[@]}"; do
    [[ -f "$licences/$file" ]] || die "step 'licences': $file is missing from $licences"
    printf '\n\n==== %s\n\n' "$file"
    cat "$licences/$file"
  done
  for id in $(printf '%s\n' "${ids[@]}" | sort -u); do
    [[ -f "$licences/LICENSES/$id.txt" ]] || continue
    printf '\n\n==== LICENSES/%s.txt\n\n' "$id"
    cat "$licences/LICENSES/$id.txt"
  done
}

build() {
  install_missing packages cmake ninja-build g++-mingw-w64-x86-64-posix nlohmann-json3-dev \
    zip unzip qt6-base-dev qt6-base-dev-tools nsis
  # A package of an earlier run must not pass for this one's if a step fails.
  rm -f "$("$root/scripts/windows-package.sh" --zip)" "$("$root/scripts/windows-package.sh" --installer)"
  # Every time the package holds is the last commit's (else now), so that
  # the same sources give the same bytes; strip writes it into each PE
  # header, the build into the About box.
  local stamp
  stamp="$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)"
  export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$stamp}"
  stamp="$SOURCE_DATE_EPOCH"
  local qt
  qt="$("$root/scripts/windows-qt.sh")"
  [[ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ]] ||
    die "step 'Qt': scripts/windows-qt.sh gave no usable Qt ($qt)"
  # libcurl for the alarm messages (built when missing, about 75 s).
  local curl
  curl="$("$root/scripts/windows-curl.sh")" && [[ -f "$curl/bin/libcurl-4.dll" ]] ||
    die "step 'libcurl': scripts/windows-curl.sh gave no usable libcurl (${curl:-nothing})"

  say "Windows program (build-win-gui) against $qt"
  local t=$SECONDS
  # Qt's toolchain file puts its prefix on the search path and loads ours.
  # With paths relative to the tree, another clone's objects are hits too.
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  cmake -S . -B "$out" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DKALDO_GUI=ON -DKALDO_TESTS=OFF -DKALDO_BENCH=OFF -DKALDO_TOOLS=ON \
    -DCURL_INCLUDE_DIR="$curl/include" -DCURL_LIBRARY="$curl/lib/libcurl.dll.a" >/dev/null ||
    die "step 'configure': CMake could not configure the Windows build in $out"
  nice -n 10 cmake --build "$out" --target kaldo8_logger kaldo8_probe ||
    die "step 'build': the Windows program did not build (see above)"
  say "built in $((SECONDS - t)) s"

  local version
  version="$(program_version)"
  local name="KALDO8_PC_Logger-$version-win64"
  local stage="$out/package/$name"
  rm -rf "$out/package"
  mkdir -p "$stage/platforms" "$stage/styles" "$stage/licenses"

  cp "$out/kaldo8_logger.exe" "$out/kaldo8_probe.exe" "$stage/"
  cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"

  # Every DLL that a shipped file imports: from Qt or the MinGW-w64 runtime,
  # else one that Windows brings.
  local todo=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll) file dll from
  while ((${#todo[@]})); do
    file="${todo[0]}"
    todo=("${todo[@]:1}")
    while IFS= read -r dll; do
      [[ -f "$stage/$dll" ]] && continue
      from=""
      if [[ -f "$qt/bin/$dll" ]]; then
        from="$qt/bin/$dll"
      elif [[ -f "$curl/bin/$dll" ]]; then
        from="$curl/bin/$dll"
      elif [[ "$("$triple-g++-posix" -print-file-name="$dll")" == /* ]]; then
        from="$("$triple-g++-posix" -print-file-name="$dll")"
      elif system_dll "$dll"; then
        continue
      else
        die "step 'DLLs': ${file##*/} needs $dll, which is neither in Qt, nor in MinGW-w64, nor a Windows DLL"
      fi
      cp "$from" "$stage/$dll"
      todo+=("$stage/$dll")
    done < <(dll_imports "$file")
  done

  find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec "$triple-strip" --strip-unneeded {} +

  sed "s/@VERSION@/$version/" packaging/windows/README.txt | sed 's/$/\r/' >"$stage/README.txt"

  # Licences: Qt's, the third-party code inside Qt, the runtime's.
  local licences="$qt/licenses"
  cp "$licences/LICENSES/LGPL-3.0-only.txt" "$licences/LICENSES/GPL-3.0-only.txt" "$stage/licenses/"
  sed 's/$/\r/' "$curl/licenses/curl-COPYING.txt" >"$stage/licenses/curl-COPYING.txt"
  qt_third_party "$licences" >"$stage/licenses/Qt-third-party.txt"
  {
    echo "Qt $(sed -n 's/^debian source: //p' "$qt/.kaldo-qt-complete"), the qtbase module only."
    echo
    echo "The source is Debian's qt6-base source package of that version, unchanged"
    echo "(apt-get source qt6-base, or https://sources.debian.org/src/qt6-base/)."
    echo "It was configured for MinGW-w64 (x86_64-w64-mingw32, GCC's posix thread"
    echo "model) with CMake and these options, then built and installed:"
    echo
    grep -v '^debian source: ' "$qt/.kaldo-qt-complete" | sed 's/^/  /'
    echo
    echo "Any build of the same Qt version with the same compiler may replace"
    echo "Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plugins in platforms\\ and"
    echo "styles\\."
  } | sed 's/$/\r/' >"$stage/licenses/Qt-source.txt"
  {
    echo "The MinGW-w64 runtime DLLs (libgcc_s_seh-1.dll, libstdc++-6.dll,"
    echo "libwinpthread-1.dll) come from Debian's MinGW-w64 packages. GCC's runtime"
    echo "libraries are under the GNU GPL 3.0 (GPL-3.0-only.txt) with the GCC Runtime"
    echo "Library Exception; winpthreads under the MIT and BSD licences below."
    local doc
    for doc in gcc-mingw-w64-base mingw-w64-common; do
      [[ -f "/usr/share/doc/$doc/copyright" ]] ||
        die "step 'licences': /usr/share/doc/$doc/copyright is missing" \
          "reinstall it: apt-get install --reinstall $doc"
      printf '\n\n==== Debian package %s: copyright\n\n' "$doc"
      cat "/usr/share/doc/$doc/copyright"
    done
  } | sed 's/$/\r/' >"$stage/licenses/MinGW-w64-runtime.txt"

  check_contents "$stage"

  # Written beside the build and moved into dist/ in one step (same file
  # system), so dist/ never holds part of a zip.
  mkdir -p dist
  local zip="dist/$name.zip" partial="$out/$name.zip.partial"
  rm -f "$partial"
  trap 'rm -f "$partial"' EXIT
  # One time stamp for every entry.
  find "$stage" -exec touch -h -d "@$stamp" {} +
  (cd "$out/package" && find "$name" -print | LC_ALL=C sort | zip -X -q -9 "$partial" -@) ||
    die "step 'zip': zip could not write $partial"
  unzip -tq "$partial" >/dev/null || die "step 'zip': $partial does not test as a whole archive"
  mv -f "$partial" "$zip"
  trap - EXIT
  say "$zip: $(du -h "$zip" | cut -f1) ($(unzip -Z1 "$zip" | grep -vc '/$') files)"

  installer "$stage" "$version"
}

# installer STAGE VERSION: the NSIS installer of the unpacked package, with
# the file lists taken from STAGE (sorted, so that two runs agree).
installer() {
  local stage="$1" version="$2" dir file
  local setup
  setup="$("$root/scripts/windows-package.sh" --installer)"
  local work="$out/installer" partial="$out/${setup##*/}.partial"
  rm -rf "$work"
  mkdir -p "$work"
  {
    while IFS= read -r dir; do
      printf 'SetOutPath "$INSTDIR%s"\n' "${dir:+\\${dir//\//\\}}"
      while IFS= read -r file; do
        printf 'File "%s"\n' "$stage/${dir:+$dir/}$file"
      done < <(find "$stage/$dir" -mindepth 1 -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
    done < <(cd "$stage" && find . -type d -printf '%P\n' | LC_ALL=C sort)
  } >"$work/files.nsh"
  {
    while IFS= read -r file; do
      printf 'Delete "$INSTDIR\\%s"\n' "${file//\//\\}"
    done < <(cd "$stage" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    # Deepest folders first; RMDir leaves a folder that still holds anything.
    while IFS= read -r dir; do
      printf 'RMDir "$INSTDIR\\%s"\n' "${dir//\//\\}"
    done < <(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | LC_ALL=C sort -r)
  } >"$work/unfiles.nsh"
  local numbers
  numbers="$(grep -oE '^[0-9]+\.[0-9]+\.[0-9]+' <<<"$version")" ||
    die "step 'installer': the version $version does not start with N.N.N"
  rm -f "$partial"
  trap 'rm -f "$partial"' EXIT
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DVERSION4="$numbers.0" \
    -DSTAGE="$stage" -DFILES="$work/files.nsh" -DUNFILES="$work/unfiles.nsh" \
    -DICON="$root/packaging/icons/kaldo8.ico" -DOUTFILE="$partial" \
    "$root/packaging/windows/installer.nsi" >"$work/makensis.log" ||
    die "step 'installer': makensis failed" "$(tail -n 20 "$work/makensis.log")"
  mv -f "$partial" "$setup"
  trap - EXIT
  say "$setup: $(du -h "$setup" | cut -f1)"
}

case "${1:-}" in
  "") build ;;
  --check-contents)
    [[ -n "${2:-}" ]] || die "--check-contents needs a folder"
    check_contents "$2"
    ;;
  --zip) echo "$root/dist/KALDO8_PC_Logger-$(program_version)-win64.zip" ;;
  --installer) echo "$root/dist/KALDO8_PC_Logger-$(program_version)-win64-setup.exe" ;;
  *) die "unknown argument $1" "usage: scripts/windows-package.sh [--check-contents DIR | --zip | --installer]" ;;
esac
