#!/usr/bin/env bash
# QR codes beside their command-line peers on the same generated inputs; the times come from whole
# processes on both sides, interleaved over PAIRS pairs (default 3), as the median ratio
# ours/peer of wall and processor time:
#   - decoding a set (12 MP photo with a small code, a rotated code, two codes, a blurred code):
#     hit rate of the program's reader beside zbarimg, on the same payload bytes (each side one
#     process over the whole set);
#   - the labelled hard set (clean, rotated, perspective, low contrast, inverted, blurred, noisy,
#     no code; 10 of each): per group, exact reads and wrong payloads of the program's reader, of
#     one default library pass (the reader before it retried) and of zbarimg (timed as one
#     process over the set on each side);
#   - generating codes beside `qrencode -o` (8-bit mode, level M), one process a code on both
#     sides, with zbarimg reading every PNG of ours back to exactly its payload bytes;
#   - the worst case of generation (version 40, level H, centre picture) on the GUI thread.
#   usage: bench/qr-code-vs-tools.sh [codes to generate (default 200)] [build folder (default build)]
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-200}"
build="${2:-build}"
bench="$build/bench/tolvane_qr_code_bench"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for tool in zbarimg qrencode; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh)" >&2; exit 1; }
done
if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_qr_code_bench" >&2
  exit 1
fi
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT

echo "== decoding the set"
"$bench" --write-set="$work/set"
echo "-- tolvane (ZXing, OpenCV when ZXing finds nothing)"
"$bench" --decode="$work/set"
echo "-- zbarimg"
hits=0
total=0
while IFS=$'\t' read -r name wanted; do
  total=$((total + 1))
  start=$(date +%s.%N)
  found=$(zbarimg -q --raw -Sbinary "$work/set/$name" 2>/dev/null || true)
  end=$(date +%s.%N)
  # In binary mode the payloads follow each other without a separator, in either order.
  IFS='|' read -r -a parts <<<"$wanted"
  verdict="MISS: $found"
  if [[ ${#parts[@]} -eq 1 && "$found" == "${parts[0]}" ]] ||
    [[ ${#parts[@]} -eq 2 && ("$found" == "${parts[0]}${parts[1]}" || "$found" == "${parts[1]}${parts[0]}") ]]; then
    verdict=hit
    hits=$((hits + 1))
  fi
  awk -v s="$start" -v e="$end" -v n="$name" -v v="$verdict" 'BEGIN { printf "%-28s %8.1f ms  %s\n", n, (e - s) * 1000, v }'
done <"$work/set/expected.tsv"
echo "hit rate $hits / $total"
# zbarimg exits 4 when a picture holds no code.
pairs_peer_ok="0 4"
mapfile -t set_pictures < <(cut -f1 "$work/set/expected.tsv" | sed "s|^|$work/set/|")
pairs_compare "decoding the set of ${#set_pictures[@]} pictures, one process each side" -- \
  "$bench" --decode="$work/set" -- \
  zbarimg -q --raw -Sbinary "${set_pictures[@]}"

echo "== the labelled hard set (exact payload bytes; wrong = another payload, or one where there is no code)"
"$bench" --write-hard-set="$work/hard"
echo "-- tolvane (ZXing, retried with the global binarizer, a stretched and an inverted copy)"
"$bench" --decode-hard="$work/hard"
echo "-- one default ZXing pass (before)"
"$bench" --decode-hard="$work/hard" --single-pass
echo "-- zbarimg"
declare -A exact wrong pictures elapsed
groups=()
while IFS=$'\t' read -r name group; do
  [[ -v "pictures[$group]" ]] || { groups+=("$group"); pictures[$group]=0; exact[$group]=0; wrong[$group]=0; elapsed[$group]=0; }
  pictures[$group]=$((pictures[$group] + 1))
  start=$(date +%s%N)
  zbarimg -q --raw -Sbinary "$work/hard/$name" >"$work/hard/found" 2>/dev/null || true
  end=$(date +%s%N)
  elapsed[$group]=$((elapsed[$group] + (end - start) / 1000))
  if [[ -s "$work/hard/$name.payload" ]] && cmp -s "$work/hard/found" "$work/hard/$name.payload"; then
    exact[$group]=$((exact[$group] + 1))
  elif [[ -s "$work/hard/found" ]]; then
    wrong[$group]=$((wrong[$group] + 1))
  fi
done <"$work/hard/expected.tsv"
for group in "${groups[@]}"; do
  printf '%-13s %2d / %2d read  %d wrong  %7.1f ms (a process each)\n' "$group" "${exact[$group]}" "${pictures[$group]}" \
    "${wrong[$group]}" "$(awk -v us="${elapsed[$group]}" 'BEGIN { print us / 1000 }')"
done
mapfile -t hard_pictures < <(cut -f1 "$work/hard/expected.tsv" | sed "s|^|$work/hard/|")
pairs_compare "decoding the hard set of ${#hard_pictures[@]} pictures, one process each side" -- \
  "$bench" --decode-hard="$work/hard" -- \
  zbarimg -q --raw -Sbinary "${hard_pictures[@]}"
pairs_peer_ok="0"

echo "== generating $count codes"
mkdir -p "$work/gen/qrencode"
for i in $(seq 1 50); do
  printf 'https://example.com/item/%05d?ref=qr\n' "$i"
  printf 'WIFI:T:WPA;S:Cafe %d;P:pass\\;word%d;;\n' "$i" "$i"
  printf '二维码内容 %d：中文与 emoji 😀\n' "$i"
  printf 'tel:+86 (10) 8888-%04d\n' "$i"
done >"$work/gen/payloads.txt"
"$bench" --generate="$work/gen" --count="$count"
mapfile -t payloads <"$work/gen/payloads.txt"
# One folder a code, holding its payload alone, so that ours runs once a code as qrencode does.
for ((k = 0; k < count; k++)); do
  mkdir -p "$work/one/$k"
  printf '%s\n' "${payloads[k % ${#payloads[@]}]}" >"$work/one/$k/payloads.txt"
done
pairs_compare "generating $count codes, one process a code" -- \
  bash -c 'for ((k = 0; k < $3; k++)); do "$1" --generate="$2/one/$k" --count=1 >/dev/null || exit 1; done' _ "$bench" "$work" "$count" -- \
  bash -c 'mapfile -t p <"$1/gen/payloads.txt"; for ((k = 0; k < $2; k++)); do
    printf "%s" "${p[k % ${#p[@]}]}" | qrencode -8 -l M -s 16 -m 4 -o "$1/gen/qrencode/$k.png" || exit 1; done' _ "$work" "$count"
k=0
same=0
while read -r path; do
  payload="${payloads[k % ${#payloads[@]}]}"
  if [[ "$(zbarimg -q --raw -Sbinary "$path" 2>/dev/null)" == "$payload" ]]; then same=$((same + 1)); fi
  k=$((k + 1))
done <"$work/gen/outputs.txt"
echo "zbarimg read back the same bytes from $same / $k of our PNGs"

echo "== worst case"
"$bench" --worst-case
pairs_summary
