#!/usr/bin/env bash
# it4416-cli's --json as a script uses it: piped to jq against the simulator, each command's
# objects answer jq's questions about their fields and types.
#   tests/cli_jq.sh IT4416_SIM IT4416_CLI
set -uo pipefail
sim=$1
cli=$2
command -v jq >/dev/null || { echo "jq is not installed (scripts/install-deps jq)"; exit 1; }
dir=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME="$dir/config"
"$sim" --link "$dir/tty" --addresses 1,3 >"$dir/sim.out" 2>&1 & pid=$!
for _ in $(seq 50); do [ -e "$dir/tty" ] && break; sleep 0.1; done
failures=0
# Runs the program on the simulator's line, its standard output through jq -e with the
# filter; "-s FILTER" slurps the objects of every line into one array first.
check() {
    local slurp=()
    [ "$1" = -s ] && { slurp=(-s); shift; }
    local filter=$1
    shift
    local out
    out=$(timeout 60 "$cli" -p "$dir/tty" -t 500 "$@" 2>"$dir/err") || { echo "FAIL: $* ended with $?: $(cat "$dir/err")"; failures=$((failures + 1)); return; }
    jq -e "${slurp[@]}" "$filter" <<<"$out" >/dev/null || { echo "FAIL: $* | jq '$filter':"; echo "$out"; failures=$((failures + 1)); }
}
check -s 'map(.address) == [1, 3, 1, 3] and map(.round) == [1, 1, 2, 2]' -a 1,3 values --json --count 2 --interval 0
check '(.values.Ua | type == "number" and . > 200 and . < 240) and .units.Ua == "В" and (.time | test("^[0-9-]{10}T[0-9:.]{12}(Z|[+-][0-9]{2}:[0-9]{2})$"))' values --json
check '.settings.deviceNumber.value == 1234 and .settings.channel1Speed == {"value": 9600, "unit": "бит/с"} and .deviceType == "ИТ4416"' info --json
check '(.differenceSeconds | type == "number") and (.device | type == "string")' clock --json
check '(.counters["A+"] | type == "number") and .units["R+"] == "варч" and (.cleared | type == "string")' energy --json
check -s 'map([.address, .speed, .parity]) == [[1, 9600, "none"], [3, 9600, "none"]]' scan --quick --json
[ $failures -eq 0 ] && echo "jq reads every --json output"
exit $((failures > 0))
