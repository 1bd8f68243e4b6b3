#!/usr/bin/env bash
# The duplicate finder beside jdupes on one generated media tree, warm cache, each side a whole
# process, interleaved over ROUNDS pairs (tolvane, jdupes, tolvane, jdupes …), asking the same
# question (regular files of 1 KiB and more, hidden names and links left out, one file system):
# the median ratio ours/jdupes of wall and processor time, peak memory, same groups (compared by
# inode). Given a second build folder (e.g. one of main), this build is also set beside that one
# in the same way, so before and after come from one run.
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
PAIRS="$rounds"
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
trap 'exit 130' INT TERM
tree="$work/tree"
export QT_QPA_PLATFORM=offscreen

"$bench" --generate-media="$tree" --files="$files" --megabytes="$megabytes"
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"
find "$tree" -type f -exec cat {} + >/dev/null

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

pairs_compare "duplicates among $files files" -- \
  "$bench" --duplicates="$tree" -- \
  jdupes -r -1 -A -X size+=:1024 "$tree"
normalize tabs "$pairs_dir/ours.out" >"$work/groups.tolvane"
normalize blocks "$pairs_dir/peer.out" >"$work/groups.jdupes"
if cmp -s "$work/groups.tolvane" "$work/groups.jdupes"; then
  echo "   groups: tolvane = jdupes ($(wc -l <"$work/groups.tolvane") groups)"
else
  echo "   GROUPS DIFFER: tolvane $(wc -l <"$work/groups.tolvane"), jdupes $(wc -l <"$work/groups.jdupes")"
fi
if [[ -n "$baseline" ]]; then
  pairs_compare "duplicates among $files files: this build beside $baseline" -- \
    "$bench" --duplicates="$tree" -- \
    "$baseline/bench/tolvane_disk_tools_bench" --duplicates="$tree"
fi
pairs_summary
