#!/usr/bin/env bash
# The scan tool's text recognition beside the tesseract command on the same generated pages (an A4
# page at 300 dpi and a 12 MP photo of it, straightened): each side a whole process that decodes
# the page, sets its engine up and reads the page once, both at their default threads (ours reads
# with one OpenMP thread by design; the tesseract command takes a team of as many as there are
# cores, which spins on a busy machine; OMP_THREAD_LIMIT, when set, reaches both sides alike),
# interleaved over PAIRS pairs (default 3): the median ratio ours/tesseract of wall and processor
# time, and the texts compared after the Han rule (no blank between two Han characters). Then the
# character error rate of every case, and a PDF of 20 scanned pages beside img2pdf, also whole processes
# interleaved (ours re-encodes each page for sharing; img2pdf embeds the JPEGs as they are).
#   usage: bench/scan-ocr-vs-tesseract.sh [build folder (default build)] [pages (default 20)]
# Needs tesseract-ocr and img2pdf (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
count="${2:-20}"
bench="$build/bench/tolvane_scan_ocr_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/tesseract /usr/bin/img2pdf; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
"$bench" --generate="$work" >/dev/null
# The straightened photo page as both sides read it.
"$bench" --straightened="$work/photo.jpg" --out="$work/photo-page.png" >/dev/null

# No blank between two Han characters, lines trimmed, empty lines dropped.
normalise() {
  python3 -c '
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
han = r"[\u3400-\u9fff\uf900-\ufaff]"
lines = []
for line in text.splitlines():
    line = re.sub(r"(?<=" + han + r")\s+(?=" + han + r")", "", line.strip())
    if line:
        lines.append(line)
print("\n".join(lines))' "$1"
}

for page in a4.png photo-page.png; do
  pairs_compare "text of $page" -- \
    "$bench" --recognize="$work/$page" --out="$work/$page.ours.txt" --whole -- \
    tesseract "$work/$page" "$work/$page.theirs" -l chi_sim+eng --oem 1 --psm 3 -c preserve_interword_spaces=1
  if [[ "$(normalise "$work/$page.ours.txt")" == "$(normalise "$work/$page.theirs.txt")" ]]; then
    echo "   texts equal"
  else
    echo "   texts DIFFERENT:"
    diff <(normalise "$work/$page.ours.txt") <(normalise "$work/$page.theirs.txt") | head -20 || true
  fi
done

echo "== accuracy"
"$bench" --accuracy="$work"

echo "== PDF of $count scanned pages"
"$bench" --pages="$work/pages" --count="$count" >/dev/null
clear_pdfs() { if [[ $1 == ours ]]; then rm -rf "$work/ours"; else rm -f "$work/theirs.pdf"; fi; }
pairs_before=clear_pdfs
pairs_compare "PDF of $count scanned pages" -- \
  "$bench" --pdf="$work/pages" --out="$work/ours" -- \
  img2pdf "$work"/pages/*.jpg -o "$work/theirs.pdf"
pairs_before=""
echo "   ours: $(cat "$pairs_dir/ours.out"); img2pdf: $(stat -c %s "$work/theirs.pdf") bytes (pictures kept as they are)"
pairs_summary
