#!/usr/bin/env bash
# The page organiser beside the usual command-line tools, on the same generated document in one
# run:
#  1. a 500-page document opened in the organiser (first grid screen painted, thumbnail cache)
#     beside pdftoppm -scale-to 160 for the pages of that screen and for every page;
#  2. an export of 1,000 pages (every page twice, the second copy turned 90°) beside the same
#     job with the qpdf command (--pages with repeated pages, --rotate) (time, size, memory).
#   usage: bench/pdf-organizer-vs-tools.sh [build folder (default build)]
# Needs qpdf and poppler-utils (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_pdf_organizer_bench"
maker="$build/bench/tolvane_pdf_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" "$maker" /usr/bin/qpdf /usr/bin/pdftoppm /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
measure() { # label, output, command…: wall time, peak memory and the output's size
  local label="$1" output="$2"; shift 2
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
  read -r seconds kilobytes < "$work/time"
  local bytes; bytes=$(du -cb $output 2>/dev/null | tail -1 | cut -f1)
  echo "$label: $seconds s, $bytes bytes, peak $((kilobytes / 1024)) MB"
}

"$maker" --make-pdf="$work/doc.pdf" --pages=500
echo "   source: 500 pages, $(wc -c < "$work/doc.pdf") bytes"

echo "== open in the organiser"
line=$("$bench" --open="$work/doc.pdf")
echo "$line"
screen=$(echo "$line" | sed -n 's/.*first grid screen (\([0-9]*\) pages).*/\1/p')
mkdir -p "$work/first" "$work/all"
measure "pdftoppm -scale-to 160, the first $screen pages" "$work/first" \
  pdftoppm -png -scale-to 160 -f 1 -l "$screen" "$work/doc.pdf" "$work/first/page"
measure "pdftoppm -scale-to 160, every page" "$work/all" pdftoppm -png -scale-to 160 "$work/doc.pdf" "$work/all/page"

echo "== export of 1,000 pages with duplicates and turns"
"$bench" --export="$work/doc.pdf" --copies=2
pages=$(seq 1 500 | awk '{ printf "%s%d,%d", (NR > 1 ? "," : ""), $1, $1 }')
turned=$(seq 2 2 1000 | paste -sd, -)
measure "qpdf --empty --pages (each page twice) --rotate=+90:(every second page)" "$work/qpdf.pdf" \
  qpdf --empty --pages "$work/doc.pdf" "$pages" -- --rotate=+90:"$turned" "$work/qpdf.pdf"
echo "   qpdf output pages: $(qpdf --show-npages "$work/qpdf.pdf")"
