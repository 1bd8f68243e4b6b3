#!/usr/bin/env bash
# The LAN transfer server beside nginx (and python3's http.server for one download) on
# loopback, each a whole server process serving curl clients, in interleaved rounds (ours, nginx,
# ours, nginx …):
#   - one file (default 2048 MiB) downloaded by one curl (SHA-256 equal, checked once beforehand);
#   - the same file uploaded: curl -F (the page's multipart form) to ours, curl -T (PUT) to nginx,
#     both without "Expect: 100-continue" (a browser never sends it; ours does not answer it, so
#     curl would wait a second before sending);
#   - 20 curl clients downloading the file at once, each from its own loopback address (a device
#     of its own, as phones on a Wi-Fi are);
#   - 20 clients × 100 page requests (nginx serves a copy of our page as a static file; every
#     request closes its connection, as ours always does).
# Printed: per round wall seconds and the server process's processor seconds (user + system, all
# its threads or worker processes), the medians, the median ratios ours / nginx, the load average
# before and after, and our server's peak resident memory over the whole run. nginx runs as many
# worker processes as ours has worker threads. Given a baseline build (e.g. one of main), its
# server runs in the same rounds (baseline, ours, nginx …), so before and after come from one run.
#   usage: bench/lan-transfer-vs-servers.sh [MiB (2048)] [pairs (3)] [clients (20)] [build (build)] [baseline build]
set -euo pipefail
cd "$(dirname "$0")/.."
mib="${1:-2048}"
pairs="${2:-3}"
clients="${3:-20}"
build="${4:-build}"
baseline="${5:-}"
workers=4 # LocalTransferLimits::workerThreads
pageRequests=100
bench="$build/bench/tolvane_local_transfer_bench"
for program in "$bench" ${baseline:+"$baseline/bench/tolvane_local_transfer_bench"}; do
  [[ -x "$program" ]] || { echo "missing $program: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_local_transfer_bench" >&2; exit 1; }
done
for tool in curl python3 nginx; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
((clients >= 1 && clients <= 250)) || { echo "clients: 1 to 250 (one loopback address each)" >&2; exit 1; }
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -f "$work/nginx.pid" ]] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  exec 3>&- 4>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
mbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / s / 1e6 }'; }
now() { date +%s.%N; }
elapsed() { awk -v s="$1" -v e="$(now)" 'BEGIN { printf "%.3f", e - s }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ticks=$(getconf CLK_TCK)
# Processor seconds used so far by the given processes (all their threads).
cpuOf() { for pid in "$@"; do cat "/proc/$pid/stat"; done | awk -v t="$ticks" '{ s += $14 + $15 } END { printf "%.3f", s / t }'; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

mkdir -p "$work/plain" "$work/nginx/root" "$work/nginx/tmp"
head -c "$((mib * 1048576))" /dev/urandom >"$work/plain/file.bin"
bytes=$(stat -c %s "$work/plain/file.bin")
sum=$(sha256sum "$work/plain/file.bin" | cut -d' ' -f1)
ln "$work/plain/file.bin" "$work/nginx/root/file.bin"
echo "load average before: $(loadavg)"

# Ours (and the baseline), each driven through a pipe on descriptor `fd`: it serves until the
# pipe closes. Measured by /usr/bin/time.
declare -A urls serverPids timePids
serve() {
  local name=$1 program=$2 fd=$3
  mkdir -p "$work/$name"
  ln "$work/plain/file.bin" "$work/$name/file.bin"
  mkfifo "$work/$name.in"
  /usr/bin/time -v -o "$work/$name.time" "$program" --serve="$work/$name" --port=0 <"$work/$name.in" >"$work/$name.url" 3>&- 4>&- &
  timePids[$name]=$!
  pids+=($!)
  eval "exec $fd>\"\$work/\$name.in\""
  for _ in $(seq 100); do [[ -s "$work/$name.url" ]] && break; sleep 0.1; done
  urls[$name]=$(head -1 "$work/$name.url")
  serverPids[$name]=$(pgrep -P "${timePids[$name]}" | head -1)
  echo "$name at ${urls[$name]} (pid ${serverPids[$name]})"
}
serve ours "$bench" 3
[[ -n "$baseline" ]] && serve baseline "$baseline/bench/tolvane_local_transfer_bench" 4
url=${urls[ours]}

# No peer may hold our pipes open (fd 3, 4), or ours would never see them close.
python3 -m http.server 0 --bind 127.0.0.1 --directory "$work/plain" >"$work/python.log" 2>&1 3>&- 4>&- &
pids+=($!)
for _ in $(seq 100); do grep -q "port" "$work/python.log" && break; sleep 0.1; done
pyport=$(grep -o 'port [0-9]*' "$work/python.log" | head -1 | cut -d' ' -f2)

ngport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<CONF
user root;
worker_processes $workers;
pid $work/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp; fastcgi_temp_path $work/nginx/tmp; uwsgi_temp_path $work/nginx/tmp; scgi_temp_path $work/nginx/tmp;
  sendfile on;
  client_max_body_size 0;
  server {
    listen 127.0.0.1:$ngport;
    root $work/nginx/root;
    location / { dav_methods PUT; create_full_put_path on; }
  }
}
CONF
nginx -c "$work/nginx.conf" -p "$work/nginx" 3>&- 4>&-
for _ in $(seq 50); do [[ -s "$work/nginx.pid" ]] && break; sleep 0.1; done
sleep 0.5
ngPids=("$(cat "$work/nginx.pid")" $(pgrep -P "$(cat "$work/nginx.pid")"))
# Our page as nginx's static file, so both send the same bytes.
curl -sS --fail -o "$work/nginx/root/page.html" "$url"

target() {
  case $1 in
    ours | baseline) echo "${urls[$1]}$2" ;;
    nginx) [[ $2 == download* ]] && echo "http://127.0.0.1:$ngport/file.bin" || echo "http://127.0.0.1:$ngport/page.html" ;;
  esac
}
pidsOf() { [[ $1 == nginx ]] && echo "${ngPids[*]}" || echo "${serverPids[$1]}"; }

# One round of `kind` against `server`: appends "wall cpu" to $work/<kind>.<server>. The clock
# stops (stopClock) when the transfer is over, before its result is checked.
round() {
  local kind=$1 server=$2 start cpu0 ok wall cpu
  # shellcheck disable=SC2046
  cpu0=$(cpuOf $(pidsOf "$server"))
  start=$(now)
  stopClock() {
    wall=$(elapsed "$start")
    # shellcheck disable=SC2046
    cpu=$(awk -v a="$cpu0" -v b="$(cpuOf $(pidsOf "$server"))" 'BEGIN { printf "%.3f", b - a }')
  }
  case $kind in
    download)
      # To /dev/null, so neither a digest nor a disk sets the pace; the bytes were compared once before.
      got=$(curl -sS --fail -o /dev/null -w '%{size_download}' "$(target "$server" "download?name=file.bin")")
      stopClock
      ok=$([[ $got == "$bytes" ]] && echo "whole" || echo "SHORT: $got bytes") ;;
    upload)
      if [[ $server != nginx ]]; then
        answer=$(curl -sS -H "Expect:" -H "Origin: ${urls[$server]%/*/}" -F "file=@$work/plain/file.bin;filename=up.bin" "${urls[$server]}upload")
        stored="$work/$server/up.bin"
      else
        answer=$(curl -sS --fail -H "Expect:" -w '%{http_code}' -T "$work/plain/file.bin" "http://127.0.0.1:$ngport/up.bin")
        stored="$work/nginx/root/up.bin"
      fi
      stopClock
      ok="answer \"$answer\", $([[ $(sha256sum "$stored" | cut -d' ' -f1) == "$sum" ]] && echo "SHA-256 equal" || echo "DIFFERS")"
      rm -f "$stored" ;;
    parallel)
      local list=()
      for c in $(seq "$clients"); do
        curl -s -o /dev/null --interface "127.0.0.$((c + 1))" -w '%{http_code} %{size_download}\n' \
          "$(target "$server" "download?name=file.bin")" >"$work/client.$c" 3>&- 4>&- &
        list+=($!)
      done
      wait "${list[@]}"
      stopClock
      ok="$(cat "$work"/client.* | grep -c "^200 $bytes\$") of $clients whole" ;;
    page)
      local list=() outputs=()
      for _ in $(seq "$pageRequests"); do outputs+=(-o /dev/null "$(target "$server" "")"); done
      for c in $(seq "$clients"); do
        curl -s -H "Connection: close" --interface "127.0.0.$((c + 1))" -w '%{http_code}\n' "${outputs[@]}" >"$work/client.$c" 3>&- 4>&- &
        list+=($!)
      done
      wait "${list[@]}"
      stopClock
      ok="$(cat "$work"/client.* | grep -c '^200$') of $((clients * pageRequests)) answered 200" ;;
  esac
  echo "$wall $cpu" >>"$work/$kind.$server"
  echo "  $server: ${wall}s wall, ${cpu}s server processor, $ok"
}

# The medians of `kind` for servers a and b, and their ratios a / b.
summary() {
  local kind=$1 volume=$2 a=$3 b=$4 ow oc nw nc
  ow=$(cut -d' ' -f1 "$work/$kind.$a" | median)
  oc=$(cut -d' ' -f2 "$work/$kind.$a" | median)
  nw=$(cut -d' ' -f1 "$work/$kind.$b" | median)
  nc=$(cut -d' ' -f2 "$work/$kind.$b" | median)
  awk -v ow="$ow" -v oc="$oc" -v nw="$nw" -v nc="$nc" -v v="$volume" -v k="$kind" -v a="$a" -v b="$b" 'BEGIN {
    ours = "-"; theirs = "-"; cpu = 0
    if (v > 0) { ours = sprintf("%.0f MB/s", v / ow / 1e6); theirs = sprintf("%.0f MB/s", v / nw / 1e6) }
    if (nc > 0) cpu = oc / nc
    printf "%s medians: %s %.2fs (%s), %s %.2fs (%s); %s / %s: wall %.2f, processor %.2f", k, a, ow, ours, b, nw, theirs, a, b, ow / nw, cpu
    if (v > 0) printf "; throughput %s / %s %.2f", a, b, nw / ow
    printf "\n" }'
}

servers=(ours nginx)
[[ -n "$baseline" ]] && servers=(baseline ours nginx)
for server in "${servers[@]}"; do
  got=$(curl -sS --fail "$(target "$server" "download?name=file.bin")" | sha256sum | cut -d' ' -f1)
  echo "$server's download: $([[ $got == "$sum" ]] && echo "SHA-256 equal" || echo "SHA-256 DIFFERS")"
done
start=$(now)
curl -sS --fail -o /dev/null "http://127.0.0.1:$pyport/file.bin"
t=$(elapsed "$start")
echo "== reference: python3 http.server, one $mib MiB download: ${t}s, $(mbps "$bytes" "$t") MB/s"

for kind in download upload parallel page; do
  case $kind in
    download) echo "== one $mib MiB download with curl, $pairs pairs" ;;
    upload) echo "== one $mib MiB upload, $pairs pairs" ;;
    parallel) echo "== $clients parallel $mib MiB downloads, one loopback address each, $pairs pairs" ;;
    page) echo "== $clients clients x $pageRequests page requests, $pairs pairs" ;;
  esac
  for ((p = 1; p <= pairs; p++)); do
    for server in "${servers[@]}"; do round "$kind" "$server"; done
  done
done

echo "== summary (medians of $pairs rounds each)"
for other in nginx ${baseline:+baseline}; do
  summary download "$bytes" ours "$other"
  summary upload "$bytes" ours "$other"
  summary parallel "$((bytes * clients))" ours "$other"
  summary page 0 ours "$other"
done
echo "load average after: $(loadavg)"
exec 3>&- 4>&-
for name in ours ${baseline:+baseline}; do
  wait "${timePids[$name]}" 2>/dev/null || true
  echo "$name: peak RSS over the run $(grep "Maximum resident" "$work/$name.time" | awk '{ printf "%.0f MB", $6 / 1024 }')"
done
