#!/usr/bin/env bash
# Renders the PNG icons from the SVG (Debian: librsvg2-bin). Run after changing the SVG and
# commit the PNGs, so that building needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/icons"
for size in 48 128 256; do
    rsvg-convert --width $size --height $size org.kelpoterm.kelpoterm.svg -o org.kelpoterm.kelpoterm-$size.png
done
