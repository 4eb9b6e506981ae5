#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the PNG application icons from data/icons/quillday.svg. The PNGs
# are kept in the repository, so building needs no SVG renderer; run this
# after changing the SVG and commit the result.
set -euo pipefail
cd "$(dirname "$0")/../data/icons"
for size in 48 64 128 256; do
  mkdir -p "${size}x${size}"
  rsvg-convert --width "$size" --height "$size" quillday.svg --output "${size}x${size}/quillday.png"
done
