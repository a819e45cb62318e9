#!/usr/bin/env bash
# --record: a session played in tmux, replayed with --headless --keys, ends on the same
# screen. The computer's colour choice draws random numbers seeded from the emulated clock
# at the key's moment, so the colours agree only if every key came back at its exact time.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/c"
start_shell tmux-256color 100 30
run "cd $WORK/c && $QUIMBARO_BIN --record $WORK/session.keys; echo rc=\$?"
wait_for "▀" || fail "the intro did not show"
for i in 1 2 3 4 5; do
    tm send-keys -t t Space
    wait_for "Versi" 3 && break
done
tm send-keys -t t x
wait_for "Elija el color del fondo" || fail "no colour menu"
tm send-keys -t t d
wait_for "Presione -ENTER- para continuar" || fail "no random colours"
screen_e
cp "$WORK/cap.txt" "$WORK/colours.txt"
tm send-keys -t t Enter
wait_for "instrucciones" || fail "no instructions question"
tm send-keys -t t n
wait_gone "instrucciones" || fail "no stage"
for k in 6 6 6 KP6 4; do
    tm send-keys -t t "$k"
    sleep 0.2
done
sleep 0.5
screen >"$WORK/live.txt"
screen_e
cp "$WORK/cap.txt" "$WORK/stage.txt"
tm send-keys -t t Escape
wait_for "rc=0" || fail "ESC did not end the recorded session"

head -3 "$WORK/session.keys" | grep -q '^seed:[0-9]' || fail "no seed at the top of the record"
grep -q '^speed:100$' "$WORK/session.keys" || fail "no speed in the record"
# A snapshot at the moment Enter left the colours on the screen.
sed 's/^\(wait:[0-9]* \)\{0,1\}Enter$/\1snap Enter/' "$WORK/session.keys" >"$WORK/replay.keys"
(cd "$WORK/c" && "$QUIMBARO_BIN" --headless --attrs --keys "$WORK/replay.keys" --out "$WORK/replay.txt")
rc=$?
[ "$rc" = 0 ] && ok "the replay ends by itself" || fail "replay exit status $rc"

# snapshot N: the rows of the N-th snapshot; attr N ROW COL: a cell's attribute byte.
snapshot() { awk -v n="$1" '/^--- snap/ {k++; next} k == n' "$WORK/replay.txt" | awk 'NR % 2 == 1'; }
attr() { snapshot_attrs "$1" | sed -n "$2p" | cut -c$((2 * $3 - 1))-$((2 * $3)); }
snapshot_attrs() { awk -v n="$1" '/^--- snap/ {k++; next} k == n' "$WORK/replay.txt" | awk 'NR % 2 == 0'; }
count=$(grep -c '^--- snap' "$WORK/replay.txt")

# The stage: every row of the last snapshot as tmux showed it.
last=$(snapshot "$count" | sed 's/ *$//' | head -24)
live=$(sed 's/ *$//' "$WORK/live.txt" | head -24)
[ "$last" = "$live" ] && ok "the replay ends on the screen of the session" || {
    fail "the replay's last screen differs"
    diff <(echo "$live") <(echo "$last") | head -10
}

# The random colours, cell by cell: the PC colour in the replay, the cube colour in tmux.
cube=(16 19 34 37 124 127 130 248 240 63 83 87 203 207 227 231)
for row in 1 2 3 4; do
    col=$(sed -n "${row}p" <(snapshot 1) | sed 's/█.*//' | wc -m)
    a=$(attr 1 "$row" "$col")
    [ -n "$a" ] || { fail "no attribute for row $row in the replay"; continue; }
    want=${cube[$((16#${a:1:1}))]}
    got=$("$CELLS_BIN" "$WORK/colours.txt" "$row" "$col" | cut -d' ' -f2)
    [ "$got" = "$want" ] && ok "random colour $row agrees ($want)" ||
        fail "random colour $row: session $got, replay $want (attribute $a)"
done
finish
