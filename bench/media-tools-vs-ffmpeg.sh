#!/usr/bin/env bash
# The video and audio tools beside the ffmpeg program at the same settings, on clips generated
# here (60 s of moving test pictures with a tone, 1080p and 4K):
#  1. re-encode per preset (x264 preset medium, CRF 28/26/20, AAC 128 kb/s, +faststart, the
#     picture fitted into 640×480 / 960×540 / kept): time ratio, bytes, duration and size;
#  2. a batch of four 1080p clips in 1, 2 and 4 lanes;
#  3. a GIF of 10 s of 1080p at 640 px and 15 fps beside palettegen/paletteuse (per-frame
#     palettes): time, bytes, SSIM to the scaled source; and 600 frames (30 fps, 20 s) for memory;
#  4. the sound as M4A (AAC 192 kb/s) and WAV.
#   usage: bench/media-tools-vs-ffmpeg.sh [build folder (default build)] [4k: yes|no (default yes)]
# Needs ffmpeg (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
with4k="${2:-yes}"
bench="$build/bench/tolvane_media_tools_bench"
for tool in "$bench" /usr/bin/ffmpeg /usr/bin/ffprobe /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_clip() { # name size
  ffmpeg -v error -f lavfi -i "testsrc2=size=$2:rate=30" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -t 60 -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k -shortest "$work/$1.mp4"
}
facts() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height:format=duration -of csv=p=0 "$1" | tr '\n' ' '; }
timed() { # label command…
  /usr/bin/time -f "%e %M" -o "$work/time" "${@:2}" >/dev/null 2>&1
  read -r seconds kilobytes < "$work/time"
  echo "$1: $seconds s, peak $((kilobytes / 1024)) MB"
}

make_clip 1080p 1920x1080
sizes=(1080p)
if [[ "$with4k" == yes ]]; then make_clip 4k 3840x2160; sizes+=(4k); fi

echo "== re-encode, one file"
for size in "${sizes[@]}"; do
  for preset in compact:28:640:480 standard:26:960:540 high:20:0:0; do
    IFS=: read -r quality crf w h <<< "$preset"
    scale="scale=trunc(iw/2)*2:trunc(ih/2)*2"
    [[ $w -gt 0 ]] && scale="scale=w='min($w,iw)':h='min($h,ih)':force_original_aspect_ratio=decrease,scale=trunc(iw/2)*2:trunc(ih/2)*2"
    line=$("$bench" --slim="$work/$size.mp4" --quality="$quality" --out="$work/ours")
    ours=$(echo "$line" | sed 's/.*, \(\/.*\)$/\1/')
    echo "$size $line" | sed 's/, \/.*$//'
    echo "   ours: $(stat -c %s "$ours") bytes, $(facts "$ours")"
    timed "$size ffmpeg $quality" ffmpeg -y -i "$work/$size.mp4" -vf "$scale" -c:v libx264 -preset medium -crf "$crf" \
      -pix_fmt yuv420p -c:a aac -b:a 128k -movflags +faststart "$work/ff-$size-$quality.mp4"
    echo "   ffmpeg: $(stat -c %s "$work/ff-$size-$quality.mp4") bytes, $(facts "$work/ff-$size-$quality.mp4")"
    rm -f "$work"/ours/*
  done
done

echo "== batch of four 1080p clips, standard"
mkdir -p "$work/batch"
for i in 1 2 3 4; do cp "$work/1080p.mp4" "$work/batch/clip-$i.mp4"; done
for lanes in 1 2 4; do "$bench" --slim-batch="$work/batch" --lanes="$lanes" --quality=standard --out="$work/ours"; rm -f "$work"/ours/*; done

echo "== GIF, 10 s of 1080p at 640 px, 15 fps"
"$bench" --gif="$work/1080p.mp4" --start=5 --duration=10 --fps=15 --max-pixel=640 --out="$work/ours"
timed "ffmpeg palettegen/paletteuse" ffmpeg -y -ss 5 -t 10 -i "$work/1080p.mp4" -filter_complex \
  "fps=15,scale=640:-1:flags=lanczos,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1" "$work/ff.gif"
echo "   ours $(stat -c %s "$work/ours/tolvane.gif") bytes, ffmpeg $(stat -c %s "$work/ff.gif") bytes"
for gif in "$work/ours/tolvane.gif" "$work/ff.gif"; do
  ffmpeg -v error -ss 5 -t 10 -i "$work/1080p.mp4" -i "$gif" -filter_complex \
    "[0:v]fps=15,scale=640:360[s];[1:v]scale=640:360,format=yuv420p[g];[s][g]ssim=stats_file=-" -f null - 2>/dev/null |
    awk -v f="$(basename "$gif")" '{ for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { split($i, a, ":"); s += a[2]; n++ } }
      END { if (n) printf "   SSIM %s to the source: %.4f over %d frames\n", f, s / n, n }'
done
"$bench" --gif="$work/1080p.mp4" --start=0 --duration=20 --fps=30 --max-pixel=640 --out="$work/ours" | sed 's/^/600 frames: /'

echo "== sound"
for format in m4a wav; do "$bench" --audio="$work/1080p.mp4" --format="$format" --out="$work/ours"; done
timed "ffmpeg m4a" ffmpeg -y -i "$work/1080p.mp4" -vn -c:a aac -b:a 192k "$work/ff.m4a"
timed "ffmpeg wav" ffmpeg -y -i "$work/1080p.mp4" -vn -c:a pcm_s16le "$work/ff.wav"
