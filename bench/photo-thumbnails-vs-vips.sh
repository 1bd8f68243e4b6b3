#!/usr/bin/env bash
# Thumbnails per second of the photo library's renderer beside vipsthumbnail, on the same
# generated 4032 x 3024 JPEGs, one file after another in one process each side, interleaved over
# PAIRS pairs (default 3): the median ratio ours/vipsthumbnail of wall and processor time. Both
# fit 96 x 96 boxes (96 x 72) and write each thumbnail as a JPEG at quality 75; ours as the library
# also makes them, 96 x 96 aspect fill (128 x 96, the whole photo), once in memory.
#   usage: bench/photo-thumbnails-vs-vips.sh [count (default 200)] [build folder (default build)]
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-200}"
build="${2:-build}"
bench="$build/bench/tolvane_photo_thumbnail_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_photo_thumbnail_bench" >&2
  exit 1
fi
if ! command -v vipsthumbnail >/dev/null; then
  echo "installing libvips-tools for vipsthumbnail"
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y libvips-tools
  else
    sudo apt-get install -y libvips-tools
  fi
fi

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
mkdir -p "$work/photos" "$work/vips"
echo "== writing $count JPEGs of 4032 x 3024 into $work/photos"
"$bench" --generate="$work/photos" --count="$count"
# Both read the files from the page cache: read them once first.
cat "$work"/photos/*.jpg >/dev/null

echo "== tolvane, aspect fill in memory (no peer)"
"$bench" --render="$work/photos" --size=96

clear_out() { local folder="$work/vips"; [[ $1 == ours ]] && folder="$work/ours"; rm -rf "$folder"; mkdir -p "$folder"; }
pairs_before=clear_out
pairs_compare "$count thumbnails within 96 x 96 written as JPEG, one process each side" -- \
  "$bench" --render="$work/photos" --size=96 --fit --out="$work/ours" -- \
  vipsthumbnail --size 96x96 -o "$work/vips/%s.jpg" "$work"/photos/*.jpg
pairs_before=""
echo "   ours: $(cat "$pairs_dir/ours.out"); vipsthumbnail: $(find "$work/vips" -name '*.jpg' | wc -l) thumbnails"
awk -v o="$pairs_ours_wall" -v v="$pairs_peer_wall" -v n="$count" \
  'BEGIN { if (o != "") printf "   whole processes: ours %.1f thumbnails per second, vipsthumbnail %.1f\n", n / o, n / v }'
pairs_summary
