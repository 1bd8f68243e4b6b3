#!/usr/bin/env bash
# The resize export of a 24-megapixel JPEG at 1080 pixels beside vipsthumbnail, which shrinks
# JPEGs as it decodes them, on the same generated photo: the export of the whole photo at 1080x720
# (no turn) and vipsthumbnail --size 1080x720, both at quality 90, each a whole process (decode,
# scale, encode, write), interleaved over ROUNDS pairs: the median ratio ours/vipsthumbnail of
# wall and processor time (goal: at most 1.2x) and peak resident memory.
#   usage: bench/resize-export-vs-vipsthumbnail.sh [rounds (default 5)] [build folder (default build)]
# Needs libvips-tools (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
build="${2:-build}"
bench="$build/bench/tolvane_image_resize_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/vipsthumbnail /usr/bin/vipsheader /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
PAIRS="$rounds"
source bench/lib/pairs.sh

work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
trap 'exit 130' INT TERM
"$bench" --generate="$work/24mp.jpg" --width=6000 --height=4000
echo "== source: 6000x4000 JPEG, $(stat -c %s "$work/24mp.jpg") bytes"
cat "$work/24mp.jpg" >/dev/null

pairs_compare "24 MP JPEG to 1080x720 at quality 90" -- \
  "$bench" --export="$work/24mp.jpg" --width=1080 --height=720 --turns=0 --whole -- \
  vipsthumbnail "$work/24mp.jpg" --size 1080x720 -o "$work/vt.jpg[Q=90]"
echo "   ours: $(cat "$pairs_dir/ours.out")"
echo "   vipsthumbnail: $(vipsheader -f width "$work/vt.jpg")x$(vipsheader -f height "$work/vt.jpg"), $(stat -c %s "$work/vt.jpg") bytes"
