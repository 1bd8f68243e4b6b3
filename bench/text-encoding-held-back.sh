#!/bin/sh
# The text-encoding screen over a wide generated set: real sentences of many languages saved in
# every encoding their script is written in (bench/encoding-corpus.py), read as a user picks them.
# Prints, a row a language and encoding, the files converted right, held back naming their
# encoding, refused as no text or damaged, and converted wrong without a word; limits were fitted
# on the "fit" half, the figures to quote are the "held" half's.
#   usage: bench/text-encoding-held-back.sh [fit|held|both (default held)] [build folder (default build)] [--verbose]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
half=${1:-held}
build=${2:-build}
bench="$build/bench/tolvane_text_encoding_held_back_bench"
if [ ! -x "$bench" ]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_text_encoding_held_back_bench" >&2
  exit 1
fi
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
python3 "$here/encoding-corpus.py" "$corpus" >&2
"$bench" "$corpus" "--half=$half" ${3:+"$3"}
