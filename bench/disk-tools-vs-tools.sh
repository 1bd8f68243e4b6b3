#!/usr/bin/env bash
# The duplicate and large-file finders beside their command-line peers on one generated tree of
# 100,000 files, each side a whole process, interleaved over PAIRS pairs (default 3) with the
# median ratio ours/peer of wall and processor time and peak memory (planted copies, one-byte decoys, hard and symbolic links, hidden copies, copies
# under 1 KiB, sparse files over 10 MiB):
#   - duplicates beside rmlint and jdupes, set to ask the same question (regular files of 1 KiB
#     and more, hidden names and symbolic links left out, one file system, a file's hard links
#     counted once): same groups (compared by inode), with a warm and a cold cache (where the page
#     cache may be dropped), our prefilter on and off (once each), and the longest stall of the
#     screen's event loop;
#   - large files beside find DIR -xdev -type f -size +10485759c ! -path '*/.*' (same list) and
#     du -abx.
#   usage: bench/disk-tools-vs-tools.sh [files (default 100000)] [build folder (default build)]
set -euo pipefail
cd "$(dirname "$0")/.."
files="${1:-100000}"
build="${2:-build}"
bench="$build/bench/tolvane_disk_tools_bench"
if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_disk_tools_bench" >&2
  exit 1
fi
missing=()
for tool in rmlint jdupes; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [[ ${#missing[@]} -gt 0 ]]; then
  SUDO=""; if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${missing[@]}" >/dev/null
fi
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
tree="$work/tree"
export QT_QPA_PLATFORM=offscreen

"$bench" --generate="$tree" --files="$files"
echo "tree: $(find "$tree" -type f | wc -l) regular files, $(find "$tree" -type l | wc -l) links, $(du -sh "$tree" | cut -f1)"

# Groups as sorted sets of (device, inode), one per line; sets of fewer than two dropped.
normalize() {
  python3 - "$1" "$2" <<'PY'
import os, sys
mode, path = sys.argv[1], sys.argv[2]
text = open(path, encoding="utf-8", errors="surrogateescape").read()
if mode == "tabs":
    groups = [line.split("\t") for line in text.splitlines() if line]
else:
    groups = [block.splitlines() for block in text.split("\n\n") if block.strip()]
out = set()
for group in groups:
    nodes = set()
    for p in group:
        try:
            st = os.lstat(p)
            nodes.add((st.st_dev, st.st_ino))
        except OSError:
            pass
    if len(nodes) > 1:
        out.add(" ".join("%d:%d" % n for n in sorted(nodes)))
print("\n".join(sorted(out)))
PY
}

cold() { sync; if echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then return 0; else return 1; fi; }
drop_cache() { cold; }
compare_groups() { # file of ours (tabs), file of the peer (blocks), peer's name
  normalize tabs "$1" >"$work/groups.tolvane"
  normalize blocks "$2" >"$work/groups.other"
  if cmp -s "$work/groups.tolvane" "$work/groups.other"; then
    echo "   groups: tolvane = $3 ($(wc -l <"$work/groups.tolvane") groups)"
  else
    echo "   GROUPS DIFFER: tolvane $(wc -l <"$work/groups.tolvane"), $3 $(wc -l <"$work/groups.other")"
  fi
}

# rmlint and jdupes exit non-zero when they find duplicates.
pairs_peer_ok="0 1"
for cache in warm cold; do
  if [[ $cache == cold ]] && ! cold; then echo "== cold cache: cannot drop the page cache here (not permitted); skipped"; continue; fi
  if [[ $cache == warm ]]; then
    cat $(find "$tree" -type f) >/dev/null 2>&1 || true
    pairs_before=""
  else
    pairs_before=drop_cache
  fi
  pairs_compare "duplicates, $cache cache, beside rmlint" -- \
    "$bench" --duplicates="$tree" -- \
    env -C "$work" rmlint -T df -F -x -L --size 1024 -o fdupes:"$work/rmlint.fdupes" "$tree"
  compare_groups "$pairs_dir/ours.out" "$work/rmlint.fdupes" rmlint
  pairs_compare "duplicates, $cache cache, beside jdupes" -- \
    "$bench" --duplicates="$tree" -- \
    jdupes -r -1 -A -X size+=:1024 "$tree"
  compare_groups "$pairs_dir/ours.out" "$pairs_dir/peer.out" jdupes
  [[ $cache == cold ]] && cold
  /usr/bin/time -f "%e %M" -o "$work/noprefilter.time" "$bench" --duplicates="$tree" --no-prefilter >"$work/noprefilter.out" 2>/dev/null
  normalize tabs "$work/noprefilter.out" >"$work/groups.noprefilter"
  cmp -s "$work/groups.noprefilter" "$work/groups.tolvane" && same="same groups" || same="GROUPS DIFFER"
  echo "   ours with the prefilter off, once: $(awk '{ printf "%.2f s, peak %.0f MB", $1, $2 / 1024 }' "$work/noprefilter.time"), $same"
done
pairs_before=""
pairs_peer_ok="0"

echo "== event loop while the screens scan (warm cache)"
"$bench" --stall-duplicates="$tree" 2>&1 | tail -1
"$bench" --stall-large="$tree" 2>&1 | tail -1

echo "== large files"
pairs_compare "large files, beside find -size +10485759c" -- \
  "$bench" --large="$tree" -- \
  find "$tree" -xdev -type f -size +10485759c ! -path '*/.*'
if cmp -s <(sort "$pairs_dir/ours.out") <(sort "$pairs_dir/peer.out"); then
  echo "   same list as find ($(wc -l <"$pairs_dir/peer.out") files)"
else
  echo "   LISTS DIFFER: tolvane $(wc -l <"$pairs_dir/ours.out"), find $(wc -l <"$pairs_dir/peer.out")"
fi
pairs_compare "large files, beside du -abx" -- \
  "$bench" --large="$tree" -- \
  du -abx "$tree"
pairs_summary
