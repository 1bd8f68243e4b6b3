#!/usr/bin/env bash
# The photo compressor beside the usual command-line tools, on the same generated files in one run,
# each side a whole process (or one process a photo on both sides), interleaved over PAIRS pairs
# (default 3), with the median ratio ours/peer of wall and processor time:
#  1. fit under a byte budget, 12 MP and 48 MP at 2 MB, 500 KB, 100 KB and 20 KB, beside
#     ImageMagick's convert -define jpeg:extent=N (which only searches the quality, so it may not
#     fit): output bytes, whether it fits, peak resident memory; our trial count from one more run;
#  2. a batch of photos at the standard level (quality 65), one process a photo on both sides,
#     beside djpeg | cjpeg -quality 65 and vips jpegsave --Q 65; then the whole job as each side
#     does it, as a whole process: ours one process for the batch (as the tool runs a pick), the
#     peers' shell loop over the photos (cjpeg and vips jpegsave take one file a process);
#  3. the same level in-process beside libjpeg-turbo's library in-process (decode, encode at the
#     same quality and chroma sampling, write), interleaved in one process, on the generated batch
#     and on up to 12 packaged real photos (/usr/share/backgrounds): the output bytes must match.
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

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
"$bench" --generate="$work/12mp.jpg" --width=4000 --height=3000
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000
echo "== sources: 12 MP $(stat -c %s "$work/12mp.jpg") bytes, 48 MP $(stat -c %s "$work/48mp.jpg") bytes"
echo "   (a decoded 48 MP picture holds 192 MB at four bytes a pixel)"

for photo in 12mp 48mp; do
  for budget in 2000000 500000 100000 20000; do
    pairs_compare "$photo fit under $budget bytes" -- \
      "$bench" --fit="$work/$photo.jpg" --budget="$budget" --no-counts -- \
      "$magick" "$work/$photo.jpg" -define jpeg:extent="$budget" "$work/im.jpg"
    size=$(stat -c %s "$work/im.jpg")
    fits=no; [[ $size -le $budget ]] && fits=yes
    echo "   ours: $("$bench" --fit="$work/$photo.jpg" --budget="$budget" 2>/dev/null | sed 's/^tolvane //')"
    echo "   imagemagick: $size bytes (fits: $fits)"
  done
done

echo "== $count-photo batch at the standard level (quality 65), 12 MP photos, one process a photo"
mkdir -p "$work/batch" "$work/cjpeg" "$work/vips"
for i in $(seq -w 1 "$count"); do cp "$work/12mp.jpg" "$work/batch/photo-$i.jpg"; done
cat "$work"/batch/*.jpg >/dev/null
# Ours writes each photo into a new folder of the process's own (removed when it ends).
ours_batch=(bash -c 'for f in "$2"/*.jpg; do "$1" --level="$f" >/dev/null || exit 1; done' _ "$bench" "$work/batch")
pairs_compare "$count photos at quality 65: ours beside djpeg | cjpeg" -- "${ours_batch[@]}" -- \
  bash -c 'for f in "$1"/batch/*.jpg; do djpeg "$f" | cjpeg -quality 65 >"$1/cjpeg/${f##*/}" || exit 1; done' _ "$work"
pairs_compare "$count photos at quality 65: ours beside vips jpegsave" -- "${ours_batch[@]}" -- \
  bash -c 'for f in "$1"/batch/*.jpg; do vips jpegsave "$f" "$1/vips/${f##*/}" --Q 65 || exit 1; done' _ "$work"
pairs_compare "the $count-photo job: our one process beside a djpeg | cjpeg loop" -- "$bench" --level="$work/batch" -- \
  bash -c 'for f in "$1"/batch/*.jpg; do djpeg "$f" | cjpeg -quality 65 >"$1/cjpeg/${f##*/}" || exit 1; done' _ "$work"
pairs_compare "the $count-photo job: our one process beside a vips jpegsave loop" -- "$bench" --level="$work/batch" -- \
  bash -c 'for f in "$1"/batch/*.jpg; do vips jpegsave "$f" "$1/vips/${f##*/}" --Q 65 || exit 1; done' _ "$work"
echo "   bytes out for one photo: ours $("$bench" --level="$work/batch/photo-$(seq -w 1 "$count" | head -1).jpg" | sed -n 's/.*, \([0-9]*\) bytes out.*/\1/p'), cjpeg $(stat -c %s "$(ls "$work"/cjpeg/*.jpg | head -1)"), vips $(stat -c %s "$(ls "$work"/vips/*.jpg | head -1)")"
echo "== in-process: the level batch beside libjpeg-turbo's library, interleaved ($PAIRS pairs, at least 3)"
echo "   load $(pairs_load)"
"$bench" --level-beside-libjpeg="$work/batch" --pairs="$PAIRS" | tail -1
mkdir -p "$work/real"
find /usr/share/backgrounds -maxdepth 1 -name '*.jpg' | sort | head -12 | xargs -r -I{} cp {} "$work/real/"
if compgen -G "$work/real/*.jpg" >/dev/null; then
  "$bench" --level-beside-libjpeg="$work/real" --pairs="$PAIRS" | tail -1 | sed 's/^/   real photos: /'
  mkdir -p "$work/real-cjpeg"
  pairs_compare "the packaged real photos as one job: our one process beside a djpeg | cjpeg loop" -- \
    "$bench" --level="$work/real" -- \
    bash -c 'for f in "$1"/real/*.jpg; do djpeg "$f" | cjpeg -quality 65 >"$1/real-cjpeg/${f##*/}" || exit 1; done' _ "$work"
fi
echo "   load $(pairs_load)"
pairs_summary
