#!/usr/bin/env bash
# The simulator's Modbus TCP gateway against an independent Modbus TCP master: mbpoll -m tcp
# reads the measured-values block and a main-parameter word, gets the device's exception 2
# for a register it does not have, and the gateway's own exceptions: 0x0B for a silent
# device, 0x0A for a unit id the gateway has no path to.
set -euo pipefail
sim=$1
command -v mbpoll >/dev/null || { echo "mbpoll is not installed (scripts/install-deps mbpoll)"; exit 1; }
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$dir"' EXIT
"$sim" --mbtcp 0 --addresses 1,3 --fault-at 3:drop --mbtcp-wait 300 --mbtcp-no-path 9 >"$dir/out" 2>&1 & pid=$!
for _ in $(seq 50); do grep -q '^mbtcp://' "$dir/out" && break; sleep 0.1; done
port=$(sed -n 's|^mbtcp://127\.0\.0\.1:\([0-9]*\)$|\1|p' "$dir/out")
[ -n "$port" ] || { cat "$dir/out"; echo "FAIL: the simulator names no Modbus TCP port"; exit 1; }
poll() { timeout 20 mbpoll -m tcp -p "$port" -0 -1 "$@" 127.0.0.1; }
out=$(poll -a 1 -r 0 -c 58 -t 4:hex)
echo "$out" | grep -q '^\[57\]:' || { echo "$out"; echo "FAIL: 58 registers not read"; exit 1; }
out=$(poll -a 1 -r 0 -c 2 -t 4:float -B)
echo "$out" | grep -Eq '^\[0\]:[[:space:]]+2(19|20)\.' || { echo "$out"; echo "FAIL: Ua is not about 220 V"; exit 1; }
out=$(poll -a 1 -r 512 -c 1)
echo "$out" | grep -Eq '^\[512\]:[[:space:]]+200$' || { echo "$out"; echo "FAIL: version"; exit 1; }
if out=$(poll -a 1 -r 3000 -c 1 2>&1); then echo "$out"; echo "FAIL: register 3000 answered"; exit 1; fi
echo "$out" | grep -qi 'illegal data address' || { echo "$out"; echo "FAIL: no exception 2"; exit 1; }
if out=$(poll -a 3 -r 0 -c 1 2>&1); then echo "$out"; echo "FAIL: the silent device answered"; exit 1; fi
echo "$out" | grep -qi 'target device failed to respond' || { echo "$out"; echo "FAIL: no exception 0x0B"; exit 1; }
if out=$(poll -a 9 -r 0 -c 1 2>&1); then echo "$out"; echo "FAIL: unit 9 answered"; exit 1; fi
echo "$out" | grep -qi 'gateway path unavailable' || { echo "$out"; echo "FAIL: no exception 0x0A"; exit 1; }
echo "mbpoll -m tcp agrees with the simulator's Modbus TCP gateway"
