# bash completion for it4416-cli: the commands, the options (those of the line anywhere,
# a command's own after it), the speeds and parities, the serial ports present, the
# arguments of profile and config, and file names where an option takes a file.
# The commands and options are read from the program's own --help, so they are always
# those of the program installed.

# The lines "C command" and "O command|* option takes-value" from the help of the program $1.
_it4416_cli_table() {
    LC_ALL=C.UTF-8 "$1" --help 2>/dev/null | awk '
        /^Commands:/ { commands = 1; next }
        /^Exit status:/ { commands = 0; command = ""; next }
        commands && /^  [a-z]/ { command = $1; print "C " command; next }
        /^  (-[a-zA-Z], )?--[a-z0-9-]+( <[^>]*>)?(  |$)/ || /^      --[a-z0-9-]+( <[^>]*>)?(  |$)/ {
            line = $0
            sub(/^ +/, "", line)
            value = line ~ /^(-[a-zA-Z], )?--[a-z0-9-]+ </ ? 1 : 0
            split(line, words, " ")
            owner = command == "" ? "*" : command
            if (words[1] ~ /^-[a-zA-Z],$/) {
                print "O " owner " " substr(words[1], 1, 2) " " value
                print "O " owner " " words[2] " " value
            } else {
                print "O " owner " " words[1] " " value
            }
        }'
}

# The serial ports present, as -p takes them.
_it4416_cli_ports() {
    local p
    for p in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/ttyAMA* /dev/rfcomm*; do
        [ -e "$p" ] && printf '%s\n' "$p"
    done
}

# Whether option $1 takes a value: one of the line's, or of $command (the caller's).
_it4416_cli_takes() {
    [[ $takesValue == *" *:$1 "* || (-n $command && $takesValue == *" $command:$1 "*) ]]
}

_it4416_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    [ "$COMP_CWORD" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()
    local program=${COMP_WORDS[0]}
    # The table of the program, read once a shell session.
    if [ "${_it4416_cli_program-}" != "$program" ]; then
        _it4416_cli_program=$program
        _it4416_cli_lines=$(_it4416_cli_table "$program")
    fi
    local kind owner name value commands= takesValue=
    while read -r kind owner name value; do
        case $kind in
            C) commands+="$owner " ;;
            O) [ "$value" = 1 ] && takesValue+=" $owner:$name " ;;
        esac
    done <<<"$_it4416_cli_lines"

    # The command word: the first word that is neither an option nor an option's value.
    local i word command= arguments=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [ -n "$command" ]; then
            case $word in
                -*) [[ $word != *=* ]] && _it4416_cli_takes "$word" && ((i++)) ;;
                *) ((arguments++)) ;;
            esac
            continue
        fi
        case $word in
            --) command=${COMP_WORDS[i + 1]}; ((i++)) ;;
            --*=*) ;;
            -*) _it4416_cli_takes "$word" && ((i++)) ;;
            *) command=$word ;;
        esac
    done

    # The value of an option, also as --option=value.
    local option=$prev
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        cur=${cur#*=}
    elif ! _it4416_cli_takes "$prev"; then
        option=
    fi
    case $option in
        "") ;;
        -b | --speed) COMPREPLY=($(compgen -W "1200 2400 4800 9600 19200 38400" -- "$cur")); return ;;
        -P | --parity) COMPREPLY=($(compgen -W "none odd even" -- "$cur")); return ;;
        --speeds | --parities)
            # Comma-separated lists: the next item after those typed.
            local items="1200 2400 4800 9600 19200 38400" typed=${cur%,*}
            [ "$option" = --parities ] && items="none odd even"
            if [[ $cur == *,* ]]; then
                COMPREPLY=($(compgen -W "$items" -P "$typed," -- "${cur##*,}"))
            else
                COMPREPLY=($(compgen -W "$items" -- "$cur"))
            fi
            return ;;
        --csv-dialect) COMPREPLY=($(compgen -W "plain excel" -- "$cur")); return ;;
        -p | --port)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$(_it4416_cli_ports)
$(printf 'COM%s\n' {1..16})" -- "$cur"))
            return ;;
        --settings | --csv) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        *) return ;; # a number or a time: nothing to offer
    esac

    if [[ $cur == -* ]]; then
        local offered=
        while read -r kind owner name value; do
            [ "$kind" = O ] || continue
            [ "$owner" = "*" ] || [ "$owner" = "$command" ] || continue
            [[ $name == --* ]] && offered+="$name "
        done <<<"$_it4416_cli_lines"
        COMPREPLY=($(compgen -W "$offered" -- "$cur"))
        return
    fi
    case $command in
        "") COMPREPLY=($(compgen -W "$commands" -- "$cur")) ;;
        profile) [ "$arguments" -eq 0 ] && COMPREPLY=($(compgen -W "3min 30min" -- "$cur")) ;;
        config)
            if [ "$arguments" -eq 0 ]; then
                COMPREPLY=($(compgen -W "read diff write" -- "$cur"))
            elif [ "$arguments" -eq 1 ]; then
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
    esac
}
complete -F _it4416_cli it4416-cli
