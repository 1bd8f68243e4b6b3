#!/usr/bin/env bash
# Runs the benchmarks of a built tree (./scripts/build.sh first). Needs a display or uses
# the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
echo "== start-up (10 runs)"
for i in $(seq 10); do ./build/bench/tolvane_startup_bench; done | awk '{print $3}' | sort -n |
  awk '{a[NR]=$1} END {printf "median %s ms, min %s ms, max %s ms\n", a[int((NR+1)/2)], a[1], a[NR]}'
echo "== language switch"
./build/bench/tolvane_rebuild_bench
