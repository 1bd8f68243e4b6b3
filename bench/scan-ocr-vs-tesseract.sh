#!/usr/bin/env bash
# The scan tool's text recognition beside the tesseract command on the same generated pages (an A4
# page at 300 dpi and a 12 MP photo of it, straightened): texts compared after the Han rule (no
# blank between two Han characters), times side by side with the engine's set-up timed apart (ours
# on a small picture first, theirs as the run on an empty picture). Then the character error rate
# of every case, and a PDF of 20 scanned pages beside img2pdf (time, size).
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
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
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

# One thread for the peer as for ours: OpenMP teams on a busy machine spin and slow it many times.
export OMP_THREAD_LIMIT=1

ms() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.0f", (e - s) * 1000 }'; }

start=$(date +%s.%N); tesseract "$work/blank.png" - -l chi_sim+eng --oem 1 --psm 3 >/dev/null 2>&1; end=$(date +%s.%N)
their_setup=$(ms "$start" "$end")
for page in a4.png photo-page.png; do
  line=$("$bench" --recognize="$work/$page" --out="$work/$page.ours.txt")
  ours=$(sed -n 's/.*recognition \([0-9]*\) ms.*/\1/p' <<<"$line")
  start=$(date +%s.%N)
  tesseract "$work/$page" - -l chi_sim+eng --oem 1 --psm 3 -c preserve_interword_spaces=1 >"$work/$page.theirs.txt" 2>/dev/null
  end=$(date +%s.%N)
  total=$(ms "$start" "$end")
  theirs=$((total - their_setup))
  if [[ "$(normalise "$work/$page.ours.txt")" == "$(normalise "$work/$page.theirs.txt")" ]]; then same="equal"; else same="DIFFERENT"; fi
  echo "== $page: Tolvane $line"
  awk -v o="$ours" -v t="$theirs" -v a="$total" -v s="$their_setup" -v same="$same" 'BEGIN {
    printf "   tesseract: %d ms in all, set-up %d ms, recognition %d ms; Tolvane/tesseract %.2fx; texts %s\n", a, s, t, o / (t > 0 ? t : 1), same }'
  [[ "$same" == equal ]] || diff <(normalise "$work/$page.ours.txt") <(normalise "$work/$page.theirs.txt") | head -20 || true
done

echo "== accuracy"
"$bench" --accuracy="$work"

echo "== PDF of $count scanned pages"
"$bench" --pages="$work/pages" --count="$count" >/dev/null
echo "   Tolvane: $("$bench" --pdf="$work/pages" --out="$work/ours")"
start=$(date +%s.%N); img2pdf "$work"/pages/*.jpg -o "$work/theirs.pdf"; end=$(date +%s.%N)
echo "   img2pdf: $count pages: $(ms "$start" "$end") ms, $(stat -c %s "$work/theirs.pdf") bytes (pictures kept as they are)"
