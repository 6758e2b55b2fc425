#!/usr/bin/env bash
# Renders the program's icon, packaging/icons/kaldo8.svg, into what the
# platforms take: packaging/icons/kaldo8.ico (16 to 256 px, for the Windows
# executables and the installer) and the hicolor PNGs of the Linux desktop
# entry (packaging/icons/hicolor/<N>x<N>/apps/kaldo8-pc-logger.png), which
# the window also carries. The rendered files are kept in the tree, so that a
# build needs no SVG renderer.
#
#   scripts/make-icons.sh           render them again
#   scripts/make-icons.sh --check   fail when the kept files differ from a fresh render
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
icons=packaging/icons
sizes=(16 24 32 48 64 128 256)

for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null ||
    { echo "make-icons: $tool is missing (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done

render() {  # render DIR: everything into DIR
  local dir="$1" size pngs=()
  for size in "${sizes[@]}"; do
    mkdir -p "$dir/hicolor/${size}x$size/apps"
    rsvg-convert -w "$size" -h "$size" "$icons/kaldo8.svg" \
      -o "$dir/hicolor/${size}x$size/apps/kaldo8-pc-logger.png"
    pngs+=("$dir/hicolor/${size}x$size/apps/kaldo8-pc-logger.png")
  done
  # 256 px as PNG inside the .ico (as Windows Vista and later read it), the
  # rest as bitmaps, which every reader takes.
  icotool -c -o "$dir/kaldo8.ico" "${pngs[@]:0:6}" -r "${pngs[6]}"
}

case "${1:-}" in
  "") render "$icons" ;;
  --check)
    fresh="$(mktemp -d)"
    trap 'rm -rf "$fresh"' EXIT
    render "$fresh"
    for file in kaldo8.ico $(cd "$fresh" && find hicolor -type f | LC_ALL=C sort); do
      cmp -s "$fresh/$file" "$icons/$file" ||
        { echo "make-icons: $icons/$file is not what $icons/kaldo8.svg renders to; run scripts/make-icons.sh" >&2; exit 1; }
    done
    ;;
  *) echo "usage: scripts/make-icons.sh [--check]" >&2; exit 1 ;;
esac
