#!/usr/bin/env bash
# The file tools beside their command-line peers on the same generated inputs, one run each:
#   - one file (default 4096 MiB) hashed beside md5sum, sha1sum, sha256sum, sha512sum and cat,
#     warm (cached) and cold (pages dropped with posix_fadvise); equal digests; peak memory;
#   - large files (default 1024 MiB in 4 files) and 50,000 small files zipped beside zip -0 -r,
#     extracted beside unzip (diff -r);
#   - the big file split into 25 MiB and 1 MiB parts beside split -b, joined beside cat (cmp).
#   usage: bench/file-tools-vs-coreutils.sh [hash MiB (4096)] [zip MiB (1024)] [small files (50000)] [build (build)]
set -euo pipefail
cd "$(dirname "$0")/.."
hashMiB="${1:-4096}"
zipMiB="${2:-1024}"
smallCount="${3:-50000}"
build="${4:-build}"
bench="$build/bench/tolvane_file_tools_bench"
if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_file_tools_bench" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
peak() { grep "Maximum resident" "$1" | awk '{ printf "%.0f MB", $6 / 1024 }'; }
# Seconds taken by a command, its output thrown away.
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

big="$work/big.bin"
"$bench" --generate="$big" --megabytes="$hashMiB"
echo "== hashing $hashMiB MiB (four digests in one pass)"
for temperature in warm cold; do
  if [[ $temperature == warm ]]; then cat "$big" >/dev/null; else "$bench" --evict "$big"; fi
  /usr/bin/time -v -o "$work/hash.time" "$bench" --hash="$big" >"$work/hash.out"
  read -r ours md5 sha1 sha256 sha512 <"$work/hash.out"
  line="$temperature: tolvane ${ours}s (peak $(peak "$work/hash.time"))"
  total=0
  for tool in md5sum sha1sum sha256sum sha512sum cat; do
    [[ $temperature == cold ]] && "$bench" --evict "$big"
    t=$(timed "$tool" "$big")
    line="$line, $tool ${t}s"
    [[ $tool != cat ]] && total=$(awk -v a="$total" -v b="$t" 'BEGIN { print a + b }')
    if [[ $tool == cat ]]; then catTime=$t; fi
  done
  echo "$line"
  echo "  tolvane / (sum of the four *sum tools) = $(ratio "$ours" "$total"), tolvane / cat = $(ratio "$ours" "$catTime")"
done
[[ "$(md5sum "$big" | cut -d' ' -f1)" == "$md5" && "$(sha1sum "$big" | cut -d' ' -f1)" == "$sha1" &&
  "$(sha256sum "$big" | cut -d' ' -f1)" == "$sha256" && "$(sha512sum "$big" | cut -d' ' -f1)" == "$sha512" ]] &&
  echo "digests equal" || echo "DIGESTS DIFFER"

for part in 26214400 1048576; do
  echo "== split into $((part / 1048576)) MiB parts, join"
  mkdir -p "$work/out" "$work/split"
  cat "$big" >/dev/null
  /usr/bin/time -v -o "$work/split.time" "$bench" --split="$big" --part="$part" --out="$work/out" >"$work/split.out"
  read -r ours folder count <"$work/split.out"
  theirs=$(timed split -b "$part" -a 4 -d "$big" "$work/split/big.bin.part")
  echo "split: tolvane ${ours}s ($count parts, peak $(peak "$work/split.time")), split -b ${theirs}s, ratio $(ratio "$ours" "$theirs")"
  /usr/bin/time -v -o "$work/merge.time" "$bench" --merge="$folder" --out="$work/out" >"$work/merge.out"
  read -r ours merged <"$work/merge.out"
  start=$(date +%s.%N)
  cat "$work"/split/big.bin.part* >"$work/cat.bin"
  end=$(date +%s.%N)
  theirs=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
  echo "join: tolvane ${ours}s (peak $(peak "$work/merge.time")), cat ${theirs}s, ratio $(ratio "$ours" "$theirs")"
  cmp -s "$merged" "$big" && cmp -s "$work/cat.bin" "$big" && echo "joined files equal (cmp)" || echo "JOINED FILES DIFFER"
  rm -rf "$work/out" "$work/split" "$work/cat.bin"
done
rm -f "$big"

for kind in large small; do
  src="$work/src-$kind"
  mkdir -p "$src"
  if [[ $kind == large ]]; then
    for i in 1 2 3 4; do "$bench" --generate="$src/large-$i.bin" --megabytes=$((zipMiB / 4)); done
    label="$zipMiB MiB in 4 files"
  else
    "$bench" --generate-tree="$src" --small="$smallCount"
    label="$smallCount small files"
  fi
  echo "== ZIP: $label"
  mkdir -p "$work/out" "$work/theirs"
  find "$src" -type f -exec cat {} + >/dev/null
  /usr/bin/time -v -o "$work/zip.time" "$bench" --zip="$src" --out="$work/out" >"$work/zip.out"
  read -r ours archive <"$work/zip.out"
  theirs=$(cd "$work" && timed zip -0 -r -q "$work/theirs.zip" "src-$kind")
  echo "zip: tolvane ${ours}s (peak $(peak "$work/zip.time")), zip -0 -r ${theirs}s, ratio $(ratio "$ours" "$theirs")"
  /usr/bin/time -v -o "$work/unzip.time" "$bench" --unzip="$archive" --out="$work/out" >"$work/unzip.out"
  read -r ours folder <"$work/unzip.out"
  theirs=$(timed unzip -q "$archive" -d "$work/theirs")
  echo "unzip: tolvane ${ours}s (peak $(peak "$work/unzip.time")), unzip ${theirs}s, ratio $(ratio "$ours" "$theirs")"
  diff -r "$src" "$folder/src-$kind" >/dev/null && diff -r "$src" "$work/theirs/src-$kind" >/dev/null &&
    echo "extracted trees equal (diff -r)" || echo "EXTRACTED TREES DIFFER"
  rm -rf "$src" "$work/out" "$work/theirs" "$work/theirs.zip"
done
