#!/usr/bin/env bash
# The LAN transfer server on loopback under what a hostile device on the same network (or many
# phones at once) can send; each 127.0.0.x address stands for a device. Printed per attack: how the
# phone (127.0.0.2, with the token) fares with its page loads and one upload while it runs, and,
# for the bursts, how many clients got which answer. Every attack stops by itself.
#   - slow heads: sockets without the token, each sending one byte of a head every 4 s and
#     reopening when closed (32 from 4 addresses, 32 from 32, 64 from 64, 200 from 200);
#   - 64 silent sockets from 64 addresses, reopened when closed;
#   - bursts: 200 page requests (with the token) from 200 addresses at once, then 200 uploads of
#     one name (each answered 200 has its own file);
#   - refused uploads: every slot held by an upload under way, then 3 uploads of the phone's size
#     from other addresses, each sent whole before its answer is read (as a browser does).
#   usage: bench/lan-transfer-under-attack.sh [phone's upload MiB (50)] [page loads (35)] [build (build)]
set -euo pipefail
cd "$(dirname "$0")/.."
mib="${1:-50}"
loads="${2:-35}"
build="${3:-build}"
bench="$build/bench/tolvane_local_transfer_bench"
[[ -x "$bench" ]] || { echo "missing $bench: configure with -DTOLVANE_BUILD_BENCH=ON and build tolvane_local_transfer_bench" >&2; exit 1; }
command -v python3 >/dev/null || { echo "missing python3" >&2; exit 1; }
work="$(mktemp -d)"
serverPid=""
cleanup() {
  [[ -n "$serverPid" ]] && kill "$serverPid" 2>/dev/null || true
  exec 3>&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkdir -p "$work/box"
mkfifo "$work/in"
"$bench" --serve="$work/box" --port=0 <"$work/in" >"$work/url" &
serverPid=$!
exec 3>"$work/in"
for _ in $(seq 100); do [[ -s "$work/url" ]] && break; sleep 0.1; done
url=$(head -1 "$work/url")
echo "server at $url (pid $serverPid)"

python3 - "$url" "$mib" "$loads" "$work/box" "$serverPid" <<'PY'
import errno, os, select, socket, sys, threading, time, urllib.parse

url, mib, loads, box, server_pid = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
parts = urllib.parse.urlsplit(url)
host, port = parts.hostname, parts.port
token = parts.path.strip("/")
host_field = f"{host}:{port}"
boundary = "----TolvaneForm7"


def page_request():
    return f"GET /{token}/ HTTP/1.1\r\nHost: {host_field}\r\nConnection: close\r\n\r\n".encode()


def upload_request(name, size):
    head_part = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"{name}\"\r\n"
                 f"Content-Type: application/octet-stream\r\n\r\n").encode()
    tail = f"\r\n--{boundary}--\r\n".encode()
    length = len(head_part) + size + len(tail)
    head = (f"POST /{token}/upload HTTP/1.1\r\nHost: {host_field}\r\nOrigin: http://{host_field}\r\n"
            f"Content-Type: multipart/form-data; boundary={boundary}\r\nContent-Length: {length}\r\n\r\n").encode()
    return head + head_part, size, tail


def connect(source, timeout=30):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect((host, port))
    return s


def read_answer(s):
    """The status of the answer, or what went wrong: 'reset', 'closed' (no answer), 'timeout'."""
    data = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except ConnectionResetError:
        if not data.startswith(b"HTTP/1.1 "):
            return "reset"
    except socket.timeout:
        if not data.startswith(b"HTTP/1.1 "):
            return "timeout"
    if not data.startswith(b"HTTP/1.1 "):
        return "closed"
    return data[9:12].decode()


def exchange(source, request, body_size=0, tail=b""):
    """Sends a request (and a body of `body_size` bytes) whole, then reads the answer."""
    try:
        s = connect(source)
    except OSError as e:
        return f"connect: {e.strerror}"
    try:
        s.sendall(request)
        block = b"u" * (1 << 20)
        left = body_size
        while left > 0:
            n = min(left, len(block))
            s.sendall(block[:n])
            left -= n
        s.sendall(tail)
    except BrokenPipeError:
        s.close()
        return "broken pipe"
    except ConnectionResetError:
        s.close()
        return "reset while sending"
    except socket.timeout:
        s.close()
        return "timeout while sending"
    status = read_answer(s)
    s.close()
    return status


def phone_upload(name):
    request, size, tail = upload_request(name, mib << 20)
    start = time.monotonic()
    status = exchange("127.0.0.2", request, size, tail)
    return status, time.monotonic() - start


def tally(results):
    counts = {}
    for r in results:
        counts[r] = counts.get(r, 0) + 1
    return ", ".join(f"{k}: {v}" for k, v in sorted(counts.items()))


def cpu_seconds():
    with open(f"/proc/{server_pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Attack:
    """Sockets from `addresses` addresses (`per_address` each) that send one byte of a head every
    `interval` seconds (or nothing when `interval` is None) and reopen when the server closes."""

    def __init__(self, addresses, per_address, interval):
        self.sources = [f"127.0.1.{1 + a}" if a < 254 else f"127.0.2.{a - 253}" for a in range(addresses)]
        self.per_address = per_address
        self.interval = interval
        self.stop = threading.Event()
        self.reopened = 0
        self.thread = threading.Thread(target=self.run)

    def open(self, source):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.bind((source, 0))
        s.setblocking(False)
        try:
            s.connect((host, port))
        except BlockingIOError:
            pass
        return s

    def run(self):
        sockets = {}
        for source in self.sources:
            for _ in range(self.per_address):
                sockets[self.open(source)] = [source, 0.0, 0]
        # A head that never ends: a request line, then a field that goes on and on.
        stream = b"GET / HTTP/1.1\r\nHost: " + host_field.encode() + b"\r\nX-Pad: "
        while not self.stop.is_set():
            now = time.monotonic()
            readable, _, _ = select.select(list(sockets), [], [], 0.2)
            for s in readable:
                try:
                    if s.recv(4096):
                        continue  # an answer (503): the server closes next
                except OSError:
                    pass
                source = sockets.pop(s)[0]
                s.close()
                sockets[self.open(source)] = [source, 0.0, 0]
                self.reopened += 1
            if self.interval is None:
                continue
            for s, state in sockets.items():
                if now - state[1] >= self.interval:
                    sent = state[2]
                    try:
                        s.send(stream[sent:sent + 1] if sent < len(stream) else b"a")
                        state[1], state[2] = now, sent + 1
                    except OSError:
                        pass
        for s in sockets:
            s.close()

    def __enter__(self):
        self.thread.start()
        time.sleep(2)  # every socket open and past its first byte
        return self

    def __exit__(self, *args):
        self.stop.set()
        self.thread.join()


def phone_session(label):
    pages = []
    for _ in range(loads):
        pages.append(exchange("127.0.0.2", page_request()))
        time.sleep(1.0)  # the session outlasts the server's head deadline: the attackers reopen
    status, seconds = phone_upload("phone.bin")
    try:
        os.remove(os.path.join(box, "phone.bin"))
    except FileNotFoundError:
        pass
    ok = pages.count("200")
    print(f"  {label}: page {ok}/{loads} answered 200 ({tally(pages)}); {mib} MiB upload: {status} in {seconds:.2f} s")


print(f"== the phone alone")
phone_session("no attack")
for label, addresses, per_address, interval in [
    ("slow heads, 32 from 4 addresses", 4, 8, 4.0),
    ("slow heads, 32 from 32 addresses", 32, 1, 4.0),
    ("slow heads, 64 from 64 addresses", 64, 1, 4.0),
    ("slow heads, 200 from 200 addresses", 200, 1, 4.0),
    ("silent sockets, 64 from 64 addresses", 64, 1, None),
]:
    cpu0 = cpu_seconds()
    with Attack(addresses, per_address, interval) as attack:
        phone_session(label)
    print(f"    (attackers reopened {attack.reopened} sockets; server processor {cpu_seconds() - cpu0:.2f} s)")


def burst(label, make):
    results = [None] * 200
    threads = [threading.Thread(target=lambda i=i: results.__setitem__(i, make(i))) for i in range(200)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(f"  {label}: {tally(results)}")


print("== bursts from 200 addresses at once")
burst("200 page requests", lambda i: exchange(f"127.0.3.{1 + i}", page_request()))
small = upload_request("same.bin", 8 << 20)
burst("200 uploads of 8 MiB, one name", lambda i: exchange(f"127.0.3.{1 + i}", small[0], small[1], small[2]))
stored = [n for n in os.listdir(box) if n.startswith("same")]
print(f"    {len(stored)} files stored, {sum(os.path.getsize(os.path.join(box, n)) == (8 << 20) for n in stored)} whole")
for n in os.listdir(box):
    os.remove(os.path.join(box, n))

print("== refused uploads: every slot held by an upload under way")
held = []
hold_request, hold_size, _ = upload_request("held.bin", 10 << 20)
for i in range(64):
    try:
        s = connect(f"127.0.4.{1 + i}")
        s.sendall(hold_request + b"h" * 4096)
        held.append(s)
    except OSError:
        pass
time.sleep(0.5)
results = []
for i in range(3):
    request, size, tail = upload_request("refused.bin", mib << 20)
    start = time.monotonic()
    status = exchange(f"127.0.5.{1 + i}", request, size, tail)
    results.append(f"{status} in {time.monotonic() - start:.2f} s")
for s in held:
    s.close()
print(f"  3 refused {mib} MiB uploads: " + "; ".join(results))
PY
exec 3>&-
wait "$serverPid" 2>/dev/null || true
serverPid=""
