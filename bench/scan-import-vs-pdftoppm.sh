#!/usr/bin/env bash
# The scan import sheet's PDF load beside `pdftoppm -r 144` (the same pixels: twice the page's size
# in points) on one generated document, each side a whole process, interleaved over PAIRS pairs
# (default 3): the median ratio ours/pdftoppm of wall and processor time, milliseconds per page and
# the peak resident memory of each (the sheet holds every page until it hands them over; pdftoppm
# writes each page out as PPM).
#   usage: bench/scan-import-vs-pdftoppm.sh [pages (default 60)] [build folder (default build)]
# Needs poppler-utils (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
pages="${1:-60}"
build="${2:-build}"
bench="$build/bench/tolvane_document_scan_bench"
maker="$build/bench/tolvane_pdf_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" "$maker" /usr/bin/pdftoppm /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
"$maker" --make-pdf="$work/doc.pdf" --pages="$pages"
cat "$work/doc.pdf" >/dev/null

echo "== $pages pages, $(wc -c <"$work/doc.pdf") bytes"
clear_ppm() { [[ $1 == peer ]] && rm -rf "$work/ppm" && mkdir -p "$work/ppm"; return 0; }
pairs_before=clear_ppm
pairs_compare "$pages pages at twice their size, beside pdftoppm -r 144" -- \
  "$bench" --import="$work/doc.pdf" -- \
  pdftoppm -r 144 "$work/doc.pdf" "$work/ppm/page"
pairs_before=""
echo "   ours: $(cat "$pairs_dir/ours.out")"
awk -v o="$pairs_ours_wall" -v t="$pairs_peer_wall" -v n="$pages" \
  'BEGIN { if (o != "") printf "   whole process per page: ours %.1f ms, pdftoppm %.1f ms\n", o * 1000 / n, t * 1000 / n }'
first=$(ls "$work"/ppm/* | head -1)
echo "   pdftoppm page size: $(head -c 20 "$first" | sed -n 2p) pixels (ours: twice the points, as requested)"
pairs_summary
