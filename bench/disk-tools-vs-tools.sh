#!/usr/bin/env bash
# The duplicate and large-file finders beside their command-line peers on one generated tree of
# 100,000 files (planted copies, one-byte decoys, hard and symbolic links, hidden copies, copies
# under 1 KiB, sparse files over 10 MiB):
#   - duplicates beside rmlint and jdupes, set to ask the same question (regular files of 1 KiB
#     and more, hidden names and symbolic links left out, one file system, a file's hard links
#     counted once): same groups (compared by inode), time ratio with a warm and a cold cache,
#     peak memory, our prefilter on and off, and the longest stall of the screen's event loop;
#   - large files beside find DIR -xdev -type f -size +10485759c ! -path '*/.*' (same list) and
#     du -abx: time ratio.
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
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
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

seconds() { grep "Elapsed (wall" "$1" | awk '{ n = split($NF, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }'; }
peak() { grep "Maximum resident" "$1" | awk '{ printf "%.0f MB", $6 / 1024 }'; }
cold() { sync; if echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then return 0; else return 1; fi; }

run_duplicates() { # name, label, command...
  local name="$1" label="$2"; shift 2
  /usr/bin/time -v -o "$work/$name.$label.time" "$@" >"$work/$name.$label.out" 2>"$work/$name.$label.err" || true
}

for cache in warm cold; do
  if [[ $cache == cold ]] && ! cold; then echo "== cold cache: cannot drop the page cache here (not permitted); skipped"; continue; fi
  [[ $cache == warm ]] && cat $(find "$tree" -type f) >/dev/null 2>&1 || true
  echo "== duplicates, $cache cache"
  for name in tolvane tolvane-noprefilter rmlint jdupes; do
    [[ $cache == cold ]] && cold
    case $name in
      tolvane) run_duplicates $name $cache "$bench" --duplicates="$tree" ;;
      tolvane-noprefilter) run_duplicates $name $cache "$bench" --duplicates="$tree" --no-prefilter ;;
      rmlint) (cd "$work" && run_duplicates $name $cache rmlint -T df -F -x -L --size 1024 -o fdupes:"$work/rmlint.$cache.fdupes" "$tree") ;;
      jdupes) run_duplicates $name $cache jdupes -r -1 -A -X size+=:1024 "$tree" ;;
    esac
    printf "%-22s %6.2f s  peak %s\n" "$name" "$(seconds "$work/$name.$cache.time")" "$(peak "$work/$name.$cache.time")"
  done
  normalize tabs "$work/tolvane.$cache.out" >"$work/groups.tolvane"
  normalize tabs "$work/tolvane-noprefilter.$cache.out" >"$work/groups.noprefilter"
  normalize blocks "$work/rmlint.$cache.fdupes" >"$work/groups.rmlint"
  normalize blocks "$work/jdupes.$cache.out" >"$work/groups.jdupes"
  for other in noprefilter rmlint jdupes; do
    if cmp -s "$work/groups.tolvane" "$work/groups.$other"; then
      echo "groups: tolvane = $other ($(wc -l <"$work/groups.tolvane") groups)"
    else
      echo "GROUPS DIFFER: tolvane $(wc -l <"$work/groups.tolvane"), $other $(wc -l <"$work/groups.$other")"
    fi
  done
  ours=$(seconds "$work/tolvane.$cache.time")
  for other in rmlint jdupes; do
    awk -v a="$ours" -v b="$(seconds "$work/$other.$cache.time")" -v n="$other" 'BEGIN { if (b > 0) printf "time ratio tolvane / %s: %.2f\n", n, a / b }'
  done
done

echo "== event loop while the screens scan (warm cache)"
"$bench" --stall-duplicates="$tree" 2>&1 | tail -1
"$bench" --stall-large="$tree" 2>&1 | tail -1

echo "== large files"
/usr/bin/time -v -o "$work/large.time" "$bench" --large="$tree" >"$work/large.ours" 2>/dev/null
/usr/bin/time -v -o "$work/find.time" find "$tree" -xdev -type f -size +10485759c ! -path '*/.*' >"$work/large.find"
/usr/bin/time -v -o "$work/du.time" du -abx "$tree" >/dev/null
if cmp -s <(sort "$work/large.ours") <(sort "$work/large.find"); then
  echo "same list as find ($(wc -l <"$work/large.find") files)"
else
  echo "LISTS DIFFER: tolvane $(wc -l <"$work/large.ours"), find $(wc -l <"$work/large.find")"
fi
ours=$(seconds "$work/large.time")
for other in find du; do
  awk -v a="$ours" -v b="$(seconds "$work/$other.time")" -v n="$other" 'BEGIN { printf "tolvane %.2f s, %s %.2f s, ratio %.2f\n", a, n, b, (b > 0 ? a / b : 0) }'
done
