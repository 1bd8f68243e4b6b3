#!/usr/bin/env bash
# The QR-code and document scene scans on a generated library beside the same pictures through
# zbarimg (any barcode) and the tesseract command (Simplified Chinese and English, the same
# keywords): our scan as one whole process (the library indexed with an empty cache, then
# scanned), the peer's xargs tree as the other, interleaved over PAIRS pairs (default 3): the
# median ratio ours/peer of wall and processor time, pictures per second, hits, and how many of
# the planted codes and receipts each one finds.
#   usage: bench/scene-scan-vs-tools.sh [count (default 2000)] [build folder (default build)] [--keep]
# The other tools run as 4 parallel processes; the scans read their thumbnails with up to 4
# decodes in flight and analyse them one at a time. The tesseract command takes seconds per
# picture, so the documents are compared on the first SCENEBENCH_TESSERACT_SAMPLE pictures
# (default 200; 0 for all), on both sides (ours scans a library holding only those). Both sides
# run with OMP_THREAD_LIMIT=1.
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-2000}"
build="${2:-build}"
keep="${3:-}"
bench="$build/bench/tolvane_scene_scan_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
jobs="${SCENEBENCH_JOBS:-4}"
export OMP_THREAD_LIMIT=1

if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_scene_scan_bench" >&2
  exit 1
fi
missing=()
command -v zbarimg >/dev/null || missing+=(zbar-tools)
command -v tesseract >/dev/null || missing+=(tesseract-ocr)
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "installing ${missing[*]}"
  if [[ $(id -u) -eq 0 ]]; then apt-get install -y "${missing[@]}"; else sudo apt-get install -y "${missing[@]}"; fi
fi

source bench/lib/pairs.sh
work="$(mktemp -d "${TMPDIR:-/var/tmp}/tolvane-scene-scan-vs-tools.XXXXXX")"
if [[ "$keep" == "--keep" ]]; then trap 'echo "kept $work"; pairs_cleanup' EXIT; else trap 'rm -rf "$work"; pairs_cleanup' EXIT; fi

"$bench" --generate="$work/library" --count="$count"
find "$work/library" -maxdepth 1 -type f -name '*.jpg' | sort >"$work/pictures.txt"
xargs -d '\n' cat <"$work/pictures.txt" >/dev/null

TIMEFORMAT='%R'
planted_codes=$(grep -c '_code\.jpg$' "$work/pictures.txt" || true)
clear_ours() { [[ $1 == ours ]] && rm -rf "$work/ours"; return 0; }
pairs_before=clear_ours
pairs_compare "QR codes in $count pictures, beside zbarimg ($jobs processes)" -- \
  "$bench" --library="$work/library" --work="$work/ours" --scene=qrCodes --hits-out="$work/ours-codes.txt" -- \
  xargs -a "$work/pictures.txt" -d '\n' -P "$jobs" -I{} sh -c 'if zbarimg -q --raw "$1" >/dev/null 2>&1; then basename "$1"; fi' _ {}
echo "   ours: $(cat "$pairs_dir/ours.out")"
hits=$(wc -l <"$pairs_dir/peer.out"); found=$(grep -c '_code\.jpg$' "$pairs_dir/peer.out" || true)
awk -v n="$count" -v s="$pairs_peer_wall" -v h="$hits" -v f="$found" -v p="$planted_codes" -v j="$jobs" \
  'BEGIN { printf "   zbarimg (%d processes): %d images in %.1f s: %.1f images per second; %d hits, %d of %d planted\n", j, n, s, n / s, h, f, p }'

sample="${SCENEBENCH_TESSERACT_SAMPLE:-200}"
if [[ "$sample" -gt 0 ]]; then head -n "$sample" "$work/pictures.txt" >"$work/tesseract-pictures.txt"
else cp "$work/pictures.txt" "$work/tesseract-pictures.txt"; fi
read_count=$(wc -l <"$work/tesseract-pictures.txt")
planted_docs=$(grep -c '_doc\.jpg$' "$work/tesseract-pictures.txt" || true)
# The same pictures for ours: a library holding only them (hard links).
mkdir -p "$work/sample"
xargs -a "$work/tesseract-pictures.txt" -d '\n' ln -t "$work/sample"
keywords='发票|快递|运单|取件|身份证|收据|订单|invoice|receipt|tracking|identity'
pairs_compare "receipts in $read_count pictures, beside tesseract ($jobs processes, full pictures)" -- \
  "$bench" --library="$work/sample" --work="$work/ours" --scene=documents --hits-out="$work/ours-docs.txt" -- \
  xargs -a "$work/tesseract-pictures.txt" -d '\n' -P "$jobs" -I{} sh -c \
    'if tesseract "$1" stdout -l chi_sim+eng --psm 3 2>/dev/null | tr "[:upper:]" "[:lower:]" | tr -d " " | grep -Eq "$2"; then basename "$1"; fi' \
    _ {} "$keywords"
pairs_before=""
echo "   ours: $(cat "$pairs_dir/ours.out")"
hits=$(wc -l <"$pairs_dir/peer.out"); found=$(grep -c '_doc\.jpg$' "$pairs_dir/peer.out" || true)
awk -v n="$read_count" -v s="$pairs_peer_wall" -v h="$hits" -v f="$found" -v p="$planted_docs" -v j="$jobs" \
  'BEGIN { printf "   tesseract (%d processes, full pictures): %d images in %.1f s: %.1f images per second; %d hits, %d of %d planted\n", j, n, s, n / s, h, f, p }'
pairs_summary
