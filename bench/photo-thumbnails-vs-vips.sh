#!/usr/bin/env bash
# Thumbnails per second of the photo library's renderer beside vipsthumbnail, on the same
# generated 4032 x 3024 JPEGs, one file after another in one process each.
#   usage: bench/photo-thumbnails-vs-vips.sh [count (default 200)] [build folder (default build)]
# Ours renders in memory, as 96 x 96 aspect fill (128 x 96, the whole photo) and aspect fit
# (96 x 72); vipsthumbnail fits 96 x 96 boxes (96 x 72) and also writes each one as a small JPEG.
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos" "$work/vips"
echo "== writing $count JPEGs of 4032 x 3024 into $work/photos"
"$bench" --generate="$work/photos" --count="$count"
# Both read the files from the page cache: read them once first.
cat "$work"/photos/*.jpg >/dev/null

echo "== tolvane"
"$bench" --render="$work/photos" --size=96
"$bench" --render="$work/photos" --size=96 --fit

echo "== vipsthumbnail --size 96x96"
start=$(date +%s.%N)
vipsthumbnail --size 96x96 -o "$work/vips/%s.jpg" "$work"/photos/*.jpg
end=$(date +%s.%N)
made=$(find "$work/vips" -name '*.jpg' | wc -l)
awk -v n="$made" -v s="$start" -v e="$end" \
  'BEGIN { printf "vipsthumbnail: %d thumbnails (96 px box) in %.2f s: %.1f thumbnails per second\n", n, e - s, n / (e - s) }'
