#!/usr/bin/env bash
# The editor in tmux: its 50-row screen, the hardware cursor on the edited cell, a wall
# placed, ESC to the menu and out; and on a window of fewer than 50 rows, a notice until the
# window is made large enough.
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/e"
start_shell tmux-256color 100 55
run "cd $WORK/e && echo MARK-editor && $BREVANTO_BIN; echo rc=\$?"
wait_row 25 "Funciones:" && ok "help text on row 25" || fail "no help text on row 25"
wait_row 42 '"ESC": Salir del programa' && ok "menu help on row 42: 50 rows" || fail "no row 42"
expect_cursor 0,0 && ok "cursor on the first cell" || fail "cursor at start"
tm send-keys -t t Right Right Down
expect_cursor 2,1 && ok "cursor follows the arrows" || fail "cursor after arrows"
tm send-keys -t t p
expect_cell 2 3 "p 248 16 -" && ok "a wall placed under the cursor" || fail "wall glyph"
expect_cursor 3,1 && ok "cursor moved on after the edit" || fail "cursor after edit"
tm send-keys -t t Left
wait_row 49 "2" && ok "row 49 shows the wall's state" || fail "row 49: $(screen | sed -n 49p)"
expect_cursor 2,1 || fail "cursor back on the wall"
tm send-keys -t t Escape
tm send-keys -t t Escape
wait_for "rc=0" && ok "ESC twice ends the editor" || fail "the editor did not end"
expect_restored "editor" MARK-editor

# Too few rows: the notice, then the editor as soon as the window is large enough.
start_shell tmux-256color 100 30
run "cd $WORK/e && $BREVANTO_BIN; echo rc=\$?"
wait_for "Ventana demasiado pequeña" && ok "notice on a small window" || fail "no notice"
wait_for "80 columnas por 50 filas" || fail "the notice does not say what is needed"
tm resize-window -t t -x 100 -y 55
wait_row 25 "Funciones:" && ok "the editor once the window grew" || fail "no editor after growing"
wait_gone "Ventana demasiado" 5 || fail "notice left behind"
expect_cursor 0,0 || fail "cursor after growing"
tm send-keys -t t Escape Escape
wait_for "rc=0" || fail "the editor did not end"
finish
