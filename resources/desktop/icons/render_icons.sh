#!/usr/bin/env bash
# Renders the hicolor PNG icons from the SVG (needs librsvg2-bin). The PNGs are committed, so a
# build needs no renderer; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 128 256; do
    rsvg-convert -w "$size" -h "$size" org.quvarin.Quvarin.svg -o "org.quvarin.Quvarin-$size.png"
done
