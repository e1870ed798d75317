#!/usr/bin/env bash
# Makes the installed application icons (hicolor theme sizes) from the one
# built into the program. Run after changing src/shell/icon/talvio.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
for size in 16 24 32 48 64 128; do
  out="$root/data/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$out"
  convert "$root/src/shell/icon/talvio.png" -filter Lanczos -resize "${size}x${size}" -depth 8 -strip \
    "PNG32:$out/app.talvio.Talvio.png"
done
