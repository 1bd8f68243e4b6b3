#!/usr/bin/env bash
# The photo library's benchmarks on a generated library, then the same photos through
# vipsthumbnail (96 px thumbnails) and findimagedupes (near-duplicate groups), and a table that
# sets them side by side: how many of the planted near-duplicate sets and bursts each one groups,
# with how many groups it makes besides, and their times (ours from the benchmark program's own
# clock, theirs a whole process: for reading beside each other, not a ratio). The one ratio is
# the 96-pixel thumbnails of every photo written as JPEG, the renderer's one process
# (tolvane_photo_thumbnail_bench) beside vipsthumbnail's, interleaved over PAIRS pairs (default
# 3): the median ratio ours/vipsthumbnail of wall and processor time.
#   usage: bench/photo-library-vs-tools.sh [count (default 10000)] [build folder (default build)] [--keep]
# The library goes into a new folder in $TMPDIR (else /var/tmp) and is removed at the end
# unless --keep is given. Every step prints how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-10000}"
build="${2:-build}"
keep="${3:-}"
bench="$build/bench/tolvane_photo_library_bench"
thumbnails="$build/bench/tolvane_photo_thumbnail_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The other tools get as many threads as the library's decoders use at most (4); GraphicsMagick
# (under findimagedupes) and libvips would otherwise take every core of the machine.
threads="${PHOTOBENCH_THREADS:-4}"
export OMP_NUM_THREADS="$threads" VIPS_CONCURRENCY="$threads"

for program in "$bench" "$thumbnails"; do
  if [[ ! -x "$program" ]]; then
    echo "missing $program: configure with -DTOLVANE_BUILD_BENCH=ON and build it" >&2
    exit 1
  fi
done
install_missing() {
  local missing=()
  command -v vipsthumbnail >/dev/null || missing+=(libvips-tools)
  command -v findimagedupes >/dev/null || missing+=(findimagedupes)
  [[ ${#missing[@]} -eq 0 ]] && return
  echo "installing ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y "${missing[@]}"
  else
    sudo apt-get install -y "${missing[@]}"
  fi
}
install_missing

base="${TMPDIR:-/var/tmp}"
work="$(mktemp -d "$base/tolvane-photo-library-vs-tools.XXXXXX")"
source bench/lib/pairs.sh
if [[ "$keep" == "--keep" ]]; then
  trap 'echo "kept $work"; pairs_cleanup' EXIT
else
  trap 'rm -rf "$work"; pairs_cleanup' EXIT
fi

TIMEFORMAT='%R %U %S'
started=$(date +%s)
step_start=0
step() { step_start=$(date +%s.%N); echo; echo "== $* ($(date +%T))"; }
step_end() { awk -v s="$step_start" -v e="$(date +%s.%N)" 'BEGIN { printf "-- took %.1f s\n", e - s }'; }

step "writing $count photos into $work/library"
"$bench" --generate-only="$work/library" --count="$count"
library="$(cd "$work/library" && pwd -P)"
find "$library" -type f -iname '*.jpg' | sort >"$work/photos.txt"
photos=$(wc -l <"$work/photos.txt")
du -sh "$library"
# Every tool reads the photos from the page cache: read them all once first.
xargs -d '\n' cat <"$work/photos.txt" >/dev/null
step_end

step "tolvane_photo_library_bench"
"$bench" --library="$library" --work="$work/bench" --groups-out="$work/ours" \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json
step_end

step "vipsthumbnail --size 96x96 over $photos photos ($threads threads)"
mkdir -p "$work/vips"
{ time xargs -d '\n' vipsthumbnail --size 96x96 -o "$work/vips/%s.jpg" <"$work/photos.txt" 2>"$work/vips.log"; } \
  2>"$work/vips.time"
made=$(find "$work/vips" -name '*.jpg' | wc -l)
read -r vips_real vips_user vips_sys <"$work/vips.time"
awk -v n="$made" -v r="$vips_real" -v u="$vips_user" -v s="$vips_sys" \
  'BEGIN { printf "vipsthumbnail: %d thumbnails in %.1f s (%.1f s CPU): %.1f thumbnails per second\n", n, r, u + s, n / r }'
step_end

step "findimagedupes over $photos photos ($threads threads)"
# One group a line, tab-separated, whatever the file names hold.
{ time findimagedupes -q -i 'VIEW(){ printf "%s\t" "$@"; printf "\n"; }' - <"$work/photos.txt" \
  >"$work/findimagedupes.tsv" 2>"$work/findimagedupes.log"; } 2>"$work/findimagedupes.time"
read -r fid_real fid_user fid_sys <"$work/findimagedupes.time"
awk -v g="$(wc -l <"$work/findimagedupes.tsv")" -v r="$fid_real" -v u="$fid_user" -v s="$fid_sys" \
  'BEGIN { printf "findimagedupes: %d groups in %.1f s (%.1f s CPU)\n", g, r, u + s }'
step_end

step "96-pixel thumbnails of $photos photos written as JPEG, one process each side"
clear_thumbnails() { local folder="$work/vips"; [[ $1 == ours ]] && folder="$work/ours-thumbnails"; rm -rf "$folder"; mkdir -p "$folder"; }
pairs_before=clear_thumbnails
pairs_compare "96-pixel thumbnails of $photos photos as JPEG, beside vipsthumbnail ($threads threads)" -- \
  "$thumbnails" --render="$library" --size=96 --fit --out="$work/ours-thumbnails" -- \
  xargs -a "$work/photos.txt" -d '\n' vipsthumbnail --size 96x96 -o "$work/vips/%s.jpg"
pairs_before=""
echo "   ours: $(cat "$pairs_dir/ours.out")"
step_end

step "summary"
"$bench" --summarize --library="$library" --ours="$work/ours" \
  --findimagedupes="$work/findimagedupes.tsv" --findimagedupes-seconds="$fid_real" \
  --vips-seconds="$vips_real" --vips-count="$made"
echo
pairs_summary
echo "whole run: $(($(date +%s) - started)) s on $(getconf _NPROCESSORS_ONLN) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
