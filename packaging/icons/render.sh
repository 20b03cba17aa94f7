#!/usr/bin/env bash
# Renders the application icon's PNG sizes from the SVG. The PNGs are kept in
# the repository, so the build needs no SVG renderer; run this after changing
# the SVG and commit the results. The 256-pixel image is also the window icon.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && cd .. && pwd)"
"$root/scripts/install-deps.sh" librsvg2-bin
svg="$here/org.qentra.Translator.svg"
# The sizes desktops ask for: menus and panels (16 to 32), launchers and
# file managers (48 to 128); larger ones scale the 256 image or the SVG.
for size in 16 22 24 32 48 64 128; do
  mkdir -p "$here/$size"
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$here/$size/org.qentra.Translator.png"
done
rsvg-convert -w 256 -h 256 "$svg" -o "$root/app/resources/qentra-translator.png"
