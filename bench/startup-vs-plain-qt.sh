#!/usr/bin/env bash
# Start-up beside a plain Qt Widgets window, each a whole process under Xvfb: tolvane_startup_bench
# (the program's window, linked as the program is, quits after its first paint) against
# tolvane_plain_qt_window (a main window with a label, the same size, quits after its first
# paint), interleaved over PAIRS pairs (at least three): the median ratio ours/plain of wall and
# processor time, and peak resident memory; then ours' own "first paint" figures (milliseconds
# from the kernel's start of the process). Goal: at most 2x the plain window's wall time.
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
for tool in "$ours" "$peer" /usr/bin/time; do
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
pairs_summary
