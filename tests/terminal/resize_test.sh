#!/usr/bin/env bash
# Windows resized while a program runs, through sizes too small for its screen and back:
# once the screen fits again, every cell outside it is blank.
. "$(dirname "$0")/lib.sh"

# outside_blank COLS ROWS: nothing right of column COLS in the first ROWS rows, nor below but
# the status line.
outside_blank() {
    local cols=$1 rows=$2 n=0 line rest
    while IFS= read -r line; do
        n=$((n + 1))
        # The editor's status line stands on the row below its screen, where there is one.
        if [ "$n" = $((rows + 1)) ] && [[ $line == "Columna "* ]]; then rest=${line:80}
        elif [ "$n" -le "$rows" ]; then rest=${line:cols}; else rest=$line; fi
        [ -z "${rest// /}" ] || return 1
    done < <(screen)
}

wait_outside_blank() {
    local i=0
    while [ "$i" -lt $((TIMEOUT * 10)) ]; do
        outside_blank "$1" "$2" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# sequence WHAT COLS ROWS BACK SIZES...: the program's screen is COLS x ROWS, and BACK waits
# until it is drawn; the window goes through SIZES (WxH), the notice awaited at each size too
# small (a blank last row needs no room), and after the last (large enough) nothing may be
# left outside the screen.
sequence() {
    local what=$1 cols=$2 rows=$3 back=$4 s w h
    shift 4
    for s in "$@"; do
        w=${s%x*} h=${s#*x}
        tm resize-window -t t -x "$w" -y "$h"
        # A 25-row screen whose last row is blank, as the stage's is, fits 24 rows.
        if [ "$w" -lt "$cols" ] || [ "$h" -lt $((rows == 25 ? 24 : rows)) ]; then
            wait_for "hay $w" || fail "$what: no notice at $s"
        else
            $back || fail "$what: the screen did not come back at $s"
        fi
    done
    if wait_outside_blank "$cols" "$rows"; then
        ok "$what: $* leaves nothing outside the screen"
    else
        fail "$what: $* leaves text outside the screen"
        screen | grep -n '[^ ]' | sed -n '1,5p'
    fi
}

game_back() { wait_gone "Ventana" && expect_cell 22 5 "☺ 227 16 -"; }
editor_back() { wait_gone "Ventana" && wait_row 25 "Funciones:"; }

make_campaign "$WORK/c"
start_shell tmux-256color 80 25
run "cd $WORK/c && $QUIMBARO_BIN; echo rc=\$?"
to_stage || finish
sequence game 80 25 game_back 120x20 120x30
sequence game 80 25 game_back 60x20 80x25
sequence game 80 25 game_back 70x24 80x24 20x5 100x40
sequence game 80 25 game_back 200x10 90x26 79x40 130x45
tm send-keys -t t Escape
wait_for "rc=0" || fail "ESC did not end the game"

mkdir -p "$WORK/e"
start_shell tmux-256color 80 50
run "cd $WORK/e && $BREVANTO_BIN; echo rc=\$?"
editor_back || fail "the editor did not start"
sequence editor 80 50 editor_back 100x40 120x60
sequence editor 80 50 editor_back 60x20 200x49 80x50
tm send-keys -t t Escape Escape
wait_for "rc=0" || fail "the editor did not end"
finish
