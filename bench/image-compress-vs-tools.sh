#!/usr/bin/env bash
# The photo compressor beside the usual command-line tools, on the same generated files in one run:
#  1. fit under a byte budget, 12 MP and 48 MP at 2 MB, 500 KB, 100 KB and 20 KB, beside
#     ImageMagick's convert -define jpeg:extent=N (which only searches the quality, so it may not
#     fit): time, trials (ours), output bytes, whether it fits, peak resident memory;
#  2. a 50-photo batch at the standard level (quality 65) beside djpeg | cjpeg -quality 65 and
#     vips jpegsave --Q 65, one file after another.
#   usage: bench/image-compress-vs-tools.sh [photos in the batch (default 50)] [build folder (default build)]
# Needs imagemagick, libjpeg-turbo-progs and libvips-tools (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-50}"
build="${2:-build}"
bench="$build/bench/tolvane_image_compress_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# ImageMagick itself, not a wrapper that may stand first on the PATH.
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$magick" /usr/bin/cjpeg /usr/bin/djpeg /usr/bin/vips /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate="$work/12mp.jpg" --width=4000 --height=3000
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000
echo "== sources: 12 MP $(stat -c %s "$work/12mp.jpg") bytes, 48 MP $(stat -c %s "$work/48mp.jpg") bytes"
echo "   (a decoded 48 MP picture holds 192 MB at four bytes a pixel)"

for photo in 12mp 48mp; do
  for budget in 2000000 500000 100000 20000; do
    "$bench" --fit="$work/$photo.jpg" --budget="$budget" 2>/dev/null | sed "s/^/$photo /"
    /usr/bin/time -f "%e %M" -o "$work/time" "$magick" "$work/$photo.jpg" -define jpeg:extent="$budget" "$work/im.jpg"
    read -r seconds kilobytes < "$work/time"
    size=$(stat -c %s "$work/im.jpg")
    fits=no; [[ $size -le $budget ]] && fits=yes
    echo "$photo imagemagick extent=$budget: $seconds s, $size bytes (fits: $fits), peak $((kilobytes / 1024)) MB"
  done
done

echo "== $count-photo batch at the standard level (quality 65), 12 MP photos"
mkdir -p "$work/batch" "$work/cjpeg" "$work/vips"
for i in $(seq -w 1 "$count"); do cp "$work/12mp.jpg" "$work/batch/photo-$i.jpg"; done
cat "$work"/batch/*.jpg >/dev/null
"$bench" --level="$work/batch" 2>/dev/null
start=$(date +%s.%N)
for f in "$work"/batch/*.jpg; do djpeg "$f" | cjpeg -quality 65 > "$work/cjpeg/$(basename "$f")"; done
end=$(date +%s.%N)
awk -v n="$count" -v s="$start" -v e="$end" -v b="$(cat "$work"/cjpeg/*.jpg | wc -c)" \
  'BEGIN { printf "djpeg | cjpeg -quality 65: %d photos in %.2f s (%.3f s a photo), %d bytes out\n", n, e - s, (e - s) / n, b }'
start=$(date +%s.%N)
for f in "$work"/batch/*.jpg; do vips jpegsave "$f" "$work/vips/$(basename "$f")" --Q 65; done
end=$(date +%s.%N)
awk -v n="$count" -v s="$start" -v e="$end" -v b="$(cat "$work"/vips/*.jpg | wc -c)" \
  'BEGIN { printf "vips jpegsave --Q 65: %d photos in %.2f s (%.3f s a photo), %d bytes out\n", n, e - s, (e - s) / n, b }'
