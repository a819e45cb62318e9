#!/usr/bin/env bash
# The editor's live verdict in tmux: on the row below its screen when the terminal has a 51st
# row, following an edit within a second; with 50 rows, nothing but the editor's screen.
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/e"
start_shell tmux-256color 80 51
run "cd $WORK/e && $BREVANTO_BIN; echo rc=\$?"
wait_row 25 "Funciones:" || fail "the editor did not start"
wait_row 51 "Columna 1, fila 1 | No se puede jugar: falta el inicio" &&
    ok "row 51: an empty stage has no start" || fail "row 51: $(screen | sed -n 51p)"
[ "$(cell 51 1 | cut -d' ' -f2-)" = "16 248 -" ] && ok "dark on light grey" ||
    fail "status colours: $(cell 51 1)"
# A floor, and the start on it: the verdict follows.
tm send-keys -t t $(for i in $(seq 22); do printf 'Down '; done)
tm send-keys -t t -l "$(printf 'p%.0s' $(seq 80))"
tm send-keys -t t Up Left Left Left m
wait_row 51 "Columna 78, fila 22 | Se puede ganar: " 5 && ok "row 51: the stage can be won" ||
    fail "row 51 after the floor and the start: $(screen | sed -n 51p)"
row50=$(screen | sed -n 50p)
tm send-keys -t t Escape Escape
wait_for "rc=0" || fail "the editor did not end"

start_shell tmux-256color 80 50
run "cd $WORK/e && $BREVANTO_BIN; echo rc=\$?"
wait_row 25 "Funciones:" || fail "the editor did not start in 50 rows"
sleep 0.5 # a verdict would be drawn by now; it must not be anywhere
screen | grep -qF "Columna" && fail "a status line on a 50-row terminal"
[ "$(screen | sed -n 50p)" = "$row50" ] && ok "50 rows: the editor's screen alone" ||
    fail "row 50 differs: $(screen | sed -n 50p)"
tm send-keys -t t Escape Escape
wait_for "rc=0" || fail "the editor did not end"
finish
