#!/usr/bin/env bash
# The stamp service beside qpdf and pdftoppm on the same generated files, each side a whole
# process, interleaved over PAIRS pairs (default 3) with the median ratio ours/peer of wall and
# processor time:
#  1. a 200-page text document stamped on every page (watermark and signature) beside
#     qpdf --overlay stamp.pdf --repeat=1 with the same stamp: output bytes, peak resident memory,
#     and whether pdftotext reads the same text from both outputs;
#  2. the first page of a heavy vector page (as QPdfWriter writes it, with an ICC-based colour per
#     stroke, and in plain DeviceRGB) drawn 1000 pixels wide and written as PNG beside
#     pdftoppm -png -scale-to-x 1000 (goal: at most 1.5x its whole process, peak at most 2x; ours
#     writes the PNG at zlib's fastest level, pdftoppm at its best); then, ours alone, the live
#     preview's first picture.
#   usage: bench/pdf-stamp-vs-tools.sh [build folder (default build)]
# Needs qpdf and poppler-utils (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_pdf_stamp_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/qpdf /usr/bin/pdftoppm /usr/bin/pdftotext /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
pages=200
"$bench" --make-pdf="$work/text.pdf" --pages=$pages
"$bench" --make-stamp="$work/stamp.pdf"
"$bench" --make-heavy="$work/heavy.pdf"
"$bench" --make-heavy-rgb="$work/heavy-rgb.pdf"
echo "   input: $pages pages, $(stat -c %s "$work/text.pdf") bytes"

pairs_compare "stamping every page of $pages" -- \
  "$bench" --stamp="$work/text.pdf" --output="$work/ours.pdf" -- \
  qpdf "$work/text.pdf" --overlay "$work/stamp.pdf" --repeat=1 -- "$work/qpdf.pdf"
awk -v o="$pairs_ours_wall" -v q="$pairs_peer_wall" -v p="$pages" \
  'BEGIN { if (o != "") printf "   per page: ours %.2f ms, qpdf %.2f ms (whole processes)\n", o * 1000 / p, q * 1000 / p }'
echo "   bytes: ours $(stat -c %s "$work/ours.pdf"), qpdf $(stat -c %s "$work/qpdf.pdf")"
pdftotext "$work/ours.pdf" "$work/ours.txt"
pdftotext "$work/qpdf.pdf" "$work/qpdf.txt"
if cmp -s "$work/ours.txt" "$work/qpdf.txt"; then echo "   pdftotext: equal"; else echo "   pdftotext: DIFFERENT"; fi

for heavy in heavy heavy-rgb; do
  pairs_goal="whole process <= 1.5x, peak <= 2x"
  pairs_compare "the heavy vector page ($heavy: 40,000 strokes) 1000 px wide as PNG" -- \
    "$bench" --render="$work/$heavy.pdf" --width=1000 --out="$work/$heavy-ours.png" -- \
    pdftoppm -png -scale-to-x 1000 -scale-to-y -1 -f 1 -l 1 -singlefile "$work/$heavy.pdf" "$work/$heavy-ppm"
  echo "   outputs: ours $(file -b "$work/$heavy-ours.png" | cut -d, -f2-3), pdftoppm $(file -b "$work/$heavy-ppm.png" | cut -d, -f2-3)"
  echo "== first preview picture of $heavy (ours alone)"
  "$bench" --preview="$work/$heavy.pdf" | sed 's/^/   /'
done
pairs_summary
