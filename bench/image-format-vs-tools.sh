#!/usr/bin/env bash
# The enhancement chain and the format converter beside the usual command-line tools, on the same
# generated files in one run:
#  1. the chain on a 1080-pixel preview base, every preset (goal: under 16 ms a render);
#  2. the full-size export (film look: all four steps) of a 12 MP and a 48 MP photo, time and peak
#     memory, beside ImageMagick's convert -modulate -unsharp -quality 92 (a comparable amount of
#     work, for speed only);
#  3. a batch of photos converted one by one to JPEG, PNG and HEIC, beside djpeg | cjpeg -quality
#     85, heif-enc -q 85 and ImageMagick.
#   usage: bench/image-format-vs-tools.sh [photos in the batch (default 30)] [build folder (default build)]
# Needs imagemagick, libjpeg-turbo-progs and libheif-examples (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-30}"
build="${2:-build}"
bench="$build/bench/tolvane_image_enhancement_bench"
generator="$build/bench/tolvane_image_compress_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# ImageMagick itself, not a wrapper that may stand first on the PATH.
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$generator" "$magick" /usr/bin/cjpeg /usr/bin/djpeg /usr/bin/heif-enc /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$generator" --generate="$work/12mp.jpg" --width=4000 --height=3000 >/dev/null
"$generator" --generate="$work/48mp.jpg" --width=8000 --height=6000 >/dev/null

echo "== the chain on a 1080-pixel preview base"
"$bench" --preview="$work/12mp.jpg" 2>/dev/null

echo "== full-size export, film look, beside ImageMagick"
for photo in 12mp 48mp; do
  "$bench" --export="$work/$photo.jpg" 2>/dev/null
  # Debian's ImageMagick policy may refuse the largest photo; that is reported, not fatal.
  if /usr/bin/time -f "%e %M" -o "$work/time" "$magick" "$work/$photo.jpg" -modulate 102,112 -unsharp 0x1+0.4 \
    -quality 92 "$work/im.jpg" 2>"$work/im.err"; then
    read -r seconds kilobytes < "$work/time"
    echo "imagemagick -modulate -unsharp $photo: $seconds s, $(stat -c %s "$work/im.jpg") bytes, peak $((kilobytes / 1024)) MB"
  else
    echo "imagemagick -modulate -unsharp $photo: refused ($(head -c 120 "$work/im.err"))"
  fi
done

echo "== $count-photo conversion, 12 MP JPEGs, one after another"
mkdir -p "$work/batch" "$work/peer"
for i in $(seq -w 1 "$count"); do cp "$work/12mp.jpg" "$work/batch/photo-$i.jpg"; done
cat "$work"/batch/*.jpg >/dev/null
peer() { # label, command per file (reads $f, writes $o)
  local label="$1" template="$2" start end
  rm -f "$work"/peer/*
  start=$(date +%s.%N)
  for f in "$work"/batch/*.jpg; do o="$work/peer/$(basename "$f")"; eval "$template" || { echo "$label: failed"; return; }; done
  end=$(date +%s.%N)
  awk -v n="$count" -v s="$start" -v e="$end" -v b="$(cat "$work"/peer/* | wc -c)" -v l="$label" \
    'BEGIN { printf "%s: %d photos in %.2f s (%.3f s a photo), %d bytes out\n", l, n, e - s, (e - s) / n, b }'
}
for format in jpeg png heic; do
  "$bench" --convert="$work/batch" --format="$format" 2>/dev/null || echo "tolvane convert to $format: not available here"
  case "$format" in
    jpeg)
      peer "djpeg | cjpeg -quality 85" 'djpeg "$f" | cjpeg -quality 85 > "$o"'
      peer "imagemagick -quality 85 (jpeg)" '"$magick" "$f" -quality 85 "$o"' ;;
    png)
      peer "imagemagick (png)" '"$magick" "$f" "png:$o"' ;;
    heic)
      peer "heif-enc -q 85" 'heif-enc -q 85 "$f" -o "$o.heic" >/dev/null' ;;
  esac
done
