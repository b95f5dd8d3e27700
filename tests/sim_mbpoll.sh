#!/usr/bin/env bash
# The simulator against an independent Modbus master: mbpoll reads the measured-values block,
# a main-parameter word, and gets exception 2 for a register the device does not have; then
# the simulator standing for several devices on one line, one of them refusing, another silent.
set -euo pipefail
sim=$1
command -v mbpoll >/dev/null || { echo "mbpoll is not installed (scripts/install-deps mbpoll)"; exit 1; }
dir=$(mktemp -d)
trap 'kill $pid 2>/dev/null; rm -rf "$dir"' EXIT
"$sim" --link "$dir/tty" >"$dir/out" 2>&1 & pid=$!
for _ in $(seq 50); do [ -e "$dir/tty" ] && break; sleep 0.1; done
poll() { timeout 20 mbpoll -m rtu -b 9600 -P none -a 1 -0 -1 "$@" "$dir/tty"; }
out=$(poll -r 0 -c 58 -t 4:hex)
echo "$out" | grep -q '^\[57\]:' || { echo "$out"; echo "FAIL: 58 registers not read"; exit 1; }
out=$(poll -r 0 -c 2 -t 4:float -B)
echo "$out" | grep -Eq '^\[0\]:[[:space:]]+2(19|20)\.' || { echo "$out"; echo "FAIL: Ua is not about 220 V"; exit 1; }
out=$(poll -r 512 -c 1)
echo "$out" | grep -Eq '^\[512\]:[[:space:]]+200$' || { echo "$out"; echo "FAIL: version"; exit 1; }
if out=$(poll -r 3000 -c 1 2>&1); then echo "$out"; echo "FAIL: register 3000 answered"; exit 1; fi
echo "$out" | grep -qi 'illegal data address' || { echo "$out"; echo "FAIL: no exception 2"; exit 1; }
kill $pid; wait $pid 2>/dev/null || true
"$sim" --link "$dir/tty2" --addresses 1,3,5,7 --fault-at 5:exc:4 --fault-at 7:drop >"$dir/out2" 2>&1 & pid=$!
for _ in $(seq 50); do [ -e "$dir/tty2" ] && break; sleep 0.1; done
at() { timeout 20 mbpoll -m rtu -b 9600 -P none -0 -1 -o 0.5 -a "$@" "$dir/tty2"; }
out=$(at 3 -r 0 -c 2 -t 4:float -B)
echo "$out" | grep -Eq '^\[0\]:[[:space:]]+22[23]\.' || { echo "$out"; echo "FAIL: Ua at 3 is not about 223 V"; exit 1; }
# The frames themselves (-v): mbpoll names no exception 4 nor a time-out in every version.
out=$(at 5 -v -r 0 -c 2 2>&1 || true)
echo "$out" | grep -q '<05><83><04>' || { echo "$out"; echo "FAIL: no exception 4 from 5"; exit 1; }
out=$(at 7 -v -r 0 -c 2 2>&1 || true)
echo "$out" | grep -q '^\[07\]\[03\]' || { echo "$out"; echo "FAIL: no request to 7"; exit 1; }
if echo "$out" | grep -q '^<07>'; then echo "$out"; echo "FAIL: the device at 7 answered"; exit 1; fi
out=$(at 2 -v -r 0 -c 2 2>&1 || true)
if echo "$out" | grep -q '^<02>'; then echo "$out"; echo "FAIL: a device at 2 answered"; exit 1; fi
echo "mbpoll agrees with the simulator"
