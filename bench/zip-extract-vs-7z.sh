#!/usr/bin/env bash
# ZIP extraction beside 7-Zip (7z x) on one generated archive of mixed contents (large videos
# and logs, thousands of small photos and notes; deflated by zip -6, so both tools inflate),
# warm cache, in interleaved rounds (tolvane, 7z, tolvane, 7z …): time ratio of the medians, peak
# memory, equal trees (diff -r). Given a second build folder (e.g. one of main), that build runs
# in the same rounds, so before and after come from one run.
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
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

"$bench" --generate-mixed="$work/src/mixed" --megabytes="$megabytes"
(cd "$work/src" && zip -r -q -6 "$work/mixed.zip" mixed)
echo "archive: $(du -h "$work/mixed.zip" | cut -f1) holding $(find "$work/src" -type f | wc -l) files, $(du -sh "$work/src" | cut -f1)"
rm -rf "$work/src"
cat "$work/mixed.zip" >/dev/null

seconds() { grep "Elapsed (wall" "$1" | awk '{ n = split($NF, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }'; }
# Processor seconds (user + system): steadier than wall time on a shared, busy machine.
cpu() { awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f\n", s }' "$1"; }
peak() { grep "Maximum resident" "$1" | awk '{ printf "%.0f MB", $6 / 1024 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

names=(tolvane 7z)
[[ -n "$baseline" ]] && names=(baseline tolvane 7z)
for ((round = 1; round <= rounds; round++)); do
  for name in "${names[@]}"; do
    rm -rf "$work/out-$name" && mkdir -p "$work/out-$name"
    case $name in
      tolvane) command=("$bench" --unzip="$work/mixed.zip" --out="$work/out-$name") ;;
      baseline) command=("$baseline/bench/tolvane_file_tools_bench" --unzip="$work/mixed.zip" --out="$work/out-$name") ;;
      7z) command=(7z x -y -bd "-o$work/out-$name" "$work/mixed.zip") ;;
    esac
    /usr/bin/time -v -o "$work/$name.$round.time" "${command[@]}" >/dev/null
    seconds "$work/$name.$round.time" >>"$work/$name.seconds"
    cpu "$work/$name.$round.time" >>"$work/$name.cpu"
    if ((round < rounds)); then rm -rf "$work/out-$name"; fi
  done
done
for name in "${names[@]}"; do
  printf "%-9s median %6.2f s of %d rounds (%s), processor %.2f s, peak %s\n" "$name" "$(median <"$work/$name.seconds")" "$rounds" \
    "$(tr '\n' ' ' <"$work/$name.seconds" | sed 's/ $//')" "$(median <"$work/$name.cpu")" "$(peak "$work/$name.1.time")"
done
ours=$(find "$work/out-tolvane" -mindepth 1 -maxdepth 1 -type d -name 'extracted-*')
diff -r "$ours/mixed" "$work/out-7z/mixed" >/dev/null && echo "extracted trees equal (diff -r)" || echo "EXTRACTED TREES DIFFER"
theirs=$(median <"$work/7z.seconds")
for name in "${names[@]}"; do
  [[ $name == 7z ]] && continue
  awk -v a="$(median <"$work/$name.seconds")" -v b="$theirs" -v c="$(median <"$work/$name.cpu")" -v d="$(median <"$work/7z.cpu")" -v n="$name" \
    'BEGIN { if (b > 0 && d > 0) printf "time ratio %s / 7z x: %.2f (processor time: %.2f)\n", n, a / b, c / d }'
done
