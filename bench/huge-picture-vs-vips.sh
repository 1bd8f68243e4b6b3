#!/usr/bin/env bash
# The photo analyses over a library that holds one huge PNG beside vipsthumbnail on the same file,
# interleaved in one run: for an interlaced and a plain 8-bit RGB PNG of SIDE x SIDE pixels, in
# turn, vipsthumbnail -s 96 (time and peak resident memory) and tolvane_huge_picture_bench (the
# PNG's own 96-pixel thumbnail and quality input, then the four analyses over the library with
# twelve ordinary photos), ROUNDS times; then the ratios of the PNG's thumbnail to vipsthumbnail.
# Goal: at most 2x vipsthumbnail's time and at most 300 MB.
#   usage: bench/huge-picture-vs-vips.sh [side (default 16000)] [rounds (default 2)] [build folder (default build)]
# Needs libvips-tools (scripts/install-deps.sh). The PNGs (about 1 GB together at 16000) go into a
# new folder in $TMPDIR (else /var/tmp), removed at the end, also when the run is stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
side="${1:-16000}"
rounds="${2:-2}"
build="${3:-build}"
bench="$build/bench/tolvane_huge_picture_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/vipsthumbnail /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/var/tmp}/huge-picture-vs-vips.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

for kind in interlaced plain; do
  "$bench" --write-png "$work/$kind.png" "$side" "$kind"
  echo "== $kind $side x $side PNG: $(stat -c %s "$work/$kind.png") bytes"
done
cat "$work"/*.png >/dev/null

for round in $(seq "$rounds"); do
  for kind in interlaced plain; do
    echo "-- round $round, $kind"
    /usr/bin/time -f "%e %M" -o "$work/time" vipsthumbnail -s 96 -o "$work/vips.jpg" "$work/$kind.png"
    read -r seconds kilobytes <"$work/time"
    echo "vipsthumbnail -s 96: $seconds s, peak $((kilobytes / 1024)) MB"
    echo "$kind vips $seconds $((kilobytes / 1024))" >>"$work/figures"
    "$bench" --png="$work/$kind.png" | tee "$work/ours.txt" | sed -n '/^|/p'
    awk -v k="$kind" -F'|' '/quality input/ { gsub(/[ sMB]/, "", $3); gsub(/[ sMB]/, "", $4); print k, "ours", $3, $4 }' \
      "$work/ours.txt" >>"$work/figures"
  done
done

echo
echo "== the PNG's 96-pixel thumbnail beside vipsthumbnail -s 96 (medians of $rounds rounds)"
for kind in interlaced plain; do
  awk -v k="$kind" -f bench/median.awk -f /dev/stdin "$work/figures" <<'EOF'
    $1 == k { t[$2] = t[$2] " " $3; m[$2] = m[$2] " " $4 }
    END {
      ot = median(t["ours"]); vt = median(t["vips"]); om = median(m["ours"]); vm = median(m["vips"])
      printf "%-10s tolvane %.2f s, %d MB; vipsthumbnail %.2f s, %d MB; time %.2fx, memory %.2fx\n", k, ot, om, vt, vm, ot / vt, om / vm
    }
EOF
done
