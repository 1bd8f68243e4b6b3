#!/usr/bin/env bash
# The image composition tools beside ImageMagick on generated photos, each side a whole process,
# interleaved over PAIRS pairs (default 3; RUNS is still read) with the median ratio ours/peer of
# wall and processor time, peak memory and the outputs' sizes: 30 photos of 12 MP stitched into
# one long image beside "-resize 2048x -append" (resized as each is read, "[2048x]", so
# ImageMagick's own limits allow thirty), a 9-photo collage beside montage, 4096² cut into 4 × 4
# tiles beside "-crop 4x4@" (4:4:4 at quality 94 as ours: ImageMagick would keep the source's
# 4:2:0), and the icon package beside "icon:auto-resize" (ours read back with icotool);
# and, Tolvane alone, seven screenshots of one page joined with their seams found automatically.
# Then the collage preview during a slider drag: its latency and the longest GUI-thread event.
#   usage: bench/composition-vs-magick.sh [build folder (default build)]
# Needs imagemagick, icoutils and time (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_composition_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
magick=/usr/bin/convert-im6.q16
montage=/usr/bin/montage-im6.q16
identify=/usr/bin/identify-im6.q16
for tool in "$bench" "$magick" "$montage" "$identify" /usr/bin/icotool /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

PAIRS="${PAIRS:-${RUNS:-3}}"
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
mkdir -p "$work/strip" "$work/nine" "$work/out" "$work/im"
# Wide photos (7000 × 1750, 12 MP): thirty of them fit 16384 rows at the full 2048 width, so
# both tools make the same 2048 × 15360 strip.
"$bench" --generate="$work/strip/p00.jpg" --width=7000 --height=1750
for i in $(seq -w 1 29); do cp "$work/strip/p00.jpg" "$work/strip/p$i.jpg"; done
"$bench" --generate="$work/photo12.jpg" --width=4000 --height=3000
for i in $(seq 1 9); do cp "$work/photo12.jpg" "$work/nine/p$i.jpg"; done
"$bench" --generate="$work/square.jpg" --width=4096 --height=4096
"$bench" --generate="$work/icon.jpg" --width=1024 --height=1024

clear_outputs() { if [[ $1 == ours ]]; then rm -rf "$work/out"/*; else rm -rf "$work/im"/*; fi; }
pairs_before=clear_outputs
# side NAME OURS-COMMAND -- MAGICK-COMMAND
side() { local name=$1; shift; pairs_compare "$name" -- "$@"; }

side "long image: 30 × 7000×1750 JPEG, top to bottom" \
  "$bench" --stitch="$work/strip" --out="$work/out" -- \
  "$magick" "$work/strip/p*.jpg[2048x]" -append -quality 92 "$work/im/strip.jpg"
echo "   outputs: $(cut -d' ' -f1 "$pairs_dir/ours.out") (Tolvane), $("$identify" -format '%wx%h' "$work/im/strip.jpg") (ImageMagick)"

# Seams found automatically, which ImageMagick does not do: Tolvane alone, on 7 screenshots
# (1080 × 2340 PNG, one status bar) of a text page sharing 600 rows each; the output should be
# 1080 × 12060 (the bar once, then every page row once).
"$bench" --screenshots="$work/shots" --shots=7 --overlap=600
rm -rf "$work/out"/*
/usr/bin/time -f "%e %M" -o "$work/t" "$bench" --stitch="$work/shots" --out="$work/out" --seams=automatic > "$work/ours.txt"
read -r s kb < "$work/t"
awk -v s="$s" -v kb="$kb" 'BEGIN { printf "== long image: 7 screenshots, automatic seams\n   Tolvane      %6.0f ms, peak %4.0f MiB\n", s * 1000, kb / 1024 }'
echo "   output: $(cut -d' ' -f1 "$work/ours.txt")"

side "collage: 9 × 12 MP on the 1080² square" \
  "$bench" --collage="$work/nine" --out="$work/out" -- \
  "$montage" "$work"/nine/*.jpg -resize '344x344^' -gravity center -extent 344x344 -tile 3x3 -geometry +6+6 \
    -border 6 -bordercolor white -background white -quality 94 "$work/im/collage.jpg"
echo "   outputs: $("$identify" -format '%wx%h' "$work"/out/collage-*.jpg) (Tolvane), $("$identify" -format '%wx%h' "$work/im/collage.jpg") (ImageMagick)"

side "grid tiles: 4096² into 4 × 4" \
  "$bench" --slice="$work/square.jpg" --out="$work/out" -- \
  "$magick" "$work/square.jpg" -crop 4x4@ +repage -quality 94 -sampling-factor 1x1 "$work/im/tile-%02d.jpg"
echo "   outputs: $(ls "$work"/out/grid-*.jpg | wc -l) tiles of $("$identify" -format '%wx%h %[jpeg:sampling-factor]' "$(ls "$work"/out/grid-01-*.jpg)") (Tolvane), $(ls "$work"/im/tile-*.jpg | wc -l) of $("$identify" -format '%wx%h %[jpeg:sampling-factor]' "$work/im/tile-00.jpg") (ImageMagick)"

side "icons: the whole package from 1024² beside ImageMagick's favicon.ico (16, 32, 48)" \
  "$bench" --icons="$work/icon.jpg" --out="$work/out" -- \
  "$magick" "$work/icon.jpg" -define icon:auto-resize=16,32,48 "$work/im/favicon.ico"
package=$(ls -d "$work"/out/AppIcons-*)
echo "   package: $(find "$package" -type f | wc -l) files; icotool -l favicon.ico:"
/usr/bin/icotool -l "$package/favicon.ico" | sed 's/^/     /'

echo "== collage preview during a slider drag (9 × 12 MP)"
"$bench" --collage-drag="$work/nine" | sed 's/^/   /'
pairs_summary
