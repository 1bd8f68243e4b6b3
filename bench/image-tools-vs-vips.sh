#!/usr/bin/env bash
# Every image tool on a huge PNG beside vips on the same file: fit to 500 KB (beside the same
# search made of vips encodings, bench/lib/vips-jpeg-fit.sh), compress (standard
# level), convert to JPEG and to PNG, resize to 1080 x 1080 and enhance, each beside the vips
# command that does the nearest work, each side a whole process, interleaved over PAIRS pairs
# (default 3) with the median ratio ours/vips of wall and processor time and peak resident
# memory. Goal: no tool above twice one decoded frame (four bytes a pixel). Then a picture just over the program's limit, which every tool must refuse with a
# message naming the file.
#   usage: bench/image-tools-vs-vips.sh [side (default 16000)] [build folder (default build)]
# Needs libvips-tools (scripts/install-deps.sh). The PNGs go into a new folder in $TMPDIR (else
# /var/tmp), removed at the end, also when the run is stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
side="${1:-16000}"
build="${2:-build}"
bench="$build/bench/tolvane_huge_picture_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/vips /usr/bin/vipsthumbnail /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d "${TMPDIR:-/var/tmp}/image-tools-vs-vips.XXXXXX")"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
trap 'exit 130' INT TERM

"$bench" --write-png "$work/huge.png" "$side" plain
# Just over 268 megapixels, the most the program opens.
"$bench" --write-png "$work/over.png" 16400 plain
cat "$work"/*.png >/dev/null
echo "== $side x $side PNG, $(stat -c %s "$work/huge.png") bytes; one decoded frame: $((side * side * 4 / 1048576)) MB"

clear_out() { [[ $1 == peer ]] && rm -f "$work"/out.*; return 0; }
pairs_before=clear_out
for tool in fit compress convert-jpeg convert-png resize enhance; do
  case "$tool" in
    # The same search on both sides: a bisection of encodings to the budget, shrinking when needed.
    fit) label="a vips jpegsave bisection to 500 KB"; peer=(bench/lib/vips-jpeg-fit.sh "$work/huge.png" "$work/out.jpg" 500000) ;;
    compress) label="vips jpegsave --Q 65"; peer=(vips jpegsave "$work/huge.png" "$work/out.jpg" --Q 65) ;;
    convert-jpeg) label="vips jpegsave --Q 85"; peer=(vips jpegsave "$work/huge.png" "$work/out.jpg" --Q 85) ;;
    convert-png) label="vips pngsave"; peer=(vips pngsave "$work/huge.png" "$work/out.png") ;;
    resize) label="vipsthumbnail -s 1080"; peer=(vipsthumbnail -s 1080 -o "$work/out.jpg[Q=90]" "$work/huge.png") ;;
    enhance) label="vips sharpen"; peer=(vips sharpen "$work/huge.png" "$work/out.jpg[Q=92]") ;;
  esac
  pairs_compare "$tool on the $side x $side PNG, beside $label" -- \
    "$bench" --tool="$tool" --png="$work/huge.png" -- "${peer[@]}"
  echo "   ours: $(cat "$pairs_dir/ours.out")"
done
pairs_before=""

echo "== 16400 x 16400 PNG (over the limit)"
for tool in fit compress convert-jpeg convert-png resize enhance; do
  "$bench" --tool="$tool" --png="$work/over.png" 2>/dev/null | sed "s/^/   /"
done
pairs_summary
