#!/usr/bin/env bash
# The crop and resize export beside vips and ImageMagick on the same generated photos, in one run:
# 12 MP and 48 MP, JPEG and HEIC, each turned once, cut to the centred 90 % box of the turned
# picture and scaled to exactly 1080x1350 and 4096x4096 (JPEG quality 90), each side a whole
# process (vips: its three commands in turn), interleaved over PAIRS pairs (default 3): the median
# ratio ours/peer of wall and processor time, peak resident memory and the output's size, which
# must be the same for all three. Then the crop screen's GUI-thread stall while it loads and turns
# each 48 MP photo (goal: under 50 ms).
#   usage: bench/image-resize-vs-tools.sh [build folder (default build)]
# Needs imagemagick and libvips-tools (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_image_resize_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# ImageMagick itself, not a wrapper that may stand first on the PATH.
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$magick" /usr/bin/vips /usr/bin/vipsheader /usr/bin/time /usr/bin/identify-im6.q16; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
"$bench" --generate="$work/12mp.jpg" --width=4000 --height=3000
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000
"$bench" --generate="$work/12mp.heic" --width=4000 --height=3000 --heic
"$bench" --generate="$work/48mp.heic" --width=8000 --height=6000 --heic
for f in 12mp.jpg 48mp.jpg 12mp.heic 48mp.heic; do echo "== source $f: $(stat -c %s "$work/$f") bytes"; done

for photo in 12mp.jpg 48mp.jpg 12mp.heic 48mp.heic; do
  case "$photo" in 12mp*) w=4000 h=3000 ;; *) w=8000 h=6000 ;; esac
  # One clockwise turn makes it h x w; the centred 90 % box, widened to whole pixels.
  tw=$h th=$w
  left=$((tw * 5 / 100)) top=$((th * 5 / 100))
  cw=$((tw * 90 / 100)) ch=$((th * 90 / 100))
  for size in 1080x1350 4096x4096; do
    ow=${size%x*} oh=${size#*x}
    echo "-- $photo → ${size} (box ${cw}x${ch}+${left}+${top} of the turned ${tw}x${th})"
    hscale=$(awk -v o="$ow" -v c="$cw" 'BEGIN { printf "%.10f", o / c }')
    vscale=$(awk -v o="$oh" -v c="$ch" 'BEGIN { printf "%.10f", o / c }')
    # vips: turn, cut, scale; three commands over its own uncompressed format.
    pairs_compare "$photo to $size, beside vips rot + extract_area + resize" -- \
      "$bench" --export="$work/$photo" --width="$ow" --height="$oh" -- \
      bash -c 'vips rot "$1" "$2/turned.v" d90 && vips extract_area "$2/turned.v" "$2/cut.v" "$3" "$4" "$5" "$6" &&
        vips resize "$2/cut.v" "$2/vips.jpg[Q=90]" "$7" --vscale "$8" && rm -f "$2/turned.v" "$2/cut.v"' _ \
        "$work/$photo" "$work" "$left" "$top" "$cw" "$ch" "$hscale" "$vscale"
    echo "   ours: $(cat "$pairs_dir/ours.out"); vips: $(vipsheader -f width "$work/vips.jpg")x$(vipsheader -f height "$work/vips.jpg"), $(stat -c %s "$work/vips.jpg") bytes"
    pairs_compare "$photo to $size, beside ImageMagick -rotate 90 -crop -resize !" -- \
      "$bench" --export="$work/$photo" --width="$ow" --height="$oh" -- \
      "$magick" "$work/$photo" -rotate 90 -crop "${cw}x${ch}+${left}+${top}" +repage -resize "${ow}x${oh}!" -quality 90 "$work/im.jpg"
    echo "   imagemagick: $(/usr/bin/identify-im6.q16 -format "%wx%h" "$work/im.jpg"), $(stat -c %s "$work/im.jpg") bytes"
  done
done

echo "== GUI-thread stall of the crop screen (goal: under 50 ms)"
for photo in 48mp.jpg 48mp.heic; do
  "$bench" --stall="$work/$photo" 2>/dev/null | sed "s/^/$photo /"
done
pairs_summary
