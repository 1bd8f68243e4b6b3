#!/usr/bin/env bash
# Document outlines on generated 12 MP photos with labels (wood, pale and cluttered desks, every
# other one photographed-looking, and blank desks), detected on two cores; then straightening and
# each page filter beside ImageMagick on the same photos and labelled quads at our output size, one
# process per page on both sides (decode JPEG, straighten, filter, write PPM/PGM), both on the same
# two cores: for each filter the pages' processes in turn on one side, then on the other,
# interleaved over PAIRS pairs (default 3), the median ratio ours/ImageMagick of wall and processor
# time; and PSNR of ImageMagick's straightened page against ours (a flipped or misplaced corner
# would drop it far below 20 dB).
#   usage: bench/document-scan-vs-magick.sh [documents (default 48)] [build folder (default build)]
#          [pages compared with ImageMagick (default 8)]
# Needs imagemagick (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-48}"
build="${2:-build}"
pages="${3:-8}"
bench="$build/bench/tolvane_document_scan_bench"
magick=/usr/bin/convert-im6.q16
compare=/usr/bin/compare-im6.q16
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" "$magick" "$compare"; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
cores="taskset -c 0,1"

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
# Qt warns on every start without a runtime folder; one private folder keeps the figures readable.
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
"$bench" --generate="$work/photos" --count="$count" --blank=$((count / 4)) --width=4000 --height=3000

echo "== detection, document mode, 2 cores"
$cores "$bench" --detect="$work/photos" | tail -1

echo "== straightening and filters beside ImageMagick ($pages photos, 2 cores)"
# One command a line for each side and filter, then each list run as one timed shell.
psnr_list=()
n=0
for filter in original enhanced blackAndWhite grayscale; do : >"$work/ours-$filter.cmds"; : >"$work/theirs-$filter.cmds"; done
while IFS=$'\t' read -r name kind desk look corners; do
  [[ "$kind" == document ]] || continue
  (( n < pages )) || break
  n=$((n + 1))
  photo="$work/photos/$name.jpg"
  read -r -a c <<<"$(tr ',' ' ' <<<"$corners")"
  # Our output size, which ImageMagick is asked for (one run, not timed).
  line=$("$bench" --straighten="$photo" --quad="$corners" --filter=original --out="$work/ours-original.ppm")
  size=$(sed -n 's/^size \([0-9]*\)x\([0-9]*\);.*/\1 \2/p' <<<"$line")
  read -r w h <<<"$size"
  points=$(awk -v W=4000 -v H=3000 -v w="$w" -v h="$h" -v x0="${c[0]}" -v y0="${c[1]}" -v x1="${c[2]}" -v y1="${c[3]}" \
    -v x2="${c[4]}" -v y2="${c[5]}" -v x3="${c[6]}" -v y3="${c[7]}" 'BEGIN {
      printf "%f,%f 0,0  %f,%f %d,0  %f,%f %d,%d  %f,%f 0,%d", x0*W, y0*H, x1*W, y1*H, w, x2*W, y2*H, w, h, x3*W, y3*H, h }')
  for filter in original enhanced blackAndWhite grayscale; do
    ext=ppm; [[ $filter == blackAndWhite || $filter == grayscale ]] && ext=pgm
    case $filter in
      original) look_args="" ;;
      enhanced) look_args="-brightness-contrast 4x23 -modulate 100,110 -unsharp 0x0.8+0.5+0" ;;
      blackAndWhite) look_args="-colorspace Gray -brightness-contrast 8x43" ;;
      grayscale) look_args="-colorspace Gray -sigmoidal-contrast 4x50% -brightness-contrast 0x13" ;;
    esac
    printf '%q --straighten=%q --quad=%q --filter=%q --out=%q >/dev/null || exit 1\n' "$bench" "$photo" "$corners" "$filter" \
      "$work/ours-$filter.$ext" >>"$work/ours-$filter.cmds"
    printf '%q %q -virtual-pixel white -define distort:viewport=%q -distort Perspective %q +repage %s %q || exit 1\n' \
      "$magick" "$photo" "${w}x${h}+0+0" "$points" "$look_args" "$work/theirs-$filter.$ext" >>"$work/theirs-$filter.cmds"
  done
  "$magick" "$photo" -virtual-pixel white -define distort:viewport="${w}x${h}+0+0" -distort Perspective "$points" +repage \
    "$work/theirs-original.ppm"
  psnr=$("$compare" -metric PSNR "$work/ours-original.ppm" "$work/theirs-original.ppm" null: 2>&1 || true)
  psnr_list+=("$psnr")
  printf '   %-36s %5dx%-5d PSNR %s dB\n' "$name" "$w" "$h" "$psnr"
done <"$work/photos/labels.tsv"
for filter in original enhanced blackAndWhite grayscale; do
  pairs_compare "$n pages straightened, filter $filter, one process a page, 2 cores" -- \
    $cores bash "$work/ours-$filter.cmds" -- \
    $cores bash "$work/theirs-$filter.cmds"
done
printf '%s\n' "${psnr_list[@]}" | awk '{ s += $1; if (min == "" || $1 < min) min = $1 } END {
  printf "   PSNR of the straightened page against ImageMagick: mean %.1f dB, lowest %.1f dB\n", s / NR, min }'
pairs_summary
