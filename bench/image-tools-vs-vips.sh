#!/usr/bin/env bash
# Every image tool on a huge PNG beside vips on the same file, interleaved in one run: fit to
# 500 KB, compress (standard level), convert to JPEG and to PNG, resize to 1080 x 1080 and
# enhance, each in its own process (time and peak resident memory), each followed by the vips
# command that does the nearest work. Goal: no tool above twice one decoded frame (four bytes a
# pixel). Then a picture just over the program's limit, which every tool must refuse with a
# message naming the file.
#   usage: bench/image-tools-vs-vips.sh [side (default 16000)] [build folder (default build)]
# Needs libvips-tools (scripts/install-deps.sh). The PNGs go into a new folder in $TMPDIR (else
# /var/tmp), removed at the end, also when the run is stopped.
set -euo pipefail
cd "$(dirname "$0")/.."
side="${1:-16000}"
build="${2:-build}"
bench="$build/bench/tolvane_huge_picture_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in "$bench" /usr/bin/vips /usr/bin/vipsthumbnail /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done

work="$(mktemp -d "${TMPDIR:-/var/tmp}/image-tools-vs-vips.XXXXXX")"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

"$bench" --write-png "$work/huge.png" "$side" plain
# Just over 268 megapixels, the most the program opens.
"$bench" --write-png "$work/over.png" 16400 plain
cat "$work"/*.png >/dev/null
echo "== $side x $side PNG, $(stat -c %s "$work/huge.png") bytes; one decoded frame: $((side * side * 4 / 1048576)) MB"

vips_run() { # label, command...
  local label="$1"
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || { echo "   $label: failed"; return; }
  read -r seconds kilobytes <"$work/time"
  echo "   $label: $seconds s, peak $((kilobytes / 1024)) MB"
}

for tool in fit compress convert-jpeg convert-png resize enhance; do
  echo "-- $tool"
  "$bench" --tool="$tool" --png="$work/huge.png" 2>/dev/null | sed "s/^/   /"
  case "$tool" in
    fit) vips_run "vips jpegsave --Q 50 (one encoding)" vips jpegsave "$work/huge.png" "$work/out.jpg" --Q 50 ;;
    compress) vips_run "vips jpegsave --Q 65" vips jpegsave "$work/huge.png" "$work/out.jpg" --Q 65 ;;
    convert-jpeg) vips_run "vips jpegsave --Q 85" vips jpegsave "$work/huge.png" "$work/out.jpg" --Q 85 ;;
    convert-png) vips_run "vips pngsave" vips pngsave "$work/huge.png" "$work/out.png" ;;
    resize) vips_run "vipsthumbnail -s 1080" vipsthumbnail -s 1080 -o "$work/out.jpg[Q=90]" "$work/huge.png" ;;
    enhance) vips_run "vips sharpen" vips sharpen "$work/huge.png" "$work/out.jpg[Q=92]" ;;
  esac
  rm -f "$work"/out.*
done

echo "== 16400 x 16400 PNG (over the limit)"
for tool in fit compress convert-jpeg convert-png resize enhance; do
  "$bench" --tool="$tool" --png="$work/over.png" 2>/dev/null | sed "s/^/   /"
done
