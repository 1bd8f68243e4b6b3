#!/usr/bin/env bash
# ZIP extraction beside 7-Zip (7z x) on one generated archive of mixed contents (large videos
# and logs, thousands of small photos and notes; deflated by zip -6, so both tools inflate),
# warm cache, each side a whole process, interleaved over ROUNDS pairs (tolvane, 7z, tolvane, 7z …):
# the median ratio ours/7z of wall and processor time, peak memory, equal trees (diff -r). Given a
# second build folder (e.g. one of main), this build is also set beside that one in the same way,
# so before and after come from one run.
#   usage: bench/zip-extract-vs-7z.sh [MiB (150)] [rounds (3)] [build (build)] [baseline build]
#   the issue's row: bench/zip-extract-vs-7z.sh 1126
set -euo pipefail
cd "$(dirname "$0")/.."
megabytes="${1:-150}"
rounds="${2:-3}"
build="${3:-build}"
baseline="${4:-}"
bench="$build/bench/tolvane_file_tools_bench"
for program in "$bench" ${baseline:+"$baseline/bench/tolvane_file_tools_bench"}; do
  [[ -x "$program" ]] || { echo "missing $program: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_file_tools_bench" >&2; exit 1; }
done
for tool in 7z zip; do command -v $tool >/dev/null || { echo "$tool is missing: run scripts/install-deps.sh" >&2; exit 1; }; done
PAIRS="$rounds"
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
trap 'exit 130' INT TERM

"$bench" --generate-mixed="$work/src/mixed" --megabytes="$megabytes"
(cd "$work/src" && zip -r -q -6 "$work/mixed.zip" mixed)
echo "archive: $(du -h "$work/mixed.zip" | cut -f1) holding $(find "$work/src" -type f | wc -l) files, $(du -sh "$work/src" | cut -f1)"
rm -rf "$work/src"
cat "$work/mixed.zip" >/dev/null

# Each run extracts into an empty folder of its own side.
clear_out() { rm -rf "$work/out-$1" && mkdir -p "$work/out-$1"; }
pairs_before=clear_out
pairs_compare "extract ${megabytes} MiB of mixed files" -- \
  "$bench" --unzip="$work/mixed.zip" --out="$work/out-ours" -- \
  7z x -y -bd "-o$work/out-peer" "$work/mixed.zip"
ours=$(find "$work/out-ours" -mindepth 1 -maxdepth 1 -type d -name 'extracted-*')
diff -r "$ours/mixed" "$work/out-peer/mixed" >/dev/null && echo "   extracted trees equal (diff -r)" || echo "   EXTRACTED TREES DIFFER"
if [[ -n "$baseline" ]]; then
  pairs_compare "extract ${megabytes} MiB: this build beside $baseline" -- \
    "$bench" --unzip="$work/mixed.zip" --out="$work/out-ours" -- \
    "$baseline/bench/tolvane_file_tools_bench" --unzip="$work/mixed.zip" --out="$work/out-peer"
fi
pairs_before=""
pairs_summary
