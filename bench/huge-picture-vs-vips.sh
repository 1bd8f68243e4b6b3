#!/usr/bin/env bash
# The 96-pixel thumbnail of one huge PNG beside vipsthumbnail on the same file: for an interlaced
# and a plain 8-bit RGB PNG of SIDE x SIDE pixels, tolvane_huge_picture_bench --thumbnail (a
# library holding only the PNG opened with an empty cache, its 96-pixel thumbnail and quality
# input) and vipsthumbnail -s 96, each a whole process, interleaved over ROUNDS pairs (at least
# three): the median ratio ours/vipsthumbnail of wall and processor time, and peak resident
# memory. Goal: at most 2x vipsthumbnail's time and at most 300 MB. Then, once per PNG and with no
# peer, the four photo analyses over a library holding the PNG and twelve ordinary photos.
#   usage: bench/huge-picture-vs-vips.sh [side (default 16000)] [rounds (default 3)] [build folder (default build)]
# Needs libvips-tools (scripts/install-deps.sh). The PNGs (about 1 GB together at 16000) go into a
# new folder in $TMPDIR (else /var/tmp), removed at the end, also when the run is stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
side="${1:-16000}"
rounds="${2:-3}"
build="${3:-build}"
bench="$build/bench/tolvane_huge_picture_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/vipsthumbnail /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
(( rounds >= 3 )) || rounds=3
PAIRS="$rounds"
source bench/lib/pairs.sh

work="$(mktemp -d "${TMPDIR:-/var/tmp}/huge-picture-vs-vips.XXXXXX")"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
trap 'exit 130' INT TERM

for kind in interlaced plain; do
  "$bench" --write-png "$work/$kind.png" "$side" "$kind"
  echo "== $kind $side x $side PNG: $(stat -c %s "$work/$kind.png") bytes"
done
cat "$work"/*.png >/dev/null

for kind in interlaced plain; do
  pairs_compare "96-pixel thumbnail of the $kind $side x $side PNG" -- \
    "$bench" --thumbnail --png="$work/$kind.png" -- \
    vipsthumbnail -s 96 -o "$work/vips.jpg" "$work/$kind.png"
done

for kind in interlaced plain; do
  echo "== the photo analyses over a library holding the $kind PNG (ours alone, one run)"
  "$bench" --png="$work/$kind.png" | sed -n '/^|/p'
done
pairs_summary
