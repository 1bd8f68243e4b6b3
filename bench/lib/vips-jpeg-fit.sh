#!/usr/bin/env bash
# The peer of a fit to a byte budget, doing the same search with vips: the picture decoded once
# into vips's own format, then the best quality between 5 and 98 found by a ten-step bisection of
# `vips jpegsave` encodings, and when even quality 5 is over the budget, the picture made 15 %
# smaller per side (from the decoded original each time) and searched again. The result is OUT.
#   usage: bench/lib/vips-jpeg-fit.sh IN OUT BUDGET-BYTES
set -euo pipefail
in="$1" out="$2" budget="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/vips-fit.XXXXXX")"
trap 'rm -rf "$work"' EXIT
vips copy "$in" "$work/source.v"
size() { stat -c %s "$1"; }
encode() { vips jpegsave "$1" "$2" --Q "$3" --strip; }
picture="$work/source.v"
scale=1
for _ in $(seq 1 40); do
  encode "$picture" "$work/low.jpg" 5
  if (( $(size "$work/low.jpg") <= budget )); then
    low=5 high=98 best="$work/low.jpg"
    for _ in $(seq 1 10); do
      (( high - low > 1 )) || break
      q=$(( (low + high) / 2 ))
      encode "$picture" "$work/try.jpg" "$q"
      if (( $(size "$work/try.jpg") <= budget )); then
        low=$q; mv "$work/try.jpg" "$work/best.jpg"; best="$work/best.jpg"
      else
        high=$q
      fi
    done
    cp "$best" "$out"
    exit 0
  fi
  scale=$(awk -v s="$scale" 'BEGIN { printf "%.6f", s * 0.85 }')
  vips resize "$work/source.v" "$work/scaled.v" "$scale"
  picture="$work/scaled.v"
done
echo "vips-jpeg-fit: nothing fits $budget bytes" >&2
exit 1
