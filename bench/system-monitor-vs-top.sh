#!/usr/bin/env bash
# The monitor page's polling beside top's on the same crowded machine (2,000 sleeping processes
# made first): page windows of 10.5 s and `top -b -d 1.5 -n 7` runs interleaved, each side's
# processor time over its wall time, and the median ratio page/top (goal: at most 0.5x).
# Steady polling only: both starts are left out (the page's first sample only takes baselines).
#   usage: bench/system-monitor-vs-top.sh [build folder (default build)]   ROUNDS=N (default 3)
# Needs procps (top).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bench="$build/bench/tolvane_monitor_polling_bench"
for tool in "$bench" /usr/bin/top; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
echo "== the monitor page polling beside top -b -d 1.5 ($(nproc) cores, load average $(cut -d' ' -f1 /proc/loadavg) before)"
QT_QPA_PLATFORM=offscreen "$bench" --processes=2000 --rounds="${ROUNDS:-3}" 2>/dev/null | sed 's/^/   /'
