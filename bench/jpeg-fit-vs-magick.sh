#!/usr/bin/env bash
# JPEG "fit to a budget" beside ImageMagick's jpeg:extent on the real photographs listed in
# bench/budget-photos.tsv, photo by photo in one run: output bytes as a share of the budget and
# SSIM against the photo (FFmpeg's ssim filter, all planes), ours then ImageMagick's (with -strip,
# so that it too spends the budget on pixels alone); and the time, each side a whole process,
# interleaved over PAIRS pairs (default 3) for every photo: the median ratio ours/ImageMagick of
# wall and processor time per photo and the median of those over all photos. Goal: every photo
# whose best encoding (quality 0.98) is over the budget lands within 90-100 % of it, at an SSIM no
# lower than ImageMagick's.
#   usage: bench/jpeg-fit-vs-magick.sh [budget in bytes (default 500000)] [build folder (default build)]
# Needs imagemagick, ffmpeg and the photo packages (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
budget="${1:-500000}"
build="${2:-build}"
bench="$build/bench/tolvane_image_compress_bench"
photos="bench/budget-photos.tsv"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# ImageMagick itself, not a wrapper that may stand first on the PATH.
magick=/usr/bin/convert-im6.q16
for tool in "$bench" "$magick" /usr/bin/ffmpeg /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
trap 'exit 130' INT TERM

# SSIM of `b` against `a`, all planes.
clear_ours() { [[ $1 == ours ]] && rm -f "$work/ours.jpg"; return 0; }
ssim() {
  ffmpeg -nostdin -hide_banner -nostats -i "$1" -i "$2" -lavfi ssim -f null - 2>&1 |
    sed -n 's/.* All:\([0-9.]*\).*/\1/p' | tail -1
}

# The table comes at the end; the pairs' lines come first, photo by photo.
table="$work/table"
printf "%-40s %10s | %6s %6s %8s | %6s %6s %8s\n" "photo (budget $budget bytes)" "pixels" "ours %" "s" "SSIM" "IM %" "s" "SSIM" >"$table"
while IFS=$'\t' read -r package path; do
  [[ -z "$package" || "$package" == \#* ]] && continue
  if [[ ! -f "$path" ]]; then
    echo "missing $path (package $package): run scripts/install-deps.sh" >&2
    continue
  fi
  name="$(basename "$path")"
  rm -f "$work/ours.jpg"
  # Our trial count from one run that searches again (not timed).
  line="$("$bench" --fit="$path" --budget="$budget" 2>/dev/null)"
  trials=$(awk '{ print $6 }' <<<"$line")
  pairs_before=clear_ours
  pairs_compare "$name fit under $budget bytes, beside convert -strip -define jpeg:extent" -- \
    "$bench" --fit="$path" --budget="$budget" --out="$work/ours.jpg" --no-counts -- \
    "$magick" "$path" -strip -define jpeg:extent="$budget" "$work/im.jpg"
  pairs_before=""
  ours_s=$pairs_ours_wall
  im_s=$pairs_peer_wall
  echo "$pairs_wall_ratio $pairs_cpu_ratio" >>"$work/ratios"
  ours_b=$(stat -c %s "$work/ours.jpg")
  im_b=$(stat -c %s "$work/im.jpg")
  ours_ssim=$(ssim "$path" "$work/ours.jpg")
  im_ssim=$(ssim "$path" "$work/im.jpg")
  pixels=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$path" </dev/null)
  # Two trials: the best encoding fitted, nothing to land near.
  over=yes; [[ "$trials" == 2 ]] && over=no
  printf "%-40s %10s | %6.1f %6.2f %8s | %6.1f %6.2f %8s%s\n" "$name" "$pixels" \
    "$(awk -v b="$ours_b" -v t="$budget" 'BEGIN { print 100 * b / t }')" "$ours_s" "$ours_ssim" \
    "$(awk -v b="$im_b" -v t="$budget" 'BEGIN { print 100 * b / t }')" "$im_s" "$im_ssim" \
    "$([[ $over == no ]] && echo "  (best encoding fits)")" >>"$table"
  echo "$over $ours_b $ours_ssim $im_b $im_ssim $ours_s $im_s" >>"$work/figures"
done <"$photos"

echo
cat "$table"
echo
awk -v t="$budget" '
  { n++; ts_o += $6; ts_i += $7 }
  $1 == "yes" { m++; if ($2 >= 0.9 * t && $2 <= t) in_o++; if ($4 >= 0.9 * t && $4 <= t) in_i++; if ($3 >= $5) better++;
                if (m == 1 || $2 / t < low_o) low_o = $2 / t; if (m == 1 || $4 / t < low_i) low_i = $4 / t }
  END {
    printf "%d photos, %d whose best encoding is over the budget\n", n, m
    printf "within 90-100 %% of the budget: tolvane %d of %d (lowest %.1f %%), ImageMagick %d of %d (lowest %.1f %%)\n", in_o, m, 100 * low_o, in_i, m, 100 * low_i
    printf "SSIM at least ImageMagick'"'"'s: %d of %d\n", better, m
    printf "total of the median times: tolvane %.1f s, ImageMagick %.1f s\n", ts_o, ts_i
  }' "$work/figures"
awk -f bench/median.awk -f /dev/stdin "$work/ratios" <<'AWK'
  { w = w " " $1; c = c " " $2 }
  END { printf "ours/ImageMagick over the photos: median wall %.2fx, median CPU %.2fx (each photo the median of its pairs)\n", median(w), median(c) }
AWK
pairs_summary
