#!/usr/bin/env bash
# The annotation tool on generated photos: a 48 MP photo with 100 layers exported at full size
# beside ImageMagick drawing the same primitives on the same file, each side a whole process,
# interleaved over PAIRS pairs (default 3) with the median ratio ours/peer of wall and processor
# time and peak memory; canvas frames with 50 layers at 12 MP (goal: under 16 ms) and the longest
# GUI-thread stall while the screen loads the 48 MP photo. ImageMagick's own resource limits are
# printed with the figures.
#   usage: bench/image-annotation-vs-magick.sh [build folder (default build)]
# Needs imagemagick and time (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_image_annotation_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$magick" /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000
"$bench" --generate="$work/12mp.jpg" --width=4000 --height=3000
mkdir -p "$work/out"

echo "== ImageMagick's limits"
"$magick" -list resource | sed -n 's/^ *\(Width\|Height\|Area\|Memory\|Map\|Disk\|Thread\): */   \1 /p'

echo "== export: 48mp.jpg ($(stat -c %s "$work/48mp.jpg") bytes), 100 layers"
"$bench" --magick-args="$work/magick.args" --photo="$work/48mp.jpg" --out="$work/magick.jpg" --layers=100
mapfile -t args < "$work/magick.args"
clear_outputs() { if [[ $1 == ours ]]; then rm -f "$work"/out/*; else rm -f "$work/magick.jpg"; fi; }
pairs_before=clear_outputs
pairs_compare "48 MP photo, 100 layers, exported at full size" -- \
  "$bench" --export="$work/48mp.jpg" --out="$work/out" --layers=100 -- \
  "$magick" "${args[@]}"
pairs_before=""
ours_file=$(ls "$work"/out/annotated-*.jpg)
echo "   outputs: $(/usr/bin/identify-im6.q16 -format '%wx%h %[quality] %[jpeg:sampling-factor]' "$ours_file") (Tolvane), $(/usr/bin/identify-im6.q16 -format '%wx%h %[quality] %[jpeg:sampling-factor]' "$work/magick.jpg") (ImageMagick)"

echo "== canvas frames: 12mp.jpg, 50 layers"
"$bench" --frame="$work/12mp.jpg" --layers=50 | sed 's/^/   /'

echo "== GUI stall while loading 48mp.jpg"
"$bench" --load-stall="$work/48mp.jpg" | sed 's/^/   /'
pairs_summary
