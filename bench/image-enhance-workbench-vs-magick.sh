#!/usr/bin/env bash
# The enhancement workbench under a simulated slider drag (60 changes a second for 3 s) on
# generated 12 MP and 48 MP photos: renders made, time from the last change to its preview,
# longest GUI-thread stall (goal: under 16 ms), the eleven preset thumbnails; then one render of
# the same 1080-px base with the drag's last values beside ImageMagick applying like settings
# (brightness and contrast, saturation, a sigmoidal tone curve for highlights and shadows, an
# unsharp mask), one process per change on both sides (read the PPM, render, write a PPM), ten
# changes in turn, interleaved over PAIRS pairs (default 3): the median ratio ours/ImageMagick of
# wall and processor time.
#   usage: bench/image-enhance-workbench-vs-magick.sh [build folder (default build)]
# Needs imagemagick (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_image_enhance_workbench_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$magick"; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
"$bench" --generate="$work/12mp.jpg" --width=4000 --height=3000
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000

for photo in 12mp 48mp; do
  echo "== $photo.jpg ($(stat -c %s "$work/$photo.jpg") bytes)"
  out="$("$bench" --drag="$work/$photo.jpg" --base-out="$work/$photo-base.ppm")"
  echo "$out" | sed 's/^/   /'
  # The drag's last values over the film preset: brightness 0.2, contrast 1.08, saturation 1.12,
  # highlights 0.82 and shadows 0.4 (a gentle S curve), sharpening 0.4.
  pairs_compare "$photo: ten renders of the 1080-px base, one process a change" -- \
    bash -c 'for i in 1 2 3 4 5 6 7 8 9 10; do "$1" --render="$2" --out="$3" || exit 1; done' _ \
      "$bench" "$work/$photo-base.ppm" "$work/ours.ppm" -- \
    bash -c 'for i in 1 2 3 4 5 6 7 8 9 10; do "$1" "$2" -brightness-contrast 20x8 -modulate 100,112 \
      -sigmoidal-contrast 2x50% -unsharp 0x1+0.4+0 "$3" || exit 1; done' _ "$magick" "$work/$photo-base.ppm" "$work/im.ppm"
done
pairs_summary
