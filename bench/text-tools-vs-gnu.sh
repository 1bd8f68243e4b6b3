#!/usr/bin/env bash
# The text tools beside their command-line peers on the same generated inputs, each side a whole
# process, interleaved over PAIRS pairs (default 3) with the median ratio ours/peer of wall and
# processor time and peak memory:
#   - a GB 18030 file (default 200 MB) converted to UTF-8, beside iconv -f GB18030 -t UTF-8:
#     MB/s and byte-equal output (cmp);
#   - line comparisons of 10k, 100k and 200k lines, similar (2 % changed) and unlike (60 %
#     changed), beside GNU diff and beside diff --minimal (whose added and deleted counts are
#     printed beside ours); then files of one very long line (1 MB and 8 MB) beside GNU diff.
#   usage: bench/text-tools-vs-gnu.sh [megabytes (default 200)] [build folder (default build)]
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes="${1:-200}"
build="${2:-build}"
bench="$build/bench/tolvane_text_tools_bench"
if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_text_tools_bench" >&2
  exit 1
fi
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
mkdir -p "$work/out"

echo "== $megabytes MB of GB 18030 to UTF-8"
"$bench" --generate-gb18030="$work/in.txt" --megabytes="$megabytes"
cat "$work/in.txt" >/dev/null
clear_out() { [[ $1 == ours ]] && rm -f "$work"/out/*; return 0; }
pairs_before=clear_out
pairs_compare "$megabytes MB of GB 18030 to UTF-8" -- \
  "$bench" --convert="$work/in.txt" --out="$work/out" -- \
  iconv -f GB18030 -t UTF-8 "$work/in.txt"
pairs_before=""
awk -v o="$pairs_ours_wall" -v p="$pairs_peer_wall" -v m="$(stat -c %s "$work/in.txt")" \
  'BEGIN { if (o != "") printf "   ours %.1f MB/s, iconv %.1f MB/s\n", m / 1048576 / o, m / 1048576 / p }'
if cmp -s "$(cat "$pairs_dir/ours.out")" "$pairs_dir/peer.out"; then echo "   outputs equal (cmp)"; else echo "   OUTPUTS DIFFER"; fi
rm -f "$work/in.txt" "$work"/out/* "$pairs_dir/peer.out"

# GNU diff exits 1 when the files differ.
pairs_peer_ok="0 1"
for lines in 10000 100000 200000; do
  for changed in 2 60; do
    "$bench" --generate-lines="$work/a.txt" --other="$work/b.txt" --lines="$lines" --changed="$changed"
    label="$lines lines, $changed % changed ($(( ($(stat -c %s "$work/a.txt") + $(stat -c %s "$work/b.txt")) / 1024 )) KB)"
    pairs_compare "$label, beside GNU diff" -- \
      "$bench" --diff="$work/a.txt" --other="$work/b.txt" -- \
      diff "$work/a.txt" "$work/b.txt"
    echo "   tolvane: $(cat "$pairs_dir/ours.out")"
    pairs_compare "$label, beside diff --minimal" -- \
      "$bench" --diff="$work/a.txt" --other="$work/b.txt" -- \
      diff --minimal "$work/a.txt" "$work/b.txt"
    echo "   diff --minimal: $(awk '/^</ { d++ } /^>/ { a++ } END { printf "added %d deleted %d", a, d }' "$pairs_dir/peer.out")"
  done
done

for megabytes in 1 8; do
  "$bench" --generate-long-line="$work/a.txt" --other="$work/b.txt" --megabytes="$megabytes"
  pairs_compare "one line of $megabytes MB, changed near its end" -- \
    "$bench" --diff="$work/a.txt" --other="$work/b.txt" -- \
    diff "$work/a.txt" "$work/b.txt"
done
pairs_summary
