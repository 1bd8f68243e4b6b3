#!/usr/bin/env bash
# The enhancement workbench under a simulated slider drag (60 changes a second for 3 s) on
# generated 12 MP and 48 MP photos: renders made, time from the last change to its preview,
# longest GUI-thread stall (goal: under 16 ms), the eleven preset thumbnails; then the time of one
# render of the same 1080-px base beside ImageMagick applying like settings (brightness and
# contrast, saturation, a sigmoidal tone curve for highlights and shadows, an unsharp mask), one
# process per change as a per-change renderer would run it.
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate="$work/12mp.jpg" --width=4000 --height=3000
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000

for photo in 12mp 48mp; do
  echo "== $photo.jpg ($(stat -c %s "$work/$photo.jpg") bytes)"
  out="$("$bench" --drag="$work/$photo.jpg" --base-out="$work/$photo-base.ppm")"
  echo "$out" | sed 's/^/   /'
  ours=$(echo "$out" | sed -n 's/.*median \([0-9.]*\) ms a render.*/\1/p')
  # The drag's last values over the film preset: brightness 0.2, contrast 1.08, saturation 1.12,
  # highlights 0.82 and shadows 0.4 (a gentle S curve), sharpening 0.4.
  runs=10
  start=$(date +%s.%N)
  for i in $(seq "$runs"); do
    "$magick" "$work/$photo-base.ppm" -brightness-contrast 20x8 -modulate 100,112 \
      -sigmoidal-contrast 2x50% -unsharp 0x1+0.4+0 "$work/im.ppm"
  done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n="$runs" -v o="$ours" 'BEGIN {
    m = (e - s) * 1000 / n
    printf "   ImageMagick on the same base: %.1f ms a render (one process per change); Tolvane %.1f ms; ratio %.1fx\n", m, o, m / o }'
done
