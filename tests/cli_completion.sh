#!/usr/bin/env bash
# The bash completion of it4416-cli as bash runs it: registered for the program (complete -p),
# and what it offers (COMPREPLY, made with compgen) for the commands, each command's options
# as the program's --help lists them, the speeds and parities, the serial ports present and
# the arguments of profile and config.
# Then the same function under zsh's bashcompinit, which the zsh completion runs it with.
#   tests/cli_completion.sh COMPLETION_SCRIPT IT4416_CLI ZSH_COMPLETION
set -uo pipefail
script=$1
cli=$2
zsh_completion=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# shellcheck source=/dev/null
source "$script"
[ "$(complete -p it4416-cli)" = "complete -F _it4416_cli it4416-cli" ] || fail "complete -p: $(complete -p it4416-cli 2>&1)"

# What the completion offers for the words given, the last being the one completed.
offered() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _it4416_cli
    [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
}
expect() {
    local want=$1
    shift
    local got
    got=$(offered "$@")
    [ "$got" = "$want" ] || fail "[$*] offers '$got', not '$want'"
}
sorted() { printf '%s\n' "$@" | sort | tr '\n' ' '; }

help=$(LC_ALL=C.UTF-8 "$cli" --help)
commands=$(awk '/^Commands:/ {c = 1; next} /^Exit status:/ {c = 0} c && /^  [a-z]/ {print $1}' <<<"$help")
[ "$(sorted $commands)" = "$(sorted values info clock energy profile scan config read write serve)" ] ||
    fail "the help lists the commands $commands"
expect "$(sorted $commands)" ""
expect "clock config " c
# Every option of a command, as the help lists it under the command, and those of the line.
line_options=$(awk '/^Commands:/ {exit} {print}' <<<"$help" | grep -oE '^ +(-[a-zA-Z], )?--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+')
for c in $commands; do
    own=$(awk -v c="$c" '/^Exit status:/ {o = 0} /^  [a-z]/ {o = ($1 == c); next} o' <<<"$help" |
        grep -oE '^ +--[a-z0-9-]+' | grep -oE -- '--[a-z0-9-]+')
    [ -n "$own" ] || [ "$c" = config ] || fail "no options of $c in the help"
    expect "$(sorted $line_options $own)" "$c" --
done
expect "--float --force " write 518 1 --f
expect "--u16 --u32 " -t 300 read 518 --u
# The option values.
speeds=$(grep -oE 'Speed: [0-9, or]+' <<<"$help" | grep -oE '[0-9]+')
[ "$(sorted $speeds)" = "$(sorted 1200 2400 4800 9600 19200 38400)" ] || fail "the help lists the speeds $speeds"
expect "$(sorted $speeds)" -b ""
expect "19200 " values --speed 19
expect "$(sorted none odd even)" -P ""
expect "odd " values --parity=o
expect "1200,4800 " scan --speeds 1200,48
expect "none,even " scan --parities none,e
expect "excel " values --csv --csv-dialect e
# A flag takes no value: the command's words follow it.
expect "$(sorted 3min 30min)" --verbose profile ""
expect "$(sorted read diff write)" -a 2 config ""
expect "" values --count ""
# The ports: COM1 to COM16 and the serial devices present.
ports=(COM{1..16})
for p in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/ttyAMA* /dev/rfcomm*; do
    [ -e "$p" ] && ports+=("$p")
done
expect "$(sorted "${ports[@]}")" -p ""
expect "$(sorted COM1 COM10 COM11 COM12 COM13 COM14 COM15 COM16)" values --port COM1
# File names where an option or an argument is a file.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/line.ini" "$dir/device.json"
expect "$dir/line.ini " --settings "$dir/l"
expect "$dir/device.json " config write "$dir/d"
expect "$dir/device.json " profile 30min --csv "$dir/d"

# zsh: its completion file parses, and bashcompinit's compgen runs the function (zsh's
# completion system filters what it offers by the word typed, so here all are listed).
command -v zsh >/dev/null || { echo "zsh is not installed (scripts/install-deps zsh)"; exit 1; }
zsh -n "$zsh_completion" || fail "zsh -n $zsh_completion"
zsh_offered() {
    zsh -f -c '
        autoload -Uz bashcompinit && bashcompinit
        compdef() { :; } # outside compinit: "complete" has nothing to register with
        source "$1"; shift
        local -a COMP_WORDS words; COMP_WORDS=("$@"); words=("$@")
        local COMP_CWORD=$(( $# - 1 )) CURRENT=$#
        compgen -F _it4416_cli -- "${@[-1]}" | sort | tr "\n" " "' zsh "$script" "$cli" "$@"
}
[ "$(zsh_offered "")" = "$(sorted $commands)" ] || fail "zsh offers the commands $(zsh_offered "")"
[ "$(zsh_offered -b "")" = "$(sorted $speeds)" ] || fail "zsh offers the speeds $(zsh_offered -b "")"
[ "$(zsh_offered write 1 2 --f)" = "$(sorted $line_options --float --force --dry-run)" ] ||
    fail "zsh offers for write $(zsh_offered write 1 2 --f)"

[ $failures -eq 0 ] && echo "bash completion: commands, options, values, ports and files as expected; zsh runs it"
exit $((failures > 0))
