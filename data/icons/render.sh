#!/usr/bin/env bash
# Renders data/icons/it4416.svg into the PNG sizes of the hicolor theme (data/icons/<n>x<n>/).
# The PNGs are kept in the repository, so a build does not need the converter; run this
# after changing the SVG and commit the result. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for n in 16 32 48 64 128 256; do
    mkdir -p "${n}x${n}"
    rsvg-convert -w "$n" -h "$n" -o "${n}x${n}/it4416.png" it4416.svg
done
