#!/usr/bin/env bash
# Start-up beside a plain Qt Widgets window, each a whole process under Xvfb: tolvane_startup_bench
# (the program's window, linked as the program is, quits after its first paint) against
# tolvane_plain_qt_window (a main window with a label, the same size, quits after its first
# paint), interleaved over PAIRS pairs (at least three): the median ratio ours/plain of wall and
# processor time, and peak resident memory; then ours' own "first paint" figures (milliseconds
# from the kernel's start of the process). Goal: at most 2x the plain window's wall time.
# Then the first tool opened in a fresh process (tolvane_first_tool_bench, linked as the program
# is, loads the tool's family library as the window does): a PDF tool beside the plain window,
# and one tool of each family on its own, with the time from process start to the tool on
# screen, the processor time by then and the shared libraries the process maps. Goals for a PDF
# tool: on screen within 0.2 s, at most 0.1 CPU-s, at most 100 libraries mapped (quiet machine).
#   usage: bench/startup-vs-plain-qt.sh [pairs (default 10)] [build folder (default build)]
#   OURS=path/to/another/tolvane_startup_bench sets another build's program beside the same peer
#   (an older build, to compare before and after in one run).
# Needs Xvfb (xvfb, scripts/install-test-deps.sh); uses $DISPLAY instead when XVFB=0.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs="${1:-10}"
build="${2:-build}"
ours="${OURS:-$build/bench/tolvane_startup_bench}"
peer="$build/bench/tolvane_plain_qt_window"
first_tool="${FIRST_TOOL:-$build/bench/tolvane_first_tool_bench}"
for tool in "$ours" "$peer" "$first_tool" /usr/bin/time; do
  [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 1; }
done
(( pairs >= 3 )) || pairs=3
PAIRS="$pairs"
source bench/lib/pairs.sh

xvfb_pid=""
trap '[[ -n "$xvfb_pid" ]] && { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; }; pairs_cleanup' EXIT
trap 'exit 130' INT TERM
if [[ "${XVFB:-1}" != 0 ]]; then
  command -v Xvfb >/dev/null || { echo "missing Xvfb" >&2; exit 1; }
  # A display of our own: the first number with neither a lock file nor a socket.
  number=90
  while [[ -e "/tmp/.X$number-lock" || -e "/tmp/.X11-unix/X$number" ]]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -e "/tmp/.X11-unix/X$number" ]] && break; sleep 0.1; done
  [[ -e "/tmp/.X11-unix/X$number" ]] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$number"
fi
unset QT_QPA_PLATFORM
echo "== display $DISPLAY, $(nproc) cores"

# Both programs read the same fonts and Qt plugins: one run each first, so neither pays for a
# cold page cache.
"$ours" >/dev/null 2>&1 || true
"$peer" >/dev/null 2>&1 || true

first_paints="$pairs_dir/first-paints"
: >"$first_paints"
record_first_paint() {
  [[ "$1" == peer && -s "$pairs_dir/ours.out" ]] && awk '/first paint/ { print $3 }' "$pairs_dir/ours.out" >>"$first_paints"
  return 0
}
pairs_before=record_first_paint
pairs_compare "window start to first paint and exit, beside a plain Qt window" -- "$ours" -- "$peer"
sort -n "$first_paints" | awk '{ a[NR] = $1 } END { if (NR) printf "   ours, first paint: median %s ms, min %s ms, max %s ms after process start (%d runs)\n", a[int((NR + 1) / 2)], a[1], a[NR], NR }'

# The first tool opened: a PDF tool, whole process beside the plain window.
"$first_tool" pdf-merge-split >/dev/null 2>&1 || true
pairs_goal="on screen <= 0.2 s, <= 0.1 CPU-s, <= 100 libraries"
pairs_compare "first tool opened (PDF merge and split) to first paint and exit, beside a plain Qt window" -- \
  "$first_tool" pdf-merge-split -- "$peer"
# One tool of each family, each in fresh processes: medians of on-screen time, processor time and
# libraries mapped (the heavy ones by name from the last run).
echo "== first tool opened, by family (medians of $pairs runs each; load $(pairs_load))"
for tool in pdf-merge-split file-hash video-to-gif image-resize similar-photos mac-app-uninstaller; do
  runs="$pairs_dir/first-tool-$tool"
  : >"$runs"
  "$first_tool" "$tool" >/dev/null 2>&1 || true
  for _ in $(seq "$pairs"); do
    "$first_tool" "$tool" 2>/dev/null | grep '^first tool' >>"$runs" || true
  done
  awk -v tool="$tool" '
    { for (i = 1; i <= NF; i++) { if ($i == "screen") ms[NR] = $(i + 1); if ($i == "CPU-s,") cpu[NR] = $(i - 1); if ($i == "libraries") libs[NR] = $(i - 1) }
      heavy = $0; sub(/^.*mapped \(/, "", heavy); sub(/\)$/, "", heavy) }
    function median(a, n,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t } return a[int((n + 1) / 2)] }
    END { if (!NR) { printf "   %-22s failed\n", tool; exit }
          printf "   %-22s on screen %4d ms, %.3f CPU-s, %3d libraries mapped; heavy: %s\n", tool, median(ms, NR), median(cpu, NR), median(libs, NR), heavy }' "$runs"
done
pairs_summary
