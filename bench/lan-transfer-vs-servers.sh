#!/usr/bin/env bash
# The LAN transfer server beside python3's http.server and nginx on 127.0.0.1, one run each:
#   - one file (default 2048 MiB) downloaded by curl from each (MB/s, SHA-256 equal);
#   - the same file uploaded with curl -F (the page's multipart form) to ours beside curl -T
#     (PUT, WebDAV) to nginx (MB/s, SHA-256 equal);
#   - 20 concurrent curl clients × 10 page requests against ours;
#   - our server's peak resident memory over the whole run.
#   usage: bench/lan-transfer-vs-servers.sh [MiB (2048)] [build (build)]
set -euo pipefail
cd "$(dirname "$0")/.."
mib="${1:-2048}"
build="${2:-build}"
bench="$build/bench/tolvane_local_transfer_bench"
if [[ ! -x "$bench" ]]; then
  echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_local_transfer_bench" >&2
  exit 1
fi
for tool in curl python3 nginx; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -f "$work/nginx.pid" ]] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
  exec 3>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.0f", b / s / 1e6 }'; }
seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f", e - s }'; }

mkdir -p "$work/ours" "$work/plain" "$work/nginx/root" "$work/nginx/tmp"
head -c "$((mib * 1048576))" /dev/urandom >"$work/plain/file.bin"
bytes=$(stat -c %s "$work/plain/file.bin")
sum=$(sha256sum "$work/plain/file.bin" | cut -d' ' -f1)
ln "$work/plain/file.bin" "$work/ours/file.bin"
ln "$work/plain/file.bin" "$work/nginx/root/file.bin"

# Ours, driven through a pipe: it serves until the pipe closes. Measured by /usr/bin/time.
mkfifo "$work/ours.in"
/usr/bin/time -v -o "$work/ours.time" "$bench" --serve="$work/ours" --port=0 <"$work/ours.in" >"$work/ours.url" &
pids+=($!)
exec 3>"$work/ours.in"
for _ in $(seq 100); do [[ -s "$work/ours.url" ]] && break; sleep 0.1; done
url=$(head -1 "$work/ours.url")
echo "ours at $url"

# Neither peer may hold our pipe open (fd 3), or ours would never see it close.
python3 -m http.server 0 --bind 127.0.0.1 --directory "$work/plain" >"$work/python.log" 2>&1 3>&- &
pids+=($!)
for _ in $(seq 100); do grep -q "port" "$work/python.log" && break; sleep 0.1; done
pyport=$(grep -o 'port [0-9]*' "$work/python.log" | head -1 | cut -d' ' -f2)

ngport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<CONF
user root;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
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
nginx -c "$work/nginx.conf" -p "$work/nginx" 3>&-
for _ in $(seq 50); do [[ -s "$work/nginx.pid" ]] && break; sleep 0.1; done

echo "== download $mib MiB with curl"
for server in ours python nginx; do
  case $server in
    ours) target="${url}download?name=file.bin" ;;
    python) target="http://127.0.0.1:$pyport/file.bin" ;;
    nginx) target="http://127.0.0.1:$ngport/file.bin" ;;
  esac
  start=$(date +%s.%N)
  got=$(curl -sS --fail "$target" | sha256sum | cut -d' ' -f1)
  end=$(date +%s.%N)
  t=$(seconds "$start" "$end")
  echo "$server: ${t}s, $(mbps "$bytes" "$t") MB/s, $([[ $got == "$sum" ]] && echo "SHA-256 equal" || echo "DIFFERS")"
done

echo "== upload $mib MiB"
start=$(date +%s.%N)
answer=$(curl -sS -H "Origin: ${url%/*/}" -F "file=@$work/plain/file.bin;filename=up.bin" "${url}upload")
end=$(date +%s.%N)
t=$(seconds "$start" "$end")
echo "ours (curl -F): ${t}s, $(mbps "$bytes" "$t") MB/s, answer \"$answer\", $([[ $(sha256sum "$work/ours/up.bin" | cut -d' ' -f1) == "$sum" ]] && echo "SHA-256 equal" || echo "DIFFERS")"
start=$(date +%s.%N)
curl -sS --fail -T "$work/plain/file.bin" "http://127.0.0.1:$ngport/up.bin"
end=$(date +%s.%N)
t=$(seconds "$start" "$end")
echo "nginx (curl -T, PUT): ${t}s, $(mbps "$bytes" "$t") MB/s, $([[ $(sha256sum "$work/nginx/root/up.bin" | cut -d' ' -f1) == "$sum" ]] && echo "SHA-256 equal" || echo "DIFFERS")"

echo "== 20 concurrent clients x 10 page requests (ours)"
start=$(date +%s.%N)
clients=()
for c in $(seq 20); do
  (for r in $(seq 10); do curl -s -o /dev/null -w '%{http_code}\n' "$url"; done) >"$work/client.$c" 3>&- &
  clients+=($!)
done
wait "${clients[@]}"
end=$(date +%s.%N)
echo "$(cat "$work"/client.* | grep -c '^200$') of 200 answered 200 in $(seconds "$start" "$end")s (mostly the cost of starting 200 curl processes)"

exec 3>&-
wait "${pids[0]}" 2>/dev/null || true
echo "our peak RSS over the run: $(grep "Maximum resident" "$work/ours.time" | awk '{ printf "%.0f MB", $6 / 1024 }')"
