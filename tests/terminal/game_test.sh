#!/usr/bin/env bash
# The game in tmux, played as a player would: the intro, the title, the colours, then a stage
# in its glyphs and colours; the figure walks, a cannonball flies, ESC ends the game. The
# external utility (allowed with --utility) gets the terminal in its normal mode, and the
# screen is redrawn after it.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/c" cannon
# The utility records the terminal modes it was handed.
cat >"$WORK/c/ncc.exe" <<'UTIL'
#!/bin/sh
{ [ -t 0 ] && echo tty; stty -a; echo "args: $*"; } >ncc.out 2>&1
UTIL
chmod +x "$WORK/c/ncc.exe"

start_shell tmux-256color 100 30
# A seed whose intro shows pillars the pane can draw.
run "cd $WORK/c && echo MARK-game && $QUIMBARO_BIN --utility --seed 1; echo rc=\$?"
wait_picture && ok "the intro shows on the pixel screen" || fail "the intro did not show"
to_stage || finish

if grep -q '^tty$' "$WORK/c/ncc.out" && grep -qw icanon "$WORK/c/ncc.out" &&
    grep -qE '(^| )echo( |$)' "$WORK/c/ncc.out" && grep -q 'args: /set tolv' "$WORK/c/ncc.out"; then
    ok "the utility ran on the terminal in normal mode"
else
    fail "the utility was not handed the terminal in normal mode: $(tr '\n' ' ' <"$WORK/c/ncc.out" | head -c 300)"
fi

# Colours black (16 on the cube), yellow figure (227), light grey walls (248).
expect_cell 22 5 "☺ 227 16 -" && ok "the figure at its start" || fail "figure"
expect_cell 22 1 "█ 16 16 -" && ok "an empty cell, a block in the background colour" || fail "empty cell"
expect_cell 23 40 "█ 248 16 -" && ok "a wall in the wall colour" || fail "wall"
expect_cell 10 79 "o 248 16 -" && ok "the cannon" || fail "cannon"

# A cannonball flies left along row 10.
ball_col() { screen | sed -n 10p | sed 's/\*.*//' | wc -m; }
flew=""
prev=$(ball_col)
for i in $(seq 1 30); do
    sleep 0.1
    cur=$(ball_col)
    # One flight ends at the left edge and the next starts at the cannon: only steps left count.
    if [ "$cur" -lt "$prev" ] && [ "$cur" -gt 0 ]; then flew="$prev to $cur"; break; fi
    prev=$cur
done
[ -n "$flew" ] && ok "the cannonball flies ($flew)" || fail "no cannonball flying"

# Walking right, one cell a key, and back.
tm send-keys -t t 6
expect_cell 22 6 "☺ 227 16 -" && ok "walked right" || fail "did not walk right"
expect_cell 22 5 "  227 16 -" && ok "the cell left behind is blank" || fail "cell left behind"
tm send-keys -t t 6
expect_cell 22 7 "☺ 227 16 -" && ok "walked right again" || fail "did not walk right again"
tm send-keys -t t KP4
expect_cell 22 6 "☺ 227 16 -" && ok "walked left on the keypad" || fail "did not walk left on the keypad"

# The pause, and after ten seconds the screensaver on the pixel screen (half-blocks in tmux);
# a key brings the stage back, with no picture left, and is the next tick's key.
tm send-keys -t t p
wait_for "PAUSADO" 5 && ok "paused" || fail "no pause"
wait_for "▀" 30 && ok "the screensaver" || fail "no screensaver"
tm send-keys -t t 6
expect_cell 22 7 "☺ 227 16 -" && ok "the stage after the screensaver, the key walked" ||
    fail "stage after the screensaver"
expect_cell 23 40 "█ 248 16 -" || fail "walls after the screensaver"
if screen | grep -q '▀'; then fail "picture left after the screensaver"; else ok "no picture left"; fi

tm send-keys -t t Escape
wait_for "rc=0" || fail "ESC did not end the game with exit code 0"
expect_restored "after ESC" MARK-game
finish
