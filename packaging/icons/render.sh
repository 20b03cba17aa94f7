#!/usr/bin/env bash
# Renders the application icon's PNG sizes from the SVG. The PNGs are kept in
# the repository, so the build needs no SVG renderer; run this after changing
# the SVG and commit the results. The 256-pixel image is also the window icon.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && cd .. && pwd)"
"$root/scripts/install-deps.sh" librsvg2-bin
svg="$here/org.qentra.Translator.svg"
mkdir -p "$here/48"
rsvg-convert -w 48 -h 48 "$svg" -o "$here/48/org.qentra.Translator.png"
rsvg-convert -w 256 -h 256 "$svg" -o "$root/app/resources/qentra-translator.png"
