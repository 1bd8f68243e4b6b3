#!/usr/bin/env bash
# The scan import sheet's PDF load beside `pdftoppm -r 144` (the same pixels: twice the page's size
# in points) on one generated document: milliseconds per page on both sides, their ratio, and the
# peak resident memory of each (the sheet holds every page until it hands them over; pdftoppm
# writes each page out).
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
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$maker" --make-pdf="$work/doc.pdf" --pages="$pages"
cat "$work/doc.pdf" >/dev/null

echo "== $pages pages, $(wc -c <"$work/doc.pdf") bytes"
line=$("$bench" --import="$work/doc.pdf")
echo "   Tolvane:  $line"
ours=$(sed -n 's/.*, \([0-9.]*\) ms a page.*/\1/p' <<<"$line")
mkdir "$work/ppm"
/usr/bin/time -f "%e %M" -o "$work/time" pdftoppm -r 144 "$work/doc.pdf" "$work/ppm/page"
read -r seconds kilobytes <"$work/time"
theirs=$(awk -v s="$seconds" -v n="$pages" 'BEGIN { printf "%.1f", s * 1000 / n }')
echo "   pdftoppm -r 144: $pages pages in $(awk -v s="$seconds" 'BEGIN { printf "%.0f", s * 1000 }') ms, $theirs ms a page, peak $((kilobytes / 1024)) MB"
first=$(ls "$work"/ppm/* | head -1)
echo "   pdftoppm page size: $(head -c 20 "$first" | sed -n 2p) pixels (ours: twice the points, as requested)"
awk -v o="$ours" -v t="$theirs" 'BEGIN { printf "   Tolvane/pdftoppm time per page: %.2fx\n", o / t }'
