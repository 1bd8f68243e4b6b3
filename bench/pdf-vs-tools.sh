#!/usr/bin/env bash
# The PDF engine beside the usual command-line tools, on the same generated files in one run, each
# side a whole process, interleaved over PAIRS pairs (default 3) with the median ratio ours/peer of
# wall and processor time:
#  1. two 1,000-page documents merged beside qpdf --empty --pages a b --, and one split into ten
#     ranges of 100 pages beside qpdf --split-pages=100 (output bytes, peak resident memory);
#  2. 30 camera photos of 12 MP to one PDF, originals kept, on the photos' own paper beside img2pdf
#     and on A4 with a 24-point margin beside img2pdf --pagesize A4 --border 24pt; the other
#     qualities and papers, which no peer makes, once each;
#  3. every page of a 300-page document drawn within 172 pixels and written as PNG beside
#     pdftoppm -png -scale-to 172; then, ours alone, the first painted page strip.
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

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT

"$bench" --make-pdf="$work/a.pdf" --pages=1000
"$bench" --make-pdf="$work/b.pdf" --pages=1000
pairs_compare "merge two 1,000-page documents" -- \
  "$bench" --merge="$work/a.pdf,$work/b.pdf" -- \
  qpdf --empty --pages "$work/a.pdf" "$work/b.pdf" -- "$work/merged.pdf"
echo "   ours: $(cat "$pairs_dir/ours.out"); qpdf: $(stat -c %s "$work/merged.pdf") bytes"
ranges="1-100, 101-200, 201-300, 301-400, 401-500, 501-600, 601-700, 701-800, 801-900, 901-1000"
clear_split() { [[ $1 == peer ]] && rm -rf "$work/split" && mkdir -p "$work/split"; return 0; }
pairs_before=clear_split
pairs_compare "split 1,000 pages into ten ranges of 100" -- \
  "$bench" --split="$work/a.pdf" --ranges="$ranges" -- \
  qpdf "$work/a.pdf" --split-pages=100 "$work/split/part-%d.pdf"
pairs_before=""
echo "   ours: $(cat "$pairs_dir/ours.out"); qpdf: $(ls "$work/split" | wc -l) files, $(cat "$work"/split/*.pdf | wc -c) bytes"

echo "== $count photos of 12 MP to one PDF"
mkdir -p "$work/photos"
"$photos" --generate="$work/photos/photo-00.jpg" --width=4000 --height=3000
for i in $(seq -w 1 $((count - 1))); do cp "$work/photos/photo-00.jpg" "$work/photos/photo-$i.jpg"; done
cat "$work"/photos/*.jpg >/dev/null
echo "   sources: $(cat "$work"/photos/*.jpg | wc -c) bytes"
pairs_compare "$count photos, originals, their own paper" -- \
  "$bench" --images="$work/photos" --quality=original --paper=original -- \
  img2pdf -o "$work/img2pdf.pdf" "$work"/photos/*.jpg
echo "   ours: $(cat "$pairs_dir/ours.out"); img2pdf: $(stat -c %s "$work/img2pdf.pdf") bytes"
pairs_compare "$count photos, originals, A4 with a 24-point margin" -- \
  "$bench" --images="$work/photos" --quality=original --paper=a4 -- \
  img2pdf --pagesize A4 --border 24pt:24pt -o "$work/img2pdf-a4.pdf" "$work"/photos/*.jpg
echo "   ours: $(cat "$pairs_dir/ours.out"); img2pdf: $(stat -c %s "$work/img2pdf-a4.pdf") bytes"
echo "== the other qualities and papers (ours alone, one run each)"
for quality in original sharing balanced; do
  for paper in original a4 a5; do
    [[ $quality == original && $paper != a5 ]] && continue
    "$bench" --images="$work/photos" --quality="$quality" --paper="$paper" | sed 's/^/   /'
  done
done

"$bench" --make-pdf="$work/strip.pdf" --pages=300
clear_pages() { if [[ $1 == ours ]]; then rm -rf "$work/ours-png"; else rm -rf "$work/ppm"; mkdir -p "$work/ppm"; fi; }
pairs_before=clear_pages
pairs_compare "every page of 300 within 172 px as PNG" -- \
  "$bench" --pages-png="$work/strip.pdf" --out="$work/ours-png" --side=172 -- \
  pdftoppm -png -scale-to 172 "$work/strip.pdf" "$work/ppm/page"
pairs_before=""
echo "   files: ours $(ls "$work/ours-png" | wc -l), pdftoppm $(ls "$work/ppm" | wc -l); first page: ours $(file -b "$work/ours-png/page-0001.png" | cut -d, -f2), pdftoppm $(file -b "$(ls "$work"/ppm/* | head -1)" | cut -d, -f2)"
echo "== page strip of a 300-page document (ours alone)"
"$bench" --strip="$work/strip.pdf" | sed 's/^/   /'
pairs_summary
