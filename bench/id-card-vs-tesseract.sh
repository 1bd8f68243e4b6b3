#!/usr/bin/env bash
# Reading orientation of identity cards: generated card photos at four turns (a quarter of them
# each), through our card detection on two cores (ms per card, cut out, upright), and the same
# cards through tesseract's orientation and script detection (`tesseract --psm 0`), which is right
# when the turn it reports undoes the card's turn. Tesseract is given each card alone, turned as in
# its photo: on the whole photo it finds too few characters and answers nothing (ours does more:
# it finds and cuts the card out of the whole photo). Timed as one process a card on both sides,
# all cards in turn, on the same two cores, interleaved over PAIRS pairs (default 3): the median
# ratio ours/tesseract of wall and processor time.
#   usage: bench/id-card-vs-tesseract.sh [photos (default 16)] [build folder (default build)]
# Needs tesseract-ocr and tesseract-ocr-osd (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-16}"
build="${2:-build}"
bench="$build/bench/tolvane_id_card_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/tesseract; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
cores="taskset -c 0,1"
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
"$bench" --generate="$work/cards" --count="$count"

echo "== ours, 2 cores, all cards in one process (accuracy)"
$cores "$bench" --cards="$work/cards" | tail -1

echo "== tesseract --psm 0, 2 cores (accuracy)"
right=0; total=0
for photo in "$work"/cards/card-*-card-t?.png; do
  turns="${photo: -5:1}"
  # A photo turned t quarter turns clockwise is reported as "Rotate: 90·t" (the turn tesseract
  # finds in the text; a picture turned a quarter clockwise reads "Rotate: 90").
  want=$(( (90 * turns) % 360 ))
  got=$($cores tesseract "$photo" - --psm 0 2>/dev/null | sed -n 's/^Rotate: \([0-9]*\)/\1/p' || true)
  total=$((total + 1))
  [[ "$got" == "$want" ]] && right=$((right + 1))
done
awk -v r="$right" -v t="$total" 'BEGIN { printf "cards: %d, upright %d (%.0f %%)\n", t, r, 100 * r / t }'

# Both sides on the same two cores, at their default threads (OpenMP takes as many as it may use).
pairs_compare "$count cards, one process a card, 2 cores" -- \
  $cores bash -c 'for p in "$2"/card-[0-9][0-9][0-9]-t?.png; do "$1" --cards="$p" >/dev/null || exit 1; done' _ "$bench" "$work/cards" -- \
  $cores bash -c 'for p in "$1"/card-*-card-t?.png; do tesseract "$p" - --psm 0 >/dev/null 2>&1 || true; done' _ "$work/cards"

echo "== frame analysis"
$cores "$bench" --frames --count=30
pairs_summary
