#!/usr/bin/env bash
# Renders the application icon (velmo.svg, the mark of assets/svgs/velmo_logo.svg)
# into the PNG sizes of the hicolor theme. Run it after changing the SVG and
# commit the PNGs: building never needs rsvg-convert.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256 512; do
  rsvg-convert --width "$size" --height "$size" --output "velmo-$size.png" velmo.svg
done
