#!/usr/bin/env bash
# The erase tool beside peer tools on the same inputs:
#  1. 200 generated strokes rasterised as the mask of a 48 MP photo, beside ImageMagick drawing the
#     same polylines and dots without antialiasing (time, peak memory, white pixels within 1 %);
#  2. small, medium and large round holes (three of each) erased in a generated 12 MP texture,
#     beside G'MIC's patch-based inpainting on the same picture and mask (load and fill time,
#     mean error inside the holes against the untouched texture).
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
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# timed OUTPUT COMMAND…: runs the command with its output into OUTPUT, prints "seconds peak-KiB".
timed() { local out="$1"; shift; /usr/bin/time -f "%e %M" -o "$work/t" "$@" > "$out"; cat "$work/t"; }

echo "== 200 strokes at 8000 × 6000"
read -r ours_s ours_kb < <(timed "$work/ours.txt" "$bench" --strokes=200 --width=8000 --height=6000 --draw="$work/strokes.mvg" --out="$work/ours.png")
ours_white=$(awk '{print $3}' "$work/ours.txt")
read -r im_s im_kb < <(timed /dev/null "$magick" -size 8000x6000 xc:black +antialias -draw "$(cat "$work/strokes.mvg")" -colorspace gray -depth 8 "$work/magick.png")
im_white=$("$magick" "$work/magick.png" -threshold 50% -format '%[fx:round(mean*w*h)]' info:)
awk -v os="$ours_s" -v ok="$ours_kb" -v ow="$ours_white" -v ms="$im_s" -v mk="$im_kb" -v mw="$im_white" -v raster="$(cat "$work/ours.txt")" 'BEGIN {
  printf "   Tolvane      %6.2f s (raster alone: %s), peak %4.0f MiB, %d white\n", os, raster, ok / 1024, ow
  printf "   ImageMagick  %6.2f s, peak %4.0f MiB, %d white\n", ms, mk / 1024, mw
  d = (ow - mw) / mw * 100; if (d < 0) d = -d
  printf "   white pixels differ by %.2f %% (%s)\n", d, d <= 1 ? "within 1 %" : "OVER 1 %" }'

echo "== holes in a 12 MP texture (4000 × 3000)"
"$bench" --generate="$work/truth.png" --width=4000 --height=3000
for size in small medium large; do
  "$bench" --hole=$size --width=4000 --height=3000 --out="$work/mask-$size.png"
  read -r s kb < <(timed "$work/erase.txt" "$bench" --erase="$work/truth.png" --mask="$work/mask-$size.png" --out="$work/ours-$size.png")
  ours_err=$("$bench" --error="$work/truth.png" --result="$work/ours-$size.png" --mask="$work/mask-$size.png")
  read -r gs gkb < <(timed /dev/null /usr/bin/gmic -v - -i "$work/truth.png" -i "$work/mask-$size.png" -inpaint[0] [1],9 -o[0] "$work/gmic-$size.png")
  gmic_err=$("$bench" --error="$work/truth.png" --result="$work/gmic-$size.png" --mask="$work/mask-$size.png")
  awk -v size="$size" -v s="$s" -v kb="$kb" -v parts="$(cat "$work/erase.txt")" -v oe="$ours_err" -v gs="$gs" -v gkb="$gkb" -v ge="$gmic_err" 'BEGIN {
    printf "   %-6s Tolvane %6.2f s (%s), peak %4.0f MiB, mean error %5.1f | G'"'"'MIC %7.2f s, peak %4.0f MiB, mean error %5.1f\n",
           size, s, parts, kb / 1024, oe, gs, gkb / 1024, ge }'
done
