#!/usr/bin/env bash
# The erase tool beside peer tools on the same inputs, each side a whole process, interleaved over
# PAIRS pairs (default 3) with the median ratio ours/peer of wall and processor time:
#  1. 200 generated strokes rasterised as the mask of a 48 MP photo, beside ImageMagick drawing the
#     same polylines and dots without antialiasing (peak memory, white pixels within 1 %);
#  2. small, medium and large round holes (three of each) erased in a generated 12 MP texture,
#     beside G'MIC's patch-based inpainting on the same picture and mask (mean error inside the
#     holes against the untouched texture).
#   usage: bench/smart-erase-vs-tools.sh [build folder (default build)]
# Needs imagemagick, gmic and time (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_smart_erase_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$magick" /usr/bin/gmic /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
echo "== 200 strokes at 8000 × 6000"
# The strokes as our program draws them, for ImageMagick's -draw (not timed).
"$bench" --strokes=200 --width=8000 --height=6000 --draw="$work/strokes.mvg" --out="$work/ours.png" >/dev/null
pairs_compare "200 strokes rasterised as an 8000 × 6000 mask" -- \
  "$bench" --strokes=200 --width=8000 --height=6000 --out="$work/ours.png" -- \
  "$magick" -size 8000x6000 xc:black +antialias -draw "$(cat "$work/strokes.mvg")" -colorspace gray -depth 8 "$work/magick.png"
ours_white=$(awk '{print $3}' "$pairs_dir/ours.out")
im_white=$("$magick" "$work/magick.png" -threshold 50% -format '%[fx:round(mean*w*h)]' info:)
awk -v ow="$ours_white" -v mw="$im_white" -v raster="$(cat "$pairs_dir/ours.out")" 'BEGIN {
  printf "   ours: %s; white pixels: ours %d, ImageMagick %d\n", raster, ow, mw
  d = (ow - mw) / mw * 100; if (d < 0) d = -d
  printf "   white pixels differ by %.2f %% (%s)\n", d, d <= 1 ? "within 1 %" : "OVER 1 %" }'

echo "== holes in a 12 MP texture (4000 × 3000)"
"$bench" --generate="$work/truth.png" --width=4000 --height=3000
for size in small medium large; do
  "$bench" --hole=$size --width=4000 --height=3000 --out="$work/mask-$size.png"
  pairs_compare "$size holes erased in a 12 MP texture, beside G'MIC -inpaint" -- \
    "$bench" --erase="$work/truth.png" --mask="$work/mask-$size.png" --out="$work/ours-$size.png" -- \
    /usr/bin/gmic -v - -i "$work/truth.png" -i "$work/mask-$size.png" -inpaint[0] [1],9 -o[0] "$work/gmic-$size.png"
  ours_err=$("$bench" --error="$work/truth.png" --result="$work/ours-$size.png" --mask="$work/mask-$size.png")
  gmic_err=$("$bench" --error="$work/truth.png" --result="$work/gmic-$size.png" --mask="$work/mask-$size.png")
  echo "   ours: $(cat "$pairs_dir/ours.out"); mean error inside the holes: ours $ours_err, G'MIC $gmic_err"
done
pairs_summary
