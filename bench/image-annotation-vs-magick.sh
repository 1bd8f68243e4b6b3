#!/usr/bin/env bash
# The annotation tool on generated photos: a 48 MP photo with 100 layers exported at full size
# beside ImageMagick drawing the same primitives on the same file (time, peak memory, each in its
# own process), canvas frames with 50 layers at 12 MP (goal: under 16 ms) and the longest
# GUI-thread stall while the screen loads the 48 MP photo. ImageMagick's own resource limits are
# printed with the figures.
#   usage: bench/image-annotation-vs-magick.sh [build folder (default build)]
# Needs imagemagick and time (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_image_annotation_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$magick" /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate="$work/48mp.jpg" --width=8000 --height=6000
"$bench" --generate="$work/12mp.jpg" --width=4000 --height=3000
mkdir -p "$work/out"

echo "== ImageMagick's limits"
"$magick" -list resource | sed -n 's/^ *\(Width\|Height\|Area\|Memory\|Map\|Disk\|Thread\): */   \1 /p'

echo "== export: 48mp.jpg ($(stat -c %s "$work/48mp.jpg") bytes), 100 layers"
"$bench" --magick-args="$work/magick.args" --photo="$work/48mp.jpg" --out="$work/magick.jpg" --layers=100
mapfile -t args < "$work/magick.args"
runs=3
ours_ms=() ours_kb=() im_ms=() im_kb=()
for i in $(seq "$runs"); do
  rm -f "$work"/out/*
  /usr/bin/time -f "%e %M" -o "$work/t" "$bench" --export="$work/48mp.jpg" --out="$work/out" --layers=100 >/dev/null
  read -r s kb < "$work/t"; ours_ms+=("$(awk -v s="$s" 'BEGIN{print s*1000}')"); ours_kb+=("$kb")
  /usr/bin/time -f "%e %M" -o "$work/t" "$magick" "${args[@]}"
  read -r s kb < "$work/t"; im_ms+=("$(awk -v s="$s" 'BEGIN{print s*1000}')"); im_kb+=("$kb")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
om=$(median "${ours_ms[@]}"); ok=$(median "${ours_kb[@]}"); mm=$(median "${im_ms[@]}"); mk=$(median "${im_kb[@]}")
awk -v om="$om" -v ok="$ok" -v mm="$mm" -v mk="$mk" -v n="$runs" 'BEGIN {
  printf "   Tolvane      %6.0f ms, peak %4.0f MiB (median of %d)\n", om, ok / 1024, n
  printf "   ImageMagick  %6.0f ms, peak %4.0f MiB\n", mm, mk / 1024
  printf "   time ratio ImageMagick / Tolvane %.2fx, memory ratio %.2fx\n", mm / om, mk / ok }'
ours_file=$(ls "$work"/out/annotated-*.jpg)
echo "   outputs: $(/usr/bin/identify-im6.q16 -format '%wx%h %[quality]' "$ours_file") (Tolvane), $(/usr/bin/identify-im6.q16 -format '%wx%h %[quality]' "$work/magick.jpg") (ImageMagick)"

echo "== canvas frames: 12mp.jpg, 50 layers"
"$bench" --frame="$work/12mp.jpg" --layers=50 | sed 's/^/   /'

echo "== GUI stall while loading 48mp.jpg"
"$bench" --load-stall="$work/48mp.jpg" | sed 's/^/   /'
