# shellcheck shell=bash
# Whole process against whole process, interleaved, for the bench/*-vs-*.sh scripts:
#
#   pairs_compare LABEL -- OUR COMMAND… -- PEER COMMAND…
#
# runs ours, peer, ours, peer … for $PAIRS pairs (default 3, never fewer), each run a process of
# its own started the same way (stdin from /dev/null, stdout and stderr to files), and prints both
# command lines, each run's wall time, processor time (user + system of the process and every
# child it waited for) and peak resident memory, then the median of the pairs' ratios ours/peer
# for wall and processor time with the load average before and after. A shell loop or pipeline is
# timed as one process by passing `bash -c '…' _ ARGS…` as the command.
#
# Hooks and knobs, all optional, set by the caller before the call:
#   pairs_before    name of a function called as `FUNCTION ours|peer PAIR` before every run
#                   (to empty that side's output folder, drop the page cache …; not timed). It
#                   should touch only the side it is called for, so that both sides' outputs of
#                   the last pair are there to be checked afterwards.
#   pairs_peer_ok   exit codes counted as success for the peer (default "0"; GNU diff: "0 1")
#   pairs_ours_ok   the same for ours (default "0")
#   pairs_goal      what the row should reach (e.g. "wall <= 1.5x, peak <= 2x"), printed beside its
#                   ratios and in the summary; cleared after each call
# After the call: $pairs_dir/ours.out, ours.err, peer.out and peer.err hold the last run's
# output; pairs_wall_ratio, pairs_cpu_ratio, pairs_ours_wall, pairs_peer_wall, pairs_ours_cpu,
# pairs_peer_cpu, pairs_ours_peak and pairs_peer_peak (MB) hold the medians ("" when a run
# failed; the call itself returns 0 so that one failed comparison does not end a script).
# pairs_summary prints every comparison's ratios again, for the end of a script.

pairs_lib_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
pairs_dir="$(mktemp -d "${TMPDIR:-/tmp}/pairs.XXXXXX")"
pairs_summary_file="$pairs_dir/summary"
: >"$pairs_summary_file"
PAIRS="${PAIRS:-3}"
(( PAIRS >= 1 )) || PAIRS=3

# Removed with the process: the scripts' own EXIT traps call pairs_cleanup.
pairs_cleanup() { rm -rf "$pairs_dir"; }

pairs_load() { cut -d' ' -f1 /proc/loadavg; }

# Prints a command as it could be typed again, long ones cut short.
_pairs_show() {
  local text="" argument
  for argument in "$@"; do
    if [[ "$argument" =~ ^[][A-Za-z0-9_./:=,+@%^{}-]+$ ]]; then text+="$argument "
    else text+="'${argument//\'/\'\\\'\'}' "; fi
  done
  text="${text% }"
  if (( ${#text} > 300 )); then text="${text:0:300} …"; fi
  printf '%s' "$text"
}

# _pairs_run SIDE COMMAND…: one timed run; leaves "wall cpu peak-kB status" in $pairs_dir/SIDE.t.
_pairs_run() {
  local side=$1; shift
  local base="$pairs_dir/$side"
  (
    status=0
    start=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$base.mem" "$@" <"/dev/null" >"$base.out" 2>"$base.err" || status=$?
    end=$EPOCHREALTIME
    # The second line of `times`: user and system time of this subshell's children, which
    # include everything /usr/bin/time waited for (read here, not in a command substitution,
    # whose own children would be counted instead).
    times >"$base.times"
    cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub(/s$/, "", p[2]); t += p[1] * 60 + p[2] } printf "%.3f", t }' "$base.times")
    peak=$(tail -n 1 "$base.mem" 2>/dev/null)
    [[ "$peak" =~ ^[0-9]+$ ]] || peak=0
    awk -v s="${start/,/.}" -v e="${end/,/.}" -v c="$cpu" -v p="$peak" -v st="$status" \
      'BEGIN { printf "%.3f %s %d %d\n", e - s, c, p, st }' >"$base.t"
  )
}

_pairs_ok() { # status, allowed codes
  local code
  for code in $2; do [[ "$1" == "$code" ]] && return 0; done
  return 1
}

pairs_compare() {
  local label=$1; shift
  [[ "${1:-}" == -- ]] || { echo "pairs_compare: LABEL -- OURS… -- PEER…" >&2; return 2; }
  shift
  local ours=() peer=()
  while [[ $# -gt 0 && "$1" != -- ]]; do ours+=("$1"); shift; done
  [[ $# -gt 0 ]] && shift
  peer=("$@")
  [[ ${#ours[@]} -gt 0 && ${#peer[@]} -gt 0 ]] || { echo "pairs_compare: LABEL -- OURS… -- PEER…" >&2; return 2; }

  local goal="${pairs_goal:-}"
  pairs_goal=""
  echo "== $label"
  echo "   ours: $(_pairs_show "${ours[@]}")"
  echo "   peer: $(_pairs_show "${peer[@]}")"
  local load_start load_end pair side wall cpu peak status failed=""
  load_start=$(pairs_load)
  : >"$pairs_dir/figures"
  for ((pair = 1; pair <= PAIRS; pair++)); do
    local line="   pair $pair:"
    for side in ours peer; do
      [[ -n "${pairs_before:-}" ]] && "$pairs_before" "$side" "$pair"
      if [[ $side == ours ]]; then _pairs_run ours "${ours[@]}"; else _pairs_run peer "${peer[@]}"; fi
      read -r wall cpu peak status <"$pairs_dir/$side.t"
      line+=" $side $wall s wall, $cpu s CPU, $((peak / 1024)) MB"
      local allowed="${pairs_ours_ok:-0}"
      [[ $side == peer ]] && allowed="${pairs_peer_ok:-0}"
      if ! _pairs_ok "$status" "$allowed"; then
        line+=" (FAILED, exit $status: $(head -c 160 "$pairs_dir/$side.err" | tr '\n' ' '))"
        failed=yes
      fi
      [[ $side == ours ]] && line+=";"
      echo "$side $wall $cpu $peak" >>"$pairs_dir/figures"
    done
    echo "$line"
  done
  load_end=$(pairs_load)

  pairs_wall_ratio="" pairs_cpu_ratio="" pairs_ours_wall="" pairs_peer_wall="" pairs_ours_cpu="" pairs_peer_cpu=""
  pairs_ours_peak="" pairs_peer_peak=""
  if [[ -n "$failed" ]]; then
    echo "   no ratio: a run failed (load average $load_start before, $load_end after)"
    printf '%s\tfailed\t\t\t\t%s\n' "$label" "${goal:+goal: $goal}" >>"$pairs_summary_file"
    return 0
  fi
  local medians
  medians=$(awk -f "$pairs_lib_dir/../median.awk" -f /dev/stdin "$pairs_dir/figures" <<'AWK'
    $1 == "ours" { n++; ow[n] = $2; oc[n] = $3; op = op " " $4 }
    $1 == "peer" { m++; pw[m] = $2; pc[m] = $3; pp = pp " " $4 }
    END {
      for (i = 1; i <= n; i++) {
        ows = ows " " ow[i]; pws = pws " " pw[i]; ocs = ocs " " oc[i]; pcs = pcs " " pc[i]
        wr = wr " " (pw[i] > 0 ? ow[i] / pw[i] : 0); cr = cr " " (pc[i] > 0 ? oc[i] / pc[i] : 0)
      }
      printf "%.3f %.3f %.3f %.3f %.3f %.3f %d %d\n", median(wr), median(cr), median(ows), median(pws),
        median(ocs), median(pcs), median(op) / 1024, median(pp) / 1024
    }
AWK
)
  read -r pairs_wall_ratio pairs_cpu_ratio pairs_ours_wall pairs_peer_wall pairs_ours_cpu pairs_peer_cpu \
    pairs_ours_peak pairs_peer_peak <<<"$medians"
  printf '   medians of %d pairs: ours %s s wall, %s s CPU, %s MB; peer %s s wall, %s s CPU, %s MB\n' "$PAIRS" \
    "$pairs_ours_wall" "$pairs_ours_cpu" "$pairs_ours_peak" "$pairs_peer_wall" "$pairs_peer_cpu" "$pairs_peer_peak"
  local peak_ratio
  peak_ratio=$(awk -v o="$pairs_ours_peak" -v p="$pairs_peer_peak" 'BEGIN { printf "%.2f", (p > 0 ? o / p : 0) }')
  printf '   ours/peer: wall %.2fx, CPU %.2fx, peak %sx (median of the pairs; load average %s before, %s after)%s\n' \
    "$pairs_wall_ratio" "$pairs_cpu_ratio" "$peak_ratio" "$load_start" "$load_end" "${goal:+; goal: $goal}"
  printf '%s\twall %.2fx\tCPU %.2fx\tpeak %sx\tload %s-%s\t%s\n' "$label" "$pairs_wall_ratio" "$pairs_cpu_ratio" \
    "$peak_ratio" "$load_start" "$load_end" "${goal:+goal: $goal}" >>"$pairs_summary_file"
}

pairs_summary() {
  [[ -s "$pairs_summary_file" ]] || return 0
  echo
  echo "== ours/peer, whole process against whole process, medians of $PAIRS interleaved pairs ($(nproc) cores)"
  awk -F'\t' '{ printf "   %-70s %s  %s  %s  %s  %s\n", $1, $2, $3, $4, $5, $6 }' "$pairs_summary_file"
}
