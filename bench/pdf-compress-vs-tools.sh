#!/usr/bin/env bash
# PDF compression and passwords beside the usual command-line tools, on the same generated
# files in one run, each side a whole process, interleaved over PAIRS pairs (default 3) with the
# median ratio ours/peer of wall and processor time and peak resident memory:
#  1. a 100 MB document protected (AES-256) and unlocked beside
#     qpdf --encrypt u u 256 -- and qpdf --password=u --decrypt (same encryption);
#  2. a 100-page mixed document (text and photo pages) and a 1,000-page scan compressed at the
#     standard level beside gs -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook (sizes), the light and
#     strong levels once each; every output's pages are rendered with pdftoppm to show that they
#     all draw.
#   usage: bench/pdf-compress-vs-tools.sh [build folder (default build)]
# Needs qpdf, ghostscript and poppler-utils (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_pdf_compress_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/qpdf /usr/bin/gs /usr/bin/pdftoppm /usr/bin/pdfinfo /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
mkdir -p "$work/out"
ours() { # label-free run of the bench; prints its line and leaves the output path in $last
  local line; line=$("$bench" "$@")
  echo "$line" | head -1
  last=$(echo "$line" | sed -n 's/^output //p')
}
pages_drawn() { # file: how many pages pdftoppm draws, of how many
  rm -rf "$work/ppm" && mkdir -p "$work/ppm"
  pdftoppm -r 6 -gray "$1" "$work/ppm/p" 2>/dev/null || true
  echo "   pages drawn by pdftoppm: $(ls "$work/ppm" | wc -l) of $(pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}')"
}

clear_out() { if [[ $1 == ours ]]; then rm -rf "$work/out"/*; else rm -f "$work/qpdf-enc.pdf" "$work/qpdf-dec.pdf" "$work/gs.pdf"; fi; }
output_of() { sed -n 's/^output //p' "$pairs_dir/ours.out"; }
echo "== passwords on 100 MB"
"$bench" --make-noise="$work/big.pdf" --megabytes=100
echo "   source: $(stat -c %s "$work/big.pdf") bytes"
pairs_before=clear_out
pairs_compare "protect 100 MB with AES-256" -- \
  "$bench" --protect="$work/big.pdf" --password=u --out="$work/out" -- \
  qpdf --encrypt u u 256 -- "$work/big.pdf" "$work/qpdf-enc.pdf"
protected="$work/protected.pdf"
cp "$(output_of)" "$protected"
qpdf --show-encryption --password=u "$protected" | grep -E "^R =|method" | sed 's/^/   ours: /'
qpdf --show-encryption --password=u "$work/qpdf-enc.pdf" | grep -E "^R =|method" | sed 's/^/   qpdf: /'
pairs_compare "unlock 100 MB" -- \
  "$bench" --unlock="$protected" --password=u --out="$work/out" -- \
  qpdf --password=u --decrypt "$protected" "$work/qpdf-dec.pdf"

compress_all() { # file, label
  echo "== $2: $(stat -c %s "$1") bytes, $(pdfinfo "$1" | awk '/^Pages:/ {print $2}') pages"
  pairs_before=clear_out
  pairs_compare "$2 at the standard level, beside gs pdfwrite /ebook" -- \
    "$bench" --compress="$1" --level=standard --out="$work/out" -- \
    gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite -dPDFSETTINGS=/ebook -o "$work/gs.pdf" "$1"
  pairs_before=""
  echo "   sizes: ours $(stat -c %s "$(output_of)"), gs $(stat -c %s "$work/gs.pdf")"
  pages_drawn "$(output_of)"
  pages_drawn "$work/gs.pdf"
  for level in light strong; do
    ours --compress="$1" --level="$level" --out="$work/out"
    pages_drawn "$last"
    [[ "$last" == "$work/out/"* ]] && rm -f "$last"
  done
  rm -f "$work/gs.pdf"
}

"$bench" --make-mixed="$work/mixed.pdf" --pages=100
compress_all "$work/mixed.pdf" "100-page mixed document"
"$bench" --make-scan="$work/scan.pdf" --pages=1000
compress_all "$work/scan.pdf" "1,000-page scan"
pairs_summary
