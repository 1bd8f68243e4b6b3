#!/usr/bin/env bash
# The page organiser beside the usual command-line tools, on the same generated document in one
# run, each side a whole process, interleaved over PAIRS pairs (default 3) with the median ratio
# ours/peer of wall and processor time and peak memory:
#  1. a 500-page document opened in the organiser until its first grid screen is painted with
#     its page pictures, beside pdftoppm -png -scale-to 160 for the pages of that screen;
#  2. an export of 1,000 pages (every page twice, the second copy turned 90°) beside the same
#     job with the qpdf command (--pages with repeated pages, --rotate) (size).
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

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
"$maker" --make-pdf="$work/doc.pdf" --pages=500
echo "   source: 500 pages, $(wc -c < "$work/doc.pdf") bytes"

# How many pages the first screen shows (one run, not timed).
line=$("$bench" --open="$work/doc.pdf")
echo "   $line"
screen=$(echo "$line" | sed -n 's/.*first grid screen (\([0-9]*\) pages).*/\1/p')
clear_first() { [[ $1 == peer ]] && rm -rf "$work/first" && mkdir -p "$work/first"; return 0; }
pairs_before=clear_first
pairs_compare "open 500 pages until the first screen of $screen page pictures is painted, beside pdftoppm -scale-to 160 of those pages" -- \
  "$bench" --open="$work/doc.pdf" -- \
  pdftoppm -png -scale-to 160 -f 1 -l "$screen" "$work/doc.pdf" "$work/first/page"
pairs_before=""

pages=$(seq 1 500 | awk '{ printf "%s%d,%d", (NR > 1 ? "," : ""), $1, $1 }')
turned=$(seq 2 2 1000 | paste -sd, -)
pairs_compare "export of 1,000 pages with duplicates and turns, beside qpdf --pages --rotate" -- \
  "$bench" --export="$work/doc.pdf" --copies=2 -- \
  qpdf --empty --pages "$work/doc.pdf" "$pages" -- --rotate=+90:"$turned" "$work/qpdf.pdf"
echo "   ours: $(cat "$pairs_dir/ours.out"); qpdf: $(stat -c %s "$work/qpdf.pdf") bytes, $(qpdf --show-npages "$work/qpdf.pdf") pages"
pairs_summary
