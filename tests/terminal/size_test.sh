#!/usr/bin/env bash
# A window that shrinks below 80 x 25 during play: a Spanish notice, the emulated clock
# stopped (the cannonball does not move on meanwhile), the stage back when the window grows.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/c" cannon
start_shell tmux-256color 100 30
run "cd $WORK/c && $QUIMBARO_BIN; echo rc=\$?"
to_stage || finish
# The column just left of the ball on row 10 (the ball starts at the cannon, column 79).
ball_col() { screen | sed -n 10p | sed 's/\*.*//' | wc -m; }
i=0
until [ "$(ball_col)" -gt 50 ] && [ "$(ball_col)" -lt 78 ] || [ $i -gt 200 ]; do
    sleep 0.05
    i=$((i + 1))
done
a=$(ball_col)
tm resize-window -t t -x 70 -y 20
wait_for "Ventana demasiado pequeña" && ok "notice on a small window" || fail "no notice"
wait_for "80 columnas por 25 filas" || fail "the notice does not say what is needed"
sleep 3 # thirty cells of flight in real time, which the stopped clock must not make up
tm resize-window -t t -x 100 -y 30
wait_for "*" || fail "the stage did not come back"
b=$(ball_col)
wait_gone "Ventana" 5 || fail "notice left behind"
moved=$((a - b))
# A few cells pass while the window shrinks and grows; a running clock would give about 30.
[ "$moved" -ge 0 ] && [ "$moved" -le 12 ] && ok "the clock stood still (ball moved $moved cells)" ||
    fail "the ball moved $moved cells while the notice was up ($a to $b)"
expect_cell 22 5 "☺ 227 16 -" && ok "the stage drawn again" || fail "figure after the notice"
tm send-keys -t t Escape
wait_for "rc=0" || fail "ESC did not end the game"
finish
