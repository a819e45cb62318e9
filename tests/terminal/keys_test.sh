#!/usr/bin/env bash
# The keyboard in tmux: each key a player presses reaches the program as the PC delivers it,
# the keypad's digits as digits in either keypad mode, repeated keys all arriving.
. "$(dirname "$0")/lib.sh"

start_shell tmux-256color 100 30
run "$PROBE_BIN"
wait_for "PRUEBA DEL TERMINAL" || { fail "the probe's screen did not show"; finish; }

n=0
# press HOW KEY WANT: sends KEY (a tmux key name, or hex bytes with HOW=hex) and waits for
# the probe to show the codes WANT as its next key.
press() {
    local how=$1 key=$2 want=$3
    n=$((n + 1))
    if [ "$how" = hex ]; then tm send-keys -t t -H $key; else tm send-keys -t t "$key"; fi
    if wait_line "$n: tecla $want" 5; then ok "$key gives $want"; else
        fail "$key: wanted \"$want\", the screen shows: $(screen | sed -n '21,23p' | tr '\n' '|')"
        # Resynchronise on the next key.
        n=$(screen | sed -n '21,23p' | sed -n 's/^\([0-9]*\):.*/\1/p' | sort -n | tail -1)
    fi
}

while IFS='|' read -r how key want; do
    [ -z "$how" ] && continue
    press "$how" "$key" "$want"
done <<'T'
key|KP0|48
key|KP5|53
key|KP8|56
key|KP9|57
key|KP7|55
key|KPEnter|13
hex|1b 4f 78|56
hex|1b 4f 74|52
hex|38|56
hex|1b 5b 45|53
key|6|54
key|a|97
key|A|65
key|Enter|13
key|BSpace|8
key|Tab|9
key|Space|32
key|ñ|164
key|á|160
key|Up|0 72
key|Down|0 80
key|Left|0 75
key|Right|0 77
key|Home|0 71
key|End|0 79
key|PPage|0 73
key|NPage|0 81
key|IC|0 82
key|DC|0 83
key|F1|0 59
key|F4|0 62
key|F5|0 63
key|F10|0 68
key|M-n|0 49
key|M-a|0 30
key|C-Right|0 116
key|C-Left|0 115
T

# Holding a key: thirty repeats, none lost.
tm send-keys -t t -N 30 4
n=$((n + 30))
if wait_line "$n: tecla 52" 10; then ok "thirty repeated keys arrive"; else fail "repeated keys lost: $(screen | sed -n '21,23p' | tr '\n' '|')"; fi

tm send-keys -t t Escape
wait_for "$ " 10 || fail "ESC did not end the probe"
finish
