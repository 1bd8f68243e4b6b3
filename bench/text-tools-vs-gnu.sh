#!/usr/bin/env bash
# The text tools beside their command-line peers on the same generated inputs:
#   - a GB 18030 file (default 200 MB) converted to UTF-8, beside iconv -f GB18030 -t UTF-8:
#     MB/s, peak memory (GNU time) and byte-equal output (cmp);
#   - line comparisons of 10k, 100k and 200k lines, similar (2 % changed) and unlike (60 %
#     changed), beside GNU diff (time and peak memory) and diff --minimal (added and deleted
#     counts); then files of one very long line (1 MB and 8 MB) beside GNU diff.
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
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"
peak() { grep "Maximum resident" "$1" | awk '{ printf "%.0f MB", $6 / 1024 }'; }
# GNU time's "%e %M" line; the line before it says when the command exited non-zero (diff does
# whenever the files differ).
timed() { tail -n 1 "$1"; }

echo "== $megabytes MB of GB 18030 to UTF-8"
"$bench" --generate-gb18030="$work/in.txt" --megabytes="$megabytes"
cat "$work/in.txt" >/dev/null
/usr/bin/time -v -o "$work/ours.time" "$bench" --convert="$work/in.txt" --out="$work/out" >"$work/ours.path"
start=$(date +%s.%N)
/usr/bin/time -v -o "$work/iconv.time" iconv -f GB18030 -t UTF-8 "$work/in.txt" >"$work/iconv.txt"
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v m="$(stat -c %s "$work/in.txt")" \
  'BEGIN { printf "iconv: %.2f s, %.1f MB/s\n", e - s, m / 1048576 / (e - s) }'
echo "peak memory: tolvane $(peak "$work/ours.time"), iconv $(peak "$work/iconv.time")"
if cmp -s "$(cat "$work/ours.path")" "$work/iconv.txt"; then echo "outputs equal (cmp)"; else echo "OUTPUTS DIFFER"; fi
rm -f "$work/in.txt" "$work/iconv.txt" "$work"/out/*

for lines in 10000 100000 200000; do
  for changed in 2 60; do
    "$bench" --generate-lines="$work/a.txt" --other="$work/b.txt" --lines="$lines" --changed="$changed"
    echo "== $lines lines, $changed % changed"
    ours=$(/usr/bin/time -f "%e %M" -o "$work/ours.time" "$bench" --diff="$work/a.txt" --other="$work/b.txt")
    /usr/bin/time -f "%e %M" -o "$work/diff.time" diff "$work/a.txt" "$work/b.txt" >/dev/null || true
    read -r s k < <(timed "$work/ours.time"); echo "tolvane (process): $s s, peak $((k / 1024)) MB"
    read -r s k < <(timed "$work/diff.time"); echo "GNU diff: $s s, peak $((k / 1024)) MB"
    echo "inputs: $(( ($(stat -c %s "$work/a.txt") + $(stat -c %s "$work/b.txt")) / 1024 )) KB"
    start=$(date +%s.%N)
    minimal=$(diff --minimal "$work/a.txt" "$work/b.txt" | awk '/^</ { d++ } /^>/ { a++ } END { printf "added %d deleted %d", a, d }' || true)
    end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" 'BEGIN { printf "GNU diff --minimal: %.3f s\n", e - s }'
    echo "tolvane: $ours"
    echo "diff --minimal: $minimal"
  done
done

for megabytes in 1 8; do
  "$bench" --generate-long-line="$work/a.txt" --other="$work/b.txt" --megabytes="$megabytes"
  echo "== one line of $megabytes MB, changed near its end"
  /usr/bin/time -f "%e %M" -o "$work/ours.time" "$bench" --diff="$work/a.txt" --other="$work/b.txt" >/dev/null
  /usr/bin/time -f "%e %M" -o "$work/diff.time" diff "$work/a.txt" "$work/b.txt" >/dev/null || true
  read -r s k < <(timed "$work/ours.time"); echo "tolvane (process): $s s, peak $((k / 1024)) MB"
  read -r s k < <(timed "$work/diff.time"); echo "GNU diff: $s s, peak $((k / 1024)) MB"
done
