#!/usr/bin/env bash
# The enhancement chain and the format converter beside the usual command-line tools, on the same
# generated files in one run; where there is a peer, each side a whole process, interleaved over
# PAIRS pairs (default 3) with the median ratio ours/peer of wall and processor time:
#  1. the chain on a 1080-pixel preview base, every preset (goal: under 16 ms a render; no peer);
#  2. the full-size export (film look: all four steps) of a 12 MP and a 48 MP photo, peak memory,
#     beside ImageMagick's convert -modulate -unsharp -quality 92 (a comparable amount of work,
#     for speed only);
#  3. a batch of photos converted to JPEG, PNG and HEIC one process a photo on both sides, beside
#     djpeg | cjpeg -quality 85, heif-enc -q 85 and ImageMagick.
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

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
"$generator" --generate="$work/12mp.jpg" --width=4000 --height=3000 >/dev/null
"$generator" --generate="$work/48mp.jpg" --width=8000 --height=6000 >/dev/null

echo "== the chain on a 1080-pixel preview base"
"$bench" --preview="$work/12mp.jpg" 2>/dev/null

echo "== full-size export, film look, beside ImageMagick"
for photo in 12mp 48mp; do
  # Debian's ImageMagick policy may refuse the largest photo; that is reported, not fatal.
  pairs_compare "full-size export of $photo, film look, beside convert -modulate -unsharp -quality 92" -- \
    "$bench" --export="$work/$photo.jpg" -- \
    "$magick" "$work/$photo.jpg" -modulate 102,112 -unsharp 0x1+0.4 -quality 92 "$work/im.jpg"
  echo "   ours: $(cat "$pairs_dir/ours.out")"
done

echo "== $count-photo conversion, 12 MP JPEGs, one process a photo on both sides"
mkdir -p "$work/batch" "$work/peer"
for i in $(seq -w 1 "$count"); do cp "$work/12mp.jpg" "$work/batch/photo-$i.jpg"; done
cat "$work"/batch/*.jpg >/dev/null
clear_peer() { [[ $1 == peer ]] && rm -f "$work"/peer/*; return 0; }
pairs_before=clear_peer
for format in jpeg png heic; do
  if ! "$bench" --convert="$work/batch/photo-$(seq -w 1 "$count" | head -1).jpg" --format="$format" >/dev/null 2>&1; then
    echo "== tolvane convert to $format: not available here"
    continue
  fi
  ours=(bash -c 'for f in "$2"/batch/*.jpg; do "$1" --convert="$f" --format="$3" >/dev/null || exit 1; done' _ "$bench" "$work" "$format")
  case "$format" in
    jpeg)
      pairs_compare "$count photos to JPEG, beside djpeg | cjpeg -quality 85" -- "${ours[@]}" -- \
        bash -c 'for f in "$1"/batch/*.jpg; do djpeg "$f" | cjpeg -quality 85 >"$1/peer/${f##*/}" || exit 1; done' _ "$work"
      pairs_compare "$count photos to JPEG, beside ImageMagick -quality 85" -- "${ours[@]}" -- \
        bash -c 'for f in "$2"/batch/*.jpg; do "$1" "$f" -quality 85 "$2/peer/${f##*/}" || exit 1; done' _ "$magick" "$work" ;;
    png)
      pairs_compare "$count photos to PNG, beside ImageMagick" -- "${ours[@]}" -- \
        bash -c 'for f in "$2"/batch/*.jpg; do "$1" "$f" "png:$2/peer/${f##*/}" || exit 1; done' _ "$magick" "$work" ;;
    heic)
      pairs_compare "$count photos to HEIC, beside heif-enc -q 85" -- "${ours[@]}" -- \
        bash -c 'for f in "$1"/batch/*.jpg; do heif-enc -q 85 "$f" -o "$1/peer/${f##*/}.heic" >/dev/null || exit 1; done' _ "$work" ;;
  esac
done
pairs_before=""
pairs_summary
