#!/usr/bin/env bash
# The duplicate finder beside jdupes on one generated media tree, warm cache, in interleaved
# rounds (tolvane, jdupes, tolvane, jdupes …), asking the same question (regular files of 1 KiB and
# more, hidden names and links left out, one file system): time ratio of the medians, peak memory,
# same groups (compared by inode). Given a second build folder (e.g. one of main), that build's
# finder runs in the same rounds, so before and after come from one run.
#   usage: bench/duplicates-vs-jdupes.sh [files (2000)] [MiB (350)] [rounds (3)] [build (build)] [baseline build]
#   the issue's row: bench/duplicates-vs-jdupes.sh 20100 3500
set -euo pipefail
cd "$(dirname "$0")/.."
files="${1:-2000}"
megabytes="${2:-350}"
rounds="${3:-3}"
build="${4:-build}"
baseline="${5:-}"
bench="$build/bench/tolvane_disk_tools_bench"
for program in "$bench" ${baseline:+"$baseline/bench/tolvane_disk_tools_bench"}; do
  [[ -x "$program" ]] || { echo "missing $program: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_disk_tools_bench" >&2; exit 1; }
done
command -v jdupes >/dev/null || { echo "jdupes is missing: run scripts/install-deps.sh" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM
tree="$work/tree"
mkdir "$work/empty"
export QT_QPA_PLATFORM=offscreen

"$bench" --generate-media="$tree" --files="$files" --megabytes="$megabytes"
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"
find "$tree" -type f -exec cat {} + >/dev/null

seconds() { grep "Elapsed (wall" "$1" | awk '{ n = split($NF, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }'; }
# Processor seconds (user + system): steadier than wall time on a shared, busy machine.
cpu() { awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f\n", s }' "$1"; }
peak() { grep "Maximum resident" "$1" | awk '{ printf "%.0f MB", $6 / 1024 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Groups as sorted sets of (device, inode), one per line.
normalize() {
  python3 - "$1" "$2" <<'PY'
import os, sys
mode, path = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8", errors="surrogateescape").read()
groups = [l.split("\t") for l in text.splitlines() if l] if mode == "tabs" else [b.splitlines() for b in text.split("\n\n") if b.strip()]
out = set()
for group in groups:
    nodes = {(os.lstat(p).st_dev, os.lstat(p).st_ino) for p in group if os.path.lexists(p)}
    if len(nodes) > 1:
        out.add(" ".join("%d:%d" % n for n in sorted(nodes)))
print("\n".join(sorted(out)))
PY
}

names=(tolvane jdupes)
[[ -n "$baseline" ]] && names=(baseline tolvane jdupes)
for ((round = 1; round <= rounds; round++)); do
  for name in "${names[@]}"; do
    case $name in
      tolvane) command=("$bench" --duplicates="$tree") ;;
      baseline) command=("$baseline/bench/tolvane_disk_tools_bench" --duplicates="$tree") ;;
      jdupes) command=(jdupes -r -1 -A -X size+=:1024 "$tree") ;;
    esac
    /usr/bin/time -v -o "$work/$name.$round.time" "${command[@]}" >"$work/$name.out" 2>"$work/$name.err"
    seconds "$work/$name.$round.time" >>"$work/$name.seconds"
    cpu "$work/$name.$round.time" >>"$work/$name.cpu"
    # The scan alone, without loading the program's libraries (paid once when the program starts),
    # and that start on its own: the same program over an empty folder.
    if [[ $name != jdupes ]]; then
      sed -n 's/^tolvane duplicates: \([0-9]*\) ms.*/\1/p' "$work/$name.err" | awk '{ printf "%.3f\n", $1 / 1000 }' >>"$work/$name.scan"
      empty=("${command[@]}")
      empty[1]="--duplicates=$work/empty"
      /usr/bin/time -v -o "$work/$name.$round.start" "${empty[@]}" >/dev/null 2>&1
      seconds "$work/$name.$round.start" >>"$work/$name.start"
    fi
  done
done
for name in "${names[@]}"; do
  printf "%-9s median %6.2f s of %d rounds (%s), processor %.2f s, peak %s" "$name" "$(median <"$work/$name.seconds")" "$rounds" \
    "$(tr '\n' ' ' <"$work/$name.seconds" | sed 's/ $//')" "$(median <"$work/$name.cpu")" "$(peak "$work/$name.1.time")"
  [[ -f "$work/$name.scan" ]] && printf "; the scan alone %.2f s (%s)" "$(median <"$work/$name.scan")" "$(tr '\n' ' ' <"$work/$name.scan" | sed 's/ $//')"
  [[ -f "$work/$name.start" ]] && printf "; the program's start over an empty folder %.2f s" "$(median <"$work/$name.start")"
  printf "\n"
done
normalize tabs "$work/tolvane.out" >"$work/groups.tolvane"
normalize blocks "$work/jdupes.out" >"$work/groups.jdupes"
if cmp -s "$work/groups.tolvane" "$work/groups.jdupes"; then
  echo "groups: tolvane = jdupes ($(wc -l <"$work/groups.tolvane") groups)"
else
  echo "GROUPS DIFFER: tolvane $(wc -l <"$work/groups.tolvane"), jdupes $(wc -l <"$work/groups.jdupes")"
fi
jd=$(median <"$work/jdupes.seconds")
for name in "${names[@]}"; do
  [[ $name == jdupes ]] && continue
  awk -v a="$(median <"$work/$name.seconds")" -v s="$(median <"$work/$name.scan")" -v b="$jd" -v n="$name" \
    'BEGIN { if (b > 0) printf "time ratio %s / jdupes: %.2f (the scan alone: %.2f)\n", n, a / b, s / b }'
done
