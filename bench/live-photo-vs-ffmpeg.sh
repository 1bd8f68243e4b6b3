#!/usr/bin/env bash
# The Live Photo tool beside the ffmpeg programs on generated Live Photos (3 s of 1440×1920 HEVC
# moving test pictures at 30 fps with their still, the way a phone stores them):
#  1. one frame at 1.5 s beside ffmpeg -ss 1.5 -frames:v 1 (time, bytes);
#  2. a GIF of the whole movie at 8 fps, 640 px, beside palettegen/paletteuse with per-frame
#     palettes (time, bytes, frame count);
#  3. loading 20 Live Photos (split into still and movie, duration and size read) beside ffprobe
#     reading the same 20 movies.
#   usage: bench/live-photo-vs-ffmpeg.sh [build folder (default build)]
# Needs ffmpeg (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_live_photo_bench"
for tool in "$bench" /usr/bin/ffmpeg /usr/bin/ffprobe /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

timed() { # label command…
  /usr/bin/time -f "%e %M" -o "$work/time" "${@:2}" >/dev/null 2>&1
  read -r seconds kilobytes < "$work/time"
  echo "$1: $seconds s, peak $((kilobytes / 1024)) MB"
}
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }

movie="$work/IMG_0001.MOV"
ffmpeg -v error -f lavfi -i "testsrc2=size=1440x1920:rate=30" -t 3 -c:v libx265 -preset fast -tag:v hvc1 \
  -pix_fmt yuv420p -x265-params log-level=error -movflags use_metadata_tags \
  -metadata com.apple.quicktime.content.identifier=8E1F0C2A-0000-4000-8000-000000000001 "$movie"
ffmpeg -v error -i "$movie" -frames:v 1 -q:v 2 "$work/IMG_0001.JPG"
echo "movie: $(stat -c %s "$movie") bytes, $(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,width,height:format=duration -of csv=p=0 "$movie" | tr '\n' ' ')"

echo "== frame at 1.5 s"
mkdir -p "$work/ours"
for run in 1 2 3; do "$bench" --frame="$movie" --at=1.5 --out="$work/ours" | sed 's/, \/.*$//'; done
for run in 1 2 3; do timed "ffmpeg -ss 1.5 -frames:v 1" ffmpeg -y -ss 1.5 -i "$movie" -frames:v 1 -q:v 2 "$work/ff.jpg"; done
echo "   ffmpeg: $(stat -c %s "$work/ff.jpg") bytes"
rm -f "$work"/ours/*

echo "== GIF of 3 s at 8 fps, 640 px"
line=$("$bench" --gif="$movie" --fps=8 --max-pixel=640 --out="$work/ours")
echo "$line" | sed 's/, \/.*$//'
ours=$(echo "$line" | sed 's/.*, \(\/.*\)$/\1/')
echo "   ours: $(stat -c %s "$ours") bytes, $(frames "$ours") frames read back"
timed "ffmpeg palettegen/paletteuse" ffmpeg -y -i "$movie" -filter_complex \
  "fps=8,scale=-1:640:flags=lanczos,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1" "$work/ff.gif"
echo "   ffmpeg: $(stat -c %s "$work/ff.gif") bytes, $(frames "$work/ff.gif") frames read back"
rm -f "$work"/ours/*

echo "== loading 20 Live Photos"
for i in $(seq -w 1 20); do
  mkdir -p "$work/pairs/IMG_00$i"
  cp "$movie" "$work/pairs/IMG_00$i/IMG_00$i.MOV"
  cp "$work/IMG_0001.JPG" "$work/pairs/IMG_00$i/IMG_00$i.JPG"
done
sync
for run in 1 2 3; do "$bench" --load="$work/pairs" --out="$work/ours"; rm -f "$work"/ours/*; done
probe_all() { for m in "$work"/pairs/*/*.MOV; do ffprobe -v error -show_entries format=duration:stream=width,height -of csv=p=0 "$m"; done; }
export -f probe_all; export work
for run in 1 2 3; do timed "ffprobe of the 20 movies" bash -c probe_all; done
