#!/usr/bin/env bash
# The watermark and redaction tools on generated pictures, each side a whole process, interleaved
# over PAIRS pairs (default 3) with the median ratio ours/peer of wall and processor time:
# 30 photos of 12 MP marked tiled, our batch in one process beside ImageMagick's mogrify drawing
# the same copies with -annotate on all of them in one process; the text and code detectors on a
# phone screenshot and a 12 MP photo (decode, engine set-up and detection) beside the tesseract
# command and zbarimg. With no peer, once each: the face detector, a 48 MP export with 20 blurred
# boxes and the longest GUI-thread event while a slider and a box are dragged over a 12 MP photo.
#   usage: bench/privacy-tools-vs-tools.sh [build folder (default build)]
# Then the watermark batch's peak on the same photos coded progressive (4:2:0, 4:2:2, 4:4:4) and
# one-scan 4:2:2, each beside the one-scan 4:2:0 batch (goal: the same peak, at most 1.1x).
# Needs imagemagick, tesseract-ocr, zbar-tools, libjpeg-turbo-progs and time (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_privacy_tools_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
mogrify=/usr/bin/mogrify-im6.q16
for tool in "$bench" "$mogrify" /usr/bin/identify-im6.q16 /usr/bin/tesseract /usr/bin/zbarimg /usr/bin/cjpeg \
  /usr/bin/djpeg /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
mkdir -p "$work/photos" "$work/out" "$work/magick"
"$bench" --generate="$work/photos/p00.jpg" --width=4000 --height=3000
for i in $(seq -w 1 29); do cp "$work/photos/p00.jpg" "$work/photos/p$i.jpg"; done
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000
"$bench" --screenshot="$work/shot.png"
ms() { awk -v s="$1" 'BEGIN{printf "%.0f", s*1000}'; }

font="$(fc-match -f '%{file}' 'Noto Sans CJK SC:style=Bold')"
"$bench" --magick-args="$work/magick.args" --photo="$work/photos/p00.jpg" --out="$work/magick/OUT.jpg" --font="$font"
mapfile -t args < "$work/magick.args"
# The photo first and the output last are mogrify's file list and -path: every photo has the
# same size, so the same copies of the text fit all of them.
args=("${args[@]:1:${#args[@]}-2}")
clear_marks() { local folder="$work/magick"; [[ $1 == ours ]] && folder="$work/out"; rm -rf "$folder"; mkdir -p "$folder"; }
pairs_before=clear_marks
pairs_compare "watermark: 30 × 12 MP, tiled ($(grep -c '^-annotate' "$work/magick.args") copies of the text a photo)" -- \
  "$bench" --watermark="$work/photos" --out="$work/out" -- \
  "$mogrify" -path "$work/magick" "${args[@]}" "$work"/photos/*.jpg
pairs_before=""
sampling() { /usr/bin/identify-im6.q16 -format '%Q %[jpeg:sampling-factor]' "$(ls "$1"/*.jpg | head -1)"; }
echo "   outputs: $(ls "$work/out" | wc -l) ours (quality $(sampling "$work/out")), $(ls "$work/magick" | wc -l) ImageMagick (quality $(sampling "$work/magick"))"

# The same batch on the same photos coded otherwise, beside the camera's coding (one scan,
# 4:2:0, as generated): a progressive file's decoder holds all its coefficients, twice as many at
# 4:4:4 as at 4:2:0, and the batch admits photos by what each holds, so its peak stays the same.
clear_coded() { local folder="$work/out"; [[ $1 == ours ]] && folder="$work/coded-out"; rm -rf "$folder"; mkdir -p "$folder"; }
pairs_before=clear_coded
for coding in "4:2:0 progressive|2x2|-progressive" "4:2:2 progressive|2x1|-progressive" \
  "4:4:4 progressive|1x1|-progressive" "4:2:2 one scan|2x1|"; do
  IFS='|' read -r name block progressive <<<"$coding"
  folder="$work/coded-${name//[ :]/-}"
  mkdir -p "$folder"
  /usr/bin/djpeg "$work/photos/p00.jpg" | /usr/bin/cjpeg -quality 92 -sample "$block" $progressive >"$folder/p00.jpg"
  for i in $(seq -w 1 29); do cp "$folder/p00.jpg" "$folder/p$i.jpg"; done
  pairs_goal="peak <= 1.1x (one budget whatever the coding)"
  pairs_compare "watermark peak: 30 × 12 MP in $name beside one-scan 4:2:0" -- \
    "$bench" --watermark="$folder" --out="$work/coded-out" -- \
    "$bench" --watermark="$work/photos" --out="$work/out"
  rm -rf "$folder"
done
pairs_before=""

for pic in "$work/shot.png" "$work/photos/p00.jpg"; do
  pairs_peer_ok="0 1"
  pairs_compare "text on $(basename "$pic")" -- \
    "$bench" --detect="$pic" --detector=text --whole -- \
    /usr/bin/tesseract "$pic" "$work/ocr" -l chi_sim+eng
  echo "   ours: $(cat "$pairs_dir/ours.out")"
  # zbarimg exits 4 when it finds no code.
  pairs_peer_ok="0 4"
  pairs_compare "codes on $(basename "$pic")" -- \
    "$bench" --detect="$pic" --detector=codes --whole -- \
    /usr/bin/zbarimg -q "$pic"
  pairs_peer_ok="0"
  echo "   ours: $(cat "$pairs_dir/ours.out"); zbarimg: $(wc -l <"$pairs_dir/peer.out") codes"
  echo "== faces on $(basename "$pic") (no peer)"
  "$bench" --detect="$pic" --detector=faces | sed 's/^/   /'
done
"$bench" --match=100000 | sed 's/^/   /'

echo "== redaction export: 48 MP, 20 blurred boxes (no peer)"
/usr/bin/time -f "%e %M" -o "$work/t" "$bench" --redact="$work/48mp.jpg" --out="$work/out" --boxes=20 | sed 's/^/   /'
read -r s kb < <(tail -n 1 "$work/t"); echo "   whole process $(ms "$s") ms, peak $((kb / 1024)) MiB"

echo "== GUI stall while dragging (12 MP)"
"$bench" --stall="$work/photos/p00.jpg" | sed 's/^/   /'
pairs_summary
