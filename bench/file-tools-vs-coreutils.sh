#!/usr/bin/env bash
# The file tools beside their command-line peers on the same generated inputs, each side a whole
# process, interleaved over PAIRS pairs (default 3) with the median ratio ours/peer of wall and
# processor time and peak memory:
#   - one file (default 4096 MiB) hashed (four digests in one pass) beside md5sum, sha1sum,
#     sha256sum and sha512sum in turn, and beside cat, warm (cached) and cold (pages dropped with
#     posix_fadvise before every run); equal digests;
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
source bench/lib/pairs.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; pairs_cleanup' EXIT
big="$work/big.bin"
"$bench" --generate="$big" --megabytes="$hashMiB"
# The four *sum programs in turn: the same four digests of the same file as our one process.
four_sums=(bash -c 'md5sum "$1" && sha1sum "$1" && sha256sum "$1" && sha512sum "$1"' _ "$big")
for temperature in warm cold; do
  if [[ $temperature == warm ]]; then
    cat "$big" >/dev/null
    pairs_before=""
  else
    evict() { "$bench" --evict "$big"; }
    pairs_before=evict
  fi
  pairs_compare "hashing $hashMiB MiB, $temperature: four digests, beside md5sum, sha1sum, sha256sum and sha512sum in turn" -- \
    "$bench" --hash="$big" -- "${four_sums[@]}"
  read -r _ md5 sha1 sha256 sha512 <"$pairs_dir/ours.out"
  pairs_compare "hashing $hashMiB MiB, $temperature: four digests, beside cat (reading alone)" -- \
    "$bench" --hash="$big" -- cat "$big"
done
pairs_before=""
[[ "$(md5sum "$big" | cut -d' ' -f1)" == "$md5" && "$(sha1sum "$big" | cut -d' ' -f1)" == "$sha1" &&
  "$(sha256sum "$big" | cut -d' ' -f1)" == "$sha256" && "$(sha512sum "$big" | cut -d' ' -f1)" == "$sha512" ]] &&
  echo "   digests equal" || echo "   DIGESTS DIFFER"

clear_split() { if [[ $1 == ours ]]; then rm -rf "$work/out"; mkdir -p "$work/out"; else rm -rf "$work/split"; mkdir -p "$work/split"; fi; }
clear_join() { if [[ $1 == ours ]]; then rm -rf "$work/joined"; mkdir -p "$work/joined"; else rm -f "$work/cat.bin"; fi; }
for part in 26214400 1048576; do
  cat "$big" >/dev/null
  pairs_before=clear_split
  pairs_compare "split $hashMiB MiB into $((part / 1048576)) MiB parts, beside split -b" -- \
    "$bench" --split="$big" --part="$part" --out="$work/out" -- \
    split -b "$part" -a 4 -d "$big" "$work/split/big.bin.part"
  read -r _ folder count <"$pairs_dir/ours.out"
  echo "   ours: $count parts; split: $(ls "$work/split" | wc -l) parts"
  pairs_before=clear_join
  pairs_compare "join the $((part / 1048576)) MiB parts, beside cat" -- \
    "$bench" --merge="$folder" --out="$work/joined" -- \
    bash -c 'cat "$1"/split/big.bin.part* >"$1/cat.bin"' _ "$work"
  read -r _ merged <"$pairs_dir/ours.out"
  cmp -s "$merged" "$big" && cmp -s "$work/cat.bin" "$big" && echo "   joined files equal (cmp)" || echo "   JOINED FILES DIFFER"
done
pairs_before=""
rm -rf "$big" "$work/out" "$work/split" "$work/joined" "$work/cat.bin"

clear_zip() { if [[ $1 == ours ]]; then rm -rf "$work/out"; mkdir -p "$work/out"; else rm -f "$work/theirs.zip"; fi; }
clear_unzip() { if [[ $1 == ours ]]; then rm -rf "$work/unzipped"; mkdir -p "$work/unzipped"; else rm -rf "$work/theirs"; mkdir -p "$work/theirs"; fi; }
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
  find "$src" -type f -exec cat {} + >/dev/null
  pairs_before=clear_zip
  pairs_compare "ZIP of $label, beside zip -0 -r" -- \
    "$bench" --zip="$src" --out="$work/out" -- \
    env -C "$work" zip -0 -r -q "$work/theirs.zip" "src-$kind"
  read -r _ archive <"$pairs_dir/ours.out"
  pairs_before=clear_unzip
  pairs_compare "extracting the ZIP of $label, beside unzip" -- \
    "$bench" --unzip="$archive" --out="$work/unzipped" -- \
    unzip -q "$archive" -d "$work/theirs"
  read -r _ folder <"$pairs_dir/ours.out"
  pairs_before=""
  diff -r "$src" "$folder/src-$kind" >/dev/null && diff -r "$src" "$work/theirs/src-$kind" >/dev/null &&
    echo "   extracted trees equal (diff -r)" || echo "   EXTRACTED TREES DIFFER"
  rm -rf "$src" "$work/out" "$work/unzipped" "$work/theirs" "$work/theirs.zip"
done
pairs_summary
