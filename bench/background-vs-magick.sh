#!/usr/bin/env bash
# Background removal and replacement on generated photos whose subject is known, each side a
# whole process, interleaved over PAIRS pairs (default 3) with the median ratio ours/peer of wall
# and processor time and peak memory: the cut-out of a 12 MP photo beside OpenCV's GrabCut run at
# full size from the subject's box (both in this benchmark's program, both scoring their mask's
# IoU against the truth); the 12 MP cut-out put on a photo beside ImageMagick's "-composite" of
# the same layers (the two JPEGs compared: they must agree within JPEG tolerance). The 48 MP
# cut-out, which has no peer, runs once.
#   usage: bench/background-vs-magick.sh [build folder (default build)]
# Needs imagemagick and time (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_background_bench"
magick=/usr/bin/convert-im6.q16
compare=/usr/bin/compare-im6.q16
for tool in "$bench" "$magick" "$compare" /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
mkdir -p "$work/out12" "$work/out48" "$work/out"

timed() { # label command...: prints the command's output with its time and peak memory
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/t" "$@" > "$work/o.txt"
  read -r s kb < "$work/t"
  printf '== %s: %.0f ms, peak %.0f MiB\n' "$label" "$(awk -v s="$s" 'BEGIN{print s*1000}')" "$(awk -v k="$kb" 'BEGIN{print k/1024}')"
  sed 's/^/   /' "$work/o.txt"
}

"$bench" --generate="$work/s12.jpg" --truth="$work/t12.png" --width=4000 --height=3000 > /dev/null
"$bench" --generate="$work/s48.jpg" --truth="$work/t48.png" --width=8000 --height=6000 > /dev/null
"$bench" --generate="$work/bg.jpg" --truth="$work/bgt.png" --width=3000 --height=3000 > /dev/null

clear_out() { [[ $1 == ours ]] && rm -rf "$work/out12"/*; return 0; }
pairs_before=clear_out
pairs_compare "cut-out, 12 MP, beside OpenCV GrabCut at full size from the subject's box" -- \
  "$bench" --cutout="$work/s12.jpg" --out="$work/out12" --truth="$work/t12.png" -- \
  "$bench" --grabcut="$work/s12.jpg" --truth="$work/t12.png"
echo "   IoU: ours $(sed -n 's/^IoU //p' "$pairs_dir/ours.out"), GrabCut $(sed -n 's/^IoU //p' "$pairs_dir/peer.out")"
pairs_before=""
timed "cut-out, 48 MP (no peer)" "$bench" --cutout="$work/s48.jpg" --out="$work/out48" --truth="$work/t48.png"

cutout="$(ls "$work"/out12/background-removed-*.png)"
clear_composed() { if [[ $1 == ours ]]; then rm -rf "$work/out"/*; else rm -f "$work/magick.jpg"; fi; }
pairs_before=clear_composed
# The same layers: the photo filled to 4000×3000 and centred, the cut-out over it.
pairs_compare "compose on a photo, 12 MP, beside ImageMagick -composite" -- \
  "$bench" --compose="$cutout" --background="$work/bg.jpg" --out="$work/out" -- \
  "$magick" "$work/bg.jpg" -resize 4000x3000^ -gravity center -extent 4000x3000 "$cutout" -composite -quality 94 "$work/magick.jpg"
pairs_before=""
ours="$(ls "$work"/out/background-replaced-*.jpg)"
psnr="$("$compare" -metric PSNR "$ours" "$work/magick.jpg" null: 2>&1 || true)"
echo "   outputs agree: PSNR $psnr dB (above 35 dB is within JPEG tolerance)"
pairs_summary
