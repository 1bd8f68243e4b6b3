#!/usr/bin/env bash
# The watermark and redaction tools on generated pictures, each measure in its own process:
# 30 photos of 12 MP marked tiled beside ImageMagick drawing the same copies with -annotate
# (time, peak memory); each detector on a phone screenshot and a 12 MP photo beside the
# tesseract command (text) and zbarimg (codes); a 48 MP export with 20 blurred boxes; the
# longest GUI-thread event while a slider and a box are dragged over a 12 MP photo.
#   usage: bench/privacy-tools-vs-tools.sh [build folder (default build)]
# Needs imagemagick, tesseract-ocr, zbar-tools and time (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_privacy_tools_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$magick" /usr/bin/tesseract /usr/bin/zbarimg /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos" "$work/out" "$work/magick"
"$bench" --generate="$work/photos/p00.jpg" --width=4000 --height=3000
for i in $(seq -w 1 29); do cp "$work/photos/p00.jpg" "$work/photos/p$i.jpg"; done
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000
"$bench" --screenshot="$work/shot.png"
ms() { awk -v s="$1" 'BEGIN{printf "%.0f", s*1000}'; }

echo "== watermark: 30 × 12 MP, tiled"
/usr/bin/time -f "%e %M" -o "$work/t" "$bench" --watermark="$work/photos" --out="$work/out" >/dev/null
# time(1) puts a failed exit on a line of its own before the figures: read its last line.
read -r s kb < <(tail -n 1 "$work/t"); echo "   Tolvane      $(ms "$s") ms, peak $((kb / 1024)) MiB"
font="$(fc-match -f '%{file}' 'Noto Sans CJK SC:style=Bold')"
"$bench" --magick-args="$work/magick.args" --photo="$work/photos/p00.jpg" --out="$work/magick/OUT.jpg" --font="$font"
mapfile -t args < "$work/magick.args"
echo "   ($(grep -c '^-annotate' "$work/magick.args") copies of the text a photo)"
start=$(date +%s.%N); peak=0
for f in "$work"/photos/*.jpg; do
  a=("${args[@]}"); a[0]="$f"; a[${#a[@]}-1]="$work/magick/$(basename "$f")"
  /usr/bin/time -f "%e %M" -o "$work/t" "$magick" "${a[@]}"
  read -r _ kb < <(tail -n 1 "$work/t"); (( kb > peak )) && peak=$kb
done
end=$(date +%s.%N)
echo "   ImageMagick  $(ms "$(echo "$end - $start" | bc)") ms, peak $((peak / 1024)) MiB (one process a photo)"

echo "== detectors"
for pic in "$work/shot.png" "$work/photos/p00.jpg"; do
  for d in text faces codes; do "$bench" --detect="$pic" --detector="$d" | sed 's/^/   /'; done
  /usr/bin/time -f "%e %M" -o "$work/t" /usr/bin/tesseract "$pic" "$work/ocr" -l chi_sim+eng >/dev/null 2>&1 || true
  read -r s kb < <(tail -n 1 "$work/t"); echo "   tesseract command on $(basename "$pic"): $(ms "$s") ms (model load included), peak $((kb / 1024)) MiB"
  /usr/bin/time -f "%e %M" -o "$work/t" /usr/bin/zbarimg -q "$pic" >/dev/null 2>&1 || true
  read -r s kb < <(tail -n 1 "$work/t"); echo "   zbarimg on $(basename "$pic"): $(ms "$s") ms, peak $((kb / 1024)) MiB"
done
"$bench" --match=100000 | sed 's/^/   /'

echo "== redaction export: 48 MP, 20 blurred boxes"
/usr/bin/time -f "%e %M" -o "$work/t" "$bench" --redact="$work/48mp.jpg" --out="$work/out" --boxes=20 | sed 's/^/   /'
read -r s kb < <(tail -n 1 "$work/t"); echo "   whole process $(ms "$s") ms, peak $((kb / 1024)) MiB"

echo "== GUI stall while dragging (12 MP)"
"$bench" --stall="$work/photos/p00.jpg" | sed 's/^/   /'
