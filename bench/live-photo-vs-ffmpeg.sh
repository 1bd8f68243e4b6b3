#!/usr/bin/env bash
# The Live Photo tool beside the ffmpeg programs on generated Live Photos (3 s of 1440×1920 HEVC
# moving test pictures at 30 fps with their still, the way a phone stores them), each side a whole
# process, interleaved over PAIRS pairs (default 3) with the median ratio ours/peer of wall and
# processor time:
#  1. one frame at 1.5 s beside ffmpeg -ss 1.5 -frames:v 1 (bytes);
#  2. a GIF of the whole movie at 8 fps, 640 px, beside palettegen/paletteuse with per-frame
#     palettes (bytes, frame count);
#  3. 20 Live Photos loaded one process each (split into still and movie, duration and size read)
#     beside ffprobe reading the same 20 movies one process each.
#   usage: bench/live-photo-vs-ffmpeg.sh [build folder (default build)]
# Needs ffmpeg (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_live_photo_bench"
for tool in "$bench" /usr/bin/ffmpeg /usr/bin/ffprobe /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT

frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }

movie="$work/IMG_0001.MOV"
ffmpeg -v error -f lavfi -i "testsrc2=size=1440x1920:rate=30" -t 3 -c:v libx265 -preset fast -tag:v hvc1 \
  -pix_fmt yuv420p -x265-params log-level=error -movflags use_metadata_tags \
  -metadata com.apple.quicktime.content.identifier=8E1F0C2A-0000-4000-8000-000000000001 "$movie"
ffmpeg -v error -i "$movie" -frames:v 1 -q:v 2 "$work/IMG_0001.JPG"
echo "movie: $(stat -c %s "$movie") bytes, $(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height:format=duration -of csv=p=0 "$movie" | tr '\n' ' ')"

clear_ours() { [[ $1 == ours ]] && rm -rf "$work/ours" && mkdir -p "$work/ours"; return 0; }
pairs_before=clear_ours
pairs_compare "frame at 1.5 s as JPEG" -- \
  "$bench" --frame="$movie" --at=1.5 --out="$work/ours" -- \
  ffmpeg -nostdin -y -ss 1.5 -i "$movie" -frames:v 1 -q:v 2 "$work/ff.jpg"
echo "   ours: $(sed 's/, \/.*$//' "$pairs_dir/ours.out"); ffmpeg: $(stat -c %s "$work/ff.jpg") bytes"

pairs_compare "GIF of 3 s at 8 fps, 640 px" -- \
  "$bench" --gif="$movie" --fps=8 --max-pixel=640 --out="$work/ours" -- \
  ffmpeg -nostdin -y -i "$movie" -filter_complex \
    "fps=8,scale=-1:640:flags=lanczos,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1" "$work/ff.gif"
ours=$(sed 's/.*, \(\/.*\)$/\1/' "$pairs_dir/ours.out")
echo "   ours: $(stat -c %s "$ours") bytes, $(frames "$ours") frames read back; ffmpeg: $(stat -c %s "$work/ff.gif") bytes, $(frames "$work/ff.gif") frames read back"

# Each Live Photo in a selection of its own, so that ours runs once per photo as ffprobe does.
for i in $(seq -w 1 20); do
  mkdir -p "$work/one/$i/IMG_00$i"
  cp "$movie" "$work/one/$i/IMG_00$i/IMG_00$i.MOV"
  cp "$work/IMG_0001.JPG" "$work/one/$i/IMG_00$i/IMG_00$i.JPG"
done
sync
pairs_compare "20 Live Photos loaded, one process each" -- \
  bash -c 'for d in "$2"/one/*; do "$1" --load="$d" --out="$2/ours" || exit 1; done' _ "$bench" "$work" -- \
  bash -c 'for m in "$1"/one/*/*/*.MOV; do ffprobe -v error -show_entries format=duration:stream=width,height -of csv=p=0 "$m" || exit 1; done' _ "$work"
pairs_before=""
echo "   ours: $(grep -c '1 Live Photos' "$pairs_dir/ours.out") of 20 loaded; ffprobe: $(grep -c . "$pairs_dir/peer.out") lines"
pairs_summary
