#!/usr/bin/env bash
# The resize export of a 24-megapixel JPEG at 1080 pixels beside vipsthumbnail, which shrinks
# JPEGs as it decodes them, on the same generated photo, interleaved: ROUNDS times the export of
# the whole photo at 1080x720 (no turn) and vipsthumbnail --size 1080x720, both at quality 90;
# time and peak resident memory of each, then the medians and their ratios (goal: at most 1.2x
# vipsthumbnail's time). Our time is the export's own; vipsthumbnail's includes its start-up.
#   usage: bench/resize-export-vs-vipsthumbnail.sh [rounds (default 5)] [build folder (default build)]
# Needs libvips-tools (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
build="${2:-build}"
bench="$build/bench/tolvane_image_resize_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/vipsthumbnail /usr/bin/vipsheader /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
"$bench" --generate="$work/24mp.jpg" --width=6000 --height=4000
echo "== source: 6000x4000 JPEG, $(stat -c %s "$work/24mp.jpg") bytes"
cat "$work/24mp.jpg" >/dev/null

for round in $(seq "$rounds"); do
  line="$("$bench" --export="$work/24mp.jpg" --width=1080 --height=720 --turns=0 --whole 2>/dev/null)"
  echo "$line"
  awk '{ for (i = 1; i <= NF; i++) if ($i == "peak") p = $(i + 1); print "ours", $2, p }' <<<"$line" >>"$work/figures"
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/time" vipsthumbnail "$work/24mp.jpg" --size 1080x720 -o "$work/vt.jpg[Q=90]"
  end=$(date +%s.%N)
  peak=$(($(cat "$work/time") / 1024))
  seconds=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.2f", e - s }')
  echo "vipsthumbnail: $seconds s, $(vipsheader -f width "$work/vt.jpg")x$(vipsheader -f height "$work/vt.jpg"), $(stat -c %s "$work/vt.jpg") bytes, peak $peak MB"
  echo "vips $seconds $peak" >>"$work/figures"
done

awk -f bench/median.awk -f /dev/stdin "$work/figures" <<'EOF'
  { t[$1] = t[$1] " " $2; m[$1] = m[$1] " " $3 }
  END {
    ot = median(t["ours"]); vt = median(t["vips"]); om = median(m["ours"]); vm = median(m["vips"])
    printf "== medians: tolvane %.2f s, %d MB; vipsthumbnail %.2f s, %d MB; time %.2fx, memory %.2fx\n", ot, om, vt, vm, ot / vt, om / vm
  }
EOF
