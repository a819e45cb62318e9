#!/usr/bin/env bash
# Ctrl+Z gives the shell its terminal back; fg brings the game back with its screen redrawn,
# and it goes on being played.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/c"
start_shell tmux-256color 100 30
run "cd $WORK/c && echo MARK-suspend && $QUIMBARO_BIN"
to_stage || finish
tm send-keys -t t 6
expect_cell 22 6 "☺ 227 16 -" || fail "did not walk before the suspension"
tm send-keys -t t C-z
wait_for "Stopped" && ok "suspended" || fail "Ctrl+Z did not suspend"
expect_restored "suspended" MARK-suspend
run "fg"
expect_cell 22 6 "☺ 227 16 -" && ok "screen redrawn after fg" || fail "no redraw after fg"
expect_cell 23 40 "█ 248 16 -" || fail "walls after fg"
tm send-keys -t t 6
expect_cell 22 7 "☺ 227 16 -" && ok "plays on after fg" || fail "no walking after fg"
tm send-keys -t t Escape
wait_for "$ " || fail "ESC after fg"
wait_shell || fail "the game is still running after ESC"
run 'echo "rc=$?"'
wait_line "rc=0" && ok "ended normally after fg" || fail "exit status after fg"
expect_restored "after fg" MARK-suspend
finish
