#!/usr/bin/env bash
# The erase tool beside peer tools on the same inputs, each side a whole process, interleaved over
# PAIRS pairs (default 3) with the median ratio ours/peer of wall and processor time:
#  1. 200 generated strokes rasterised as the mask of a 48 MP photo, beside ImageMagick drawing the
#     same polylines and dots without antialiasing (peak memory, white pixels within 1 %);
#  2. small, medium and large round holes (three of each) erased in a generated 12 MP texture,
#     beside G'MIC's patch-based inpainting on the same picture and mask (mean error inside the
#     holes against the untouched texture);
#  3. one round hole of 3 % of the picture erased in real photos (lomiri-wallpapers, 12 to 20 MP)
#     over textured and smooth parts, beside OpenCV's fast marching (Telea, radius 3) over the whole
#     picture in a process of the same program that decodes and writes the same way; SSIM and PSNR
#     inside the hole against the photo for both. Timed pairs for the 12 MP photo only
#     (REAL_PAIRS=all times every hole);
#  4. one round hole of 30 % of the 20 MP photo (Kleiber, 6028 × 3391) erased beside the same
#     Telea run: the fill spread over the cores (goal: at most 6 s wall on 8 cores).
#   usage: bench/smart-erase-vs-tools.sh [build folder (default build)]
#   SECTIONS="1 2 3 4" (the default) runs every section; SECTIONS=3 only the real photos (ImageMagick's
#   drawing in section 1 takes minutes a run).
# Needs imagemagick, gmic and time (scripts/install-deps.sh), lomiri-wallpapers-16.04 and -20.04
# (scripts/install-test-deps.sh).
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
sections=" ${SECTIONS:-1 2 3 4} "
if [[ "$sections" == *" 1 "* ]]; then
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

fi

if [[ "$sections" == *" 2 "* ]]; then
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

fi

if [[ "$sections" == *" 3 "* ]]; then
echo "== holes of 3 % of the picture in real photos"
backgrounds=/usr/share/backgrounds
# name, photo, centre of the hole (shares of width and height)
real_holes=(
  "sunset-grass $backgrounds/sunset_by_Aitzol_Berasategi.jpg 0.45,0.75"
  "sunset-sky $backgrounds/sunset_by_Aitzol_Berasategi.jpg 0.25,0.2"
  "sunset-ridge $backgrounds/sunset_by_Aitzol_Berasategi.jpg 0.75,0.5"
  "dragonfly-leaves $backgrounds/Dragonfly_by_Bolly.jpg 0.25,0.75"
  "dragonfly-sky $backgrounds/Dragonfly_by_Bolly.jpg 0.12,0.3"
  "kleiber-bark $backgrounds/Kleiber_by_Lukas_Baubkus.jpg 0.17,0.35"
  "kleiber-blur $backgrounds/Kleiber_by_Lukas_Baubkus.jpg 0.7,0.75"
)
quality="$work/quality"
: >"$quality"
for hole in "${real_holes[@]}"; do
  read -r name photo at <<<"$hole"
  [[ -r "$photo" ]] || { echo "   $name: missing $photo, left out"; continue; }
  "$bench" --round-hole="$at" --share=0.03 --like="$photo" --out="$work/mask-$name.png" 2>/dev/null
  if [[ "${REAL_PAIRS:-}" == all || "$name" == sunset-* ]]; then
    pairs_compare "$name: 3 % hole in a real photo, beside OpenCV's Telea" -- \
      "$bench" --fill="$photo" --mask="$work/mask-$name.png" --out="$work/ours-$name.png" -- \
      "$bench" --fill="$photo" --mask="$work/mask-$name.png" --out="$work/telea-$name.png" --peer=telea
    echo "   in the process: ours $(cat "$pairs_dir/ours.out"); Telea $(cat "$pairs_dir/peer.out")"
  else
    "$bench" --fill="$photo" --mask="$work/mask-$name.png" --out="$work/ours-$name.png" >/dev/null 2>&1
    "$bench" --fill="$photo" --mask="$work/mask-$name.png" --out="$work/telea-$name.png" --peer=telea >/dev/null 2>&1
  fi
  ours_q=$("$bench" --quality="$photo" --result="$work/ours-$name.png" --mask="$work/mask-$name.png" 2>/dev/null)
  telea_q=$("$bench" --quality="$photo" --result="$work/telea-$name.png" --mask="$work/mask-$name.png" 2>/dev/null)
  echo "$name $ours_q $telea_q" >>"$quality"
done
echo
echo "== inside the hole against the photo: ours beside OpenCV's Telea"
awk '{ printf "   %-18s SSIM ours %s, Telea %s   PSNR ours %5s dB, Telea %5s dB\n", $1, $3, $8, $5, $10;
       so += $3; st += $8; po += $5; pt += $10; n++ }
     END { if (n) printf "   %-18s SSIM ours %.4f, Telea %.4f   PSNR ours %5.2f dB, Telea %5.2f dB\n", "mean", so / n, st / n, po / n, pt / n }' "$quality"
fi

if [[ "$sections" == *" 4 "* ]]; then
echo "== a hole of 30 % of a 20 MP photo"
photo=/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg
if [[ -r "$photo" ]]; then
  "$bench" --round-hole=0.5,0.5 --share=0.30 --like="$photo" --out="$work/mask-30.png" 2>/dev/null
  pairs_goal="ours <= 6 s wall on 8 cores"
  pairs_compare "30 % hole in a 20 MP photo, beside OpenCV's Telea" -- \
    "$bench" --fill="$photo" --mask="$work/mask-30.png" --out="$work/ours-30.png" -- \
    "$bench" --fill="$photo" --mask="$work/mask-30.png" --out="$work/telea-30.png" --peer=telea
  echo "   in the process: ours $(cat "$pairs_dir/ours.out"); Telea $(cat "$pairs_dir/peer.out")"
  echo "   ours $pairs_ours_wall s wall, $pairs_ours_cpu s CPU on $(nproc) cores (goal: at most 6 s wall on 8 cores)"
else
  echo "   missing $photo, left out"
fi
fi
pairs_summary
