#!/usr/bin/env bash
# The batch straightening run on generated 12 MP photos (documents on desks and a few blank desks)
# at 1, 2 and 4 lanes, beside `xargs -P` running ImageMagick on the same photos with our outlines
# and the same filter into PNG files: our batch as one whole process, the xargs tree as the
# other, interleaved over PAIRS pairs (default 3) with the median ratio ours/peer of wall and
# processor time; then, from one more run of ours, the share of PNG encoding in our lanes' time
# and the longest stall of the GUI thread.
#   usage: bench/scan-correct-vs-magick.sh [photos (default 40)] [build folder (default build)]
#          [filter (default enhanced)]
# Needs imagemagick (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-40}"
build="${2:-build}"
filter="${3:-enhanced}"
bench="$build/bench/tolvane_document_scan_bench"
magick=/usr/bin/convert-im6.q16
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" "$magick"; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi
"$bench" --generate="$work/photos" --count=$((count - count / 8)) --blank=$((count / 8)) --width=4000 --height=3000 >/dev/null

case $filter in
  original) look='' ;;
  enhanced) look='-brightness-contrast 4x23 -modulate 100,110 -unsharp 0x0.8+0.5+0' ;;
  blackAndWhite) look='-colorspace Gray -brightness-contrast 8x43' ;;
  grayscale) look='-colorspace Gray -sigmoidal-contrast 4x50% -brightness-contrast 0x13' ;;
esac
# One ImageMagick run: the photo straightened to our outline (or kept whole), filtered, as PNG.
cat >"$work/magick-one.sh" <<SCRIPT
#!/usr/bin/env bash
set -euo pipefail
name="\$1"; corners="\$2"
photo="$work/photos/\$name.jpg"
if [[ "\$corners" == none ]]; then
  exec "$magick" "\$photo" $look "$work/theirs/\${name}_corrected.png"
fi
read -r x0 y0 x1 y1 x2 y2 x3 y3 <<<"\$(tr ',' ' ' <<<"\$corners")"
read -r w h points <<<"\$(awk -v W=4000 -v H=3000 -v x0=\$x0 -v y0=\$y0 -v x1=\$x1 -v y1=\$y1 -v x2=\$x2 -v y2=\$y2 \
  -v x3=\$x3 -v y3=\$y3 'function d(ax, ay, bx, by) { return sqrt((ax - bx)^2 + (ay - by)^2) } BEGIN {
    w = int(d(x0*W, y0*H, x1*W, y1*H) > d(x3*W, y3*H, x2*W, y2*H) ? d(x0*W, y0*H, x1*W, y1*H) + 0.5 : d(x3*W, y3*H, x2*W, y2*H) + 0.5)
    h = int(d(x0*W, y0*H, x3*W, y3*H) > d(x1*W, y1*H, x2*W, y2*H) ? d(x0*W, y0*H, x3*W, y3*H) + 0.5 : d(x1*W, y1*H, x2*W, y2*H) + 0.5)
    printf "%d %d %f,%f,0,0,%f,%f,%d,0,%f,%f,%d,%d,%f,%f,0,%d", w, h, x0*W, y0*H, x1*W, y1*H, w, x2*W, y2*H, w, h, x3*W, y3*H, h }')"
exec "$magick" "\$photo" -virtual-pixel white -define distort:viewport="\${w}x\${h}+0+0" \
  -distort Perspective "\$points" +repage $look "$work/theirs/\${name}_corrected.png"
SCRIPT
chmod +x "$work/magick-one.sh"

echo "== $count photos of 12 MP, filter $filter"
# Our outlines for ImageMagick, from one run with two lanes (not timed).
mkdir -p "$work/ours"
echo "   $("$bench" --batch="$work/photos" --out="$work/ours" --lanes=2 --filter="$filter" --quads="$work/quads.tsv" || true)"
awk -F'\t' '{ print $1; print $2 }' "$work/quads.tsv" >"$work/quads.args"
clear_out() { local folder="$work/theirs"; [[ $1 == ours ]] && folder="$work/ours"; rm -rf "$folder"; mkdir -p "$folder"; }
pairs_before=clear_out
# A photo that fails is reported in our line and the output count, not taken as a failed run.
pairs_ours_ok="0 1"
for lanes in 1 2 4; do
  pairs_compare "$count photos straightened and filtered into PNG, $lanes lanes, beside xargs -P $lanes ImageMagick" -- \
    "$bench" --batch="$work/photos" --out="$work/ours" --lanes=$lanes --filter="$filter" --whole -- \
    xargs -a "$work/quads.args" -d '\n' -n 2 -P "$lanes" "$work/magick-one.sh"
  echo "   ours: $(cat "$pairs_dir/ours.out")"
  printf '   outputs: %d ours, %d theirs\n' "$(find "$work/ours" -type f | wc -l)" "$(ls "$work/theirs" | wc -l)"
done
pairs_before=""
pairs_summary
