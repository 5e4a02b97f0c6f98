#!/usr/bin/env bash
# Soak run of the simulator, kept out of ctest: 32 UDP stations on 127.0.0.101..132, each finishing
# a cycle per second, polled the way measurement mode polls ("MSTA?", then "MALL?", "KURX?", "KURY?",
# "REDY!"), for DURATION seconds (default 600). Passes when every station kept up (piece counter at
# least 95% of the seconds run) and the simulator's resident memory grew by less than 5 MiB after
# the first minute. Talks to loopback only and stops by itself.
#   usage: tests/sim/soak.sh [build-dir] [duration-seconds]
set -euo pipefail
build=${1:-build}
duration=${2:-600}
sim="$build/bin/instrument-sim"
addresses=$(seq -s, -f '127.0.0.%g' 101 132)
log=$(mktemp)
"$sim" --udp "$addresses" --port 0 --no-broadcast --period 1000 --points 4000 --duration $((duration + 30)) >"$log" &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$log"' EXIT
for _ in $(seq 100); do grep -q '^ready' "$log" && break; sleep 0.1; done
port=$(grep -m1 '^station: udp' "$log" | sed -E 's/.*:([0-9]+) serial=.*/\1/')
python3 - "$pid" "$port" "$duration" "$addresses" <<'PY'
import socket, sys, time
pid, port, duration, addresses = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4].split(',')

def bcc(b):
    s = 0
    for c in b[1:]:
        s ^= c
    return bytes([s | 0x80])

def rss_kib():
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            if line.startswith('VmRSS:'):
                return int(line.split()[1])
    return 0

sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sock.bind(('127.0.0.1', 0))
sock.settimeout(2.0)
seq = 0

def ask(address, command):
    global seq
    seq = seq % 255 + 1
    frame = b'\x020,' + str(seq).encode() + b',' + command + b'\x03'
    sock.sendto(frame + bcc(frame), (address, port))
    text = b''
    while True:
        data, _ = sock.recvfrom(65536)
        fields = data[1:].split(b',', 4)
        if int(fields[1]) != seq:
            continue
        text += fields[4][:-2]
        if data[-2:-1] == b'\x03':
            return fields[2], text

for a in addresses:
    ask(a, b'RDYM! 1')
start = time.time()
fetched = 0
rss_first = None
while time.time() - start < duration:
    for a in addresses:
        status, answer = ask(a, b'MSTA?')
        if answer == b'2':
            ask(a, b'MALL?'); ask(a, b'KURX?'); ask(a, b'KURY?'); ask(a, b'REDY!')
            fetched += 1
    if rss_first is None and time.time() - start > 60:
        rss_first = rss_kib()
    time.sleep(0.05)
elapsed = time.time() - start
pieces = [int(ask(a, b'MERG?')[1].split(b',')[0]) for a in addresses]
rss_last = rss_kib()
rss_first = rss_first or rss_last
print(f'{elapsed:.0f} s, {fetched} cycles fetched, piece counters {min(pieces)}..{max(pieces)}, '
      f'memory {rss_first} KiB -> {rss_last} KiB')
ok = min(pieces) >= 0.95 * elapsed and rss_last - rss_first < 5 * 1024
print('1 passed, 0 failed' if ok else '0 passed, 1 failed')
sys.exit(0 if ok else 1)
PY
