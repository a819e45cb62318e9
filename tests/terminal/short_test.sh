#!/usr/bin/env bash
# A terminal of the usual 80 x 24: a whole run of a stage plays on it with no notice, the pane
# holding rows 1-24 of the screen the headless replay of the same keys shows; a program that
# writes the last row gets the notice until that row is blank again or the terminal grows.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/c"
start_shell tmux-256color 80 24
run "cd $WORK/c && $QUIMBARO_BIN --record $WORK/run.keys; echo rc=\$?"
notice=0
seen_notice() { screen | grep -qF "Ventana" && notice=1; }
to_stage || finish
# figure_col: the column of the figure on row 22, 0 when it is not there.
figure_col() {
    local row
    row=$(screen | sed -n 22p)
    case $row in *☺*) row=${row%%☺*} && echo $((${#row} + 1)) ;; *) echo 0 ;; esac
}
# Walk right from column 5 to the edge, one key at a time, each once its step shows; the
# pane is kept as it was before the first step and before the 40th.
col=5
for step in $(seq 1 75); do
    i=0
    until [ "$(figure_col)" = "$col" ] || [ $i -gt 100 ]; do
        seen_notice
        sleep 0.05
        i=$((i + 1))
    done
    [ "$(figure_col)" = "$col" ] || { fail "the figure is not at column $col before step $step"; break; }
    seen_notice
    case $step in 1 | 40) screen >"$WORK/live-$step.txt" ;; esac
    tm send-keys -t t 6
    col=$((col + 1))
done
wait_for "rc=0" || fail "winning the stage did not end the game"
[ "$notice" = 0 ] && ok "no notice in a whole run on 80 x 24" || fail "the notice showed on 80 x 24"
[ "$(wc -l <"$WORK/live-1.txt")" = 24 ] || fail "the pane is not 24 rows"

# The replay, with a snapshot just before the first and the 40th step.
awk '/ 6$/ { n++; if (n == 1 || n == 40) sub(/6$/, "snap 6") } { print }' "$WORK/run.keys" >"$WORK/replay.keys"
(cd "$WORK/c" && "$QUIMBARO_BIN" --headless --keys "$WORK/replay.keys" --out "$WORK/replay.txt")
snapshot() { awk -v n="$1" '/^--- snap/ {k++; next} k == n' "$WORK/replay.txt"; }
k=0
for step in 1 40; do
    k=$((k + 1))
    want=$(snapshot $k | head -24 | sed 's/ *$//')
    got=$(sed 's/ *$//' "$WORK/live-$step.txt")
    [ -n "$want" ] && [ "$want" = "$got" ] && ok "before step $step the pane is rows 1-24 of the screen" || {
        fail "before step $step the pane differs from the replay"
        diff <(echo "$got") <(echo "$want") | head -8
    }
    [ -z "$(snapshot $k | sed -n 25p | tr -d ' ')" ] || fail "row 25 of the replay is not blank"
done

# The probe writes its last row: the notice, with one way to get the size, until the row is
# blank again or the terminal grows.
start_shell tmux-256color 80 24
run "$PROBE_BIN; echo rc=\$?"
wait_for "Ventana demasiado pequeña" && ok "notice while row 25 is written" || fail "no notice for row 25"
wait_for "Por ejemplo: tmux resize-window -x 80 -y 25." 5 && ok "the notice names a way to the size" ||
    fail "the notice names no way to the size"
tm resize-window -t t -x 80 -y 25
wait_for "PRUEBA DEL TERMINAL" && wait_gone "Ventana" && ok "the screen back when the terminal grows" ||
    fail "the screen did not come back on 80 x 25"
tm send-keys -t t b
wait_gone "fin" || fail "the probe did not blank its last row"
tm resize-window -t t -x 80 -y 24
wait_for "PRUEBA DEL TERMINAL" && ok "80 x 24 with a blank last row shows the screen" || fail "no screen on 80 x 24"
screen | grep -qF "Ventana" && fail "a notice on 80 x 24 with a blank last row"
tm send-keys -t t w
wait_for "Ventana demasiado pequeña" 5 && ok "notice when row 25 is written again" ||
    fail "no notice when row 25 is written"
# The probe blanks the row after two seconds of its clock: the screen comes back by itself.
wait_gone "Ventana" 10 && wait_for "PRUEBA DEL TERMINAL" && ok "the screen back once row 25 is blank" ||
    fail "the notice stayed after row 25 went blank"
tm send-keys -t t Escape
wait_for "rc=0" || fail "ESC did not end the probe"
finish
