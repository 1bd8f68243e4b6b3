#!/usr/bin/env bash
# The video and audio tools beside the ffmpeg program at the same settings, on clips generated
# here (60 s of moving test pictures with a tone, 1080p and 4K), each side a whole process,
# interleaved over PAIRS pairs (default 3) with the median ratio ours/ffmpeg of wall and
# processor time and peak memory:
#  1. re-encode per preset (x264 preset medium, CRF 28/26/20, AAC 128 kb/s, +faststart, the
#     picture fitted into 640×480 / 960×540 / kept): bytes, duration and size;
#  2. a batch of four 1080p clips in 1, 2 and 4 lanes (ours alone, once each);
#  3. a GIF of 10 s of 1080p at 640 px and 15 fps beside palettegen/paletteuse (per-frame
#     palettes): bytes, SSIM to the scaled source; and, ours alone, 600 frames (30 fps, 20 s) for
#     memory;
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
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT

make_clip() { # name size
  ffmpeg -v error -f lavfi -i "testsrc2=size=$2:rate=30" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -t 60 -c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k -shortest "$work/$1.mp4"
}
facts() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height:format=duration -of csv=p=0 "$1" | tr '\n' ' '; }
clear_ours() { [[ $1 == ours ]] && rm -rf "$work/ours" && mkdir -p "$work/ours"; return 0; }
pairs_before=clear_ours

make_clip 1080p 1920x1080
sizes=(1080p)
if [[ "$with4k" == yes ]]; then make_clip 4k 3840x2160; sizes+=(4k); fi

echo "== re-encode, one file"
for size in "${sizes[@]}"; do
  for preset in compact:28:640:480 standard:26:960:540 high:20:0:0; do
    IFS=: read -r quality crf w h <<< "$preset"
    scale="scale=trunc(iw/2)*2:trunc(ih/2)*2"
    [[ $w -gt 0 ]] && scale="scale=w='min($w,iw)':h='min($h,ih)':force_original_aspect_ratio=decrease,scale=trunc(iw/2)*2:trunc(ih/2)*2"
    pairs_compare "$size re-encode, $quality, beside ffmpeg libx264 medium CRF $crf" -- \
      "$bench" --slim="$work/$size.mp4" --quality="$quality" --out="$work/ours" -- \
      ffmpeg -nostdin -y -i "$work/$size.mp4" -vf "$scale" -c:v libx264 -preset medium -crf "$crf" \
        -pix_fmt yuv420p -c:a aac -b:a 128k -movflags +faststart "$work/ff-$size-$quality.mp4"
    ours=$(sed 's/.*, \(\/.*\)$/\1/' "$pairs_dir/ours.out")
    echo "   ours: $(stat -c %s "$ours") bytes, $(facts "$ours"); ffmpeg: $(stat -c %s "$work/ff-$size-$quality.mp4") bytes, $(facts "$work/ff-$size-$quality.mp4")"
    rm -f "$work"/ours/*
  done
done

echo "== batch of four 1080p clips, standard"
mkdir -p "$work/batch"
for i in 1 2 3 4; do cp "$work/1080p.mp4" "$work/batch/clip-$i.mp4"; done
for lanes in 1 2 4; do "$bench" --slim-batch="$work/batch" --lanes="$lanes" --quality=standard --out="$work/ours"; rm -f "$work"/ours/*; done

echo "== GIF, 10 s of 1080p at 640 px, 15 fps"
pairs_compare "GIF, 10 s of 1080p at 640 px, 15 fps, beside palettegen/paletteuse" -- \
  "$bench" --gif="$work/1080p.mp4" --start=5 --duration=10 --fps=15 --max-pixel=640 --out="$work/ours" -- \
  ffmpeg -nostdin -y -ss 5 -t 10 -i "$work/1080p.mp4" -filter_complex \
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
pairs_compare "sound as M4A (AAC 192 kb/s), beside ffmpeg" -- \
  "$bench" --audio="$work/1080p.mp4" --format=m4a --out="$work/ours" -- \
  ffmpeg -nostdin -y -i "$work/1080p.mp4" -vn -c:a aac -b:a 192k "$work/ff.m4a"
pairs_compare "sound as WAV, beside ffmpeg" -- \
  "$bench" --audio="$work/1080p.mp4" --format=wav --out="$work/ours" -- \
  ffmpeg -nostdin -y -i "$work/1080p.mp4" -vn -c:a pcm_s16le "$work/ff.wav"
pairs_before=""
pairs_summary
