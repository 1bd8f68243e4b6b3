#!/usr/bin/env bash
# The stamp service beside qpdf and pdftoppm on the same generated files, in one run:
#  1. a 200-page text document stamped on every page (watermark and signature) beside
#     qpdf --overlay stamp.pdf --repeat=1 with the same stamp: time per page, output bytes,
#     peak resident memory, and whether pdftotext reads the same text from both outputs;
#  2. the live preview's first picture of a heavy vector page (as QPdfWriter writes it, with an
#     ICC-based colour per stroke, and in plain DeviceRGB): the first picture (drawn so far) and
#     the whole page, beside pdftoppm -scale-to 1000 (the preview's size).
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

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pages=200
"$bench" --make-pdf="$work/text.pdf" --pages=$pages
"$bench" --make-stamp="$work/stamp.pdf"
"$bench" --make-heavy="$work/heavy.pdf"
"$bench" --make-heavy-rgb="$work/heavy-rgb.pdf"
echo "   input: $pages pages, $(stat -c %s "$work/text.pdf") bytes"

echo "== stamping every page"
/usr/bin/time -f "%e %M" -o "$work/ours.time" "$bench" --stamp="$work/text.pdf" --output="$work/ours.pdf"
/usr/bin/time -f "%e %M" -o "$work/qpdf.time" qpdf "$work/text.pdf" --overlay "$work/stamp.pdf" --repeat=1 -- "$work/qpdf.pdf"
for who in ours qpdf; do
  read -r seconds kilobytes < "$work/$who.time"
  awk -v w="$who" -v s="$seconds" -v p="$pages" -v b="$(stat -c %s "$work/$who.pdf")" -v k="$kilobytes" \
    'BEGIN { printf "%s: %.3f s (process), %.2f ms/page, %d bytes, peak %d MB\n", w, s, s * 1000 / p, b, k / 1024 }'
done
pdftotext "$work/ours.pdf" "$work/ours.txt"
pdftotext "$work/qpdf.pdf" "$work/qpdf.txt"
if cmp -s "$work/ours.txt" "$work/qpdf.txt"; then echo "pdftotext: equal"; else echo "pdftotext: DIFFERENT"; fi

for heavy in heavy heavy-rgb; do
  echo "== first preview picture of a heavy vector page ($heavy: 40,000 strokes)"
  "$bench" --preview="$work/$heavy.pdf"
  "$bench" --render="$work/$heavy.pdf" --width=1000
  # The preview renders pages fitted into 1000 × 1000 pixels (sharp on a 2× screen).
  /usr/bin/time -f "%e %M" -o "$work/ppm.time" pdftoppm -png -scale-to 1000 -f 1 -l 1 "$work/$heavy.pdf" "$work/$heavy"
  read -r seconds kilobytes < "$work/ppm.time"
  echo "pdftoppm -scale-to 1000: $seconds s, peak $((kilobytes / 1024)) MB"
done
