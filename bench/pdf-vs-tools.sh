#!/usr/bin/env bash
# The PDF engine beside the usual command-line tools, on the same generated files in one run:
#  1. two 1,000-page documents merged, and one split into 10 ranges, beside
#     qpdf --empty --pages … -- (time, output bytes, peak resident memory);
#  2. 30 camera photos of 12 MP to one PDF for each quality and paper beside img2pdf
#     (time, peak resident memory, output bytes);
#  3. the first painted page strip of a 300-page document beside pdftoppm -scale-to 172.
#   usage: bench/pdf-vs-tools.sh [photos (default 30)] [build folder (default build)]
# Needs qpdf, img2pdf and poppler-utils (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-30}"
build="${2:-build}"
bench="$build/bench/tolvane_pdf_bench"
photos="$build/bench/tolvane_image_compress_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" "$photos" /usr/bin/qpdf /usr/bin/img2pdf /usr/bin/pdftoppm /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
measure() { # label, command…: wall time, peak memory and the output's size
  local label="$1" output="$2"; shift 2
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
  read -r seconds kilobytes < "$work/time"
  local bytes; bytes=$(du -cb $output 2>/dev/null | tail -1 | cut -f1)
  echo "$label: $seconds s, $bytes bytes, peak $((kilobytes / 1024)) MB"
}

echo "== merge and split"
"$bench" --make-pdf="$work/a.pdf" --pages=1000
"$bench" --make-pdf="$work/b.pdf" --pages=1000
ranges="1-100, 101-200, 201-300, 301-400, 401-500, 501-600, 601-700, 701-800, 801-900, 901-1000"
"$bench" --merge="$work/a.pdf,$work/b.pdf"
measure "qpdf --empty --pages a b" "$work/merged.pdf" qpdf --empty --pages "$work/a.pdf" "$work/b.pdf" -- "$work/merged.pdf"
"$bench" --split="$work/a.pdf" --ranges="$ranges"
start=$(date +%s.%N)
for r in $(echo "$ranges" | tr -d ' ' | tr ',' ' '); do
  qpdf --empty --pages "$work/a.pdf" "$r" -- "$work/split-$r.pdf"
done
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v b="$(cat "$work"/split-*.pdf | wc -c)" \
  'BEGIN { printf "qpdf --empty --pages a RANGE, 10 runs: %.3f s, %d bytes\n", e - s, b }'

echo "== $count photos of 12 MP to one PDF"
mkdir -p "$work/photos"
"$photos" --generate="$work/photos/photo-00.jpg" --width=4000 --height=3000
for i in $(seq -w 1 $((count - 1))); do cp "$work/photos/photo-00.jpg" "$work/photos/photo-$i.jpg"; done
cat "$work"/photos/*.jpg >/dev/null
echo "   sources: $(cat "$work"/photos/*.jpg | wc -c) bytes"
for quality in original sharing balanced; do
  for paper in original a4 a5; do
    "$bench" --images="$work/photos" --quality="$quality" --paper="$paper"
  done
done
measure "img2pdf (originals embedded)" "$work/img2pdf.pdf" img2pdf -o "$work/img2pdf.pdf" "$work"/photos/*.jpg
measure "img2pdf --pagesize A4 --border 24pt" "$work/img2pdf-a4.pdf" \
  img2pdf --pagesize A4 --border 24pt:24pt -o "$work/img2pdf-a4.pdf" "$work"/photos/*.jpg

echo "== page strip of a 300-page document"
"$bench" --make-pdf="$work/strip.pdf" --pages=300
"$bench" --strip="$work/strip.pdf"
mkdir -p "$work/ppm"
measure "pdftoppm -scale-to 172, every page" "$work/ppm" pdftoppm -png -scale-to 172 "$work/strip.pdf" "$work/ppm/page"
