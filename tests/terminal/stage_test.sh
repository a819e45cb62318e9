#!/usr/bin/env bash
# quimbaro --stage in tmux: the stage at once in the colours asked for, won by four steps
# with exit code 0; the record of that session replays headless to the same win; ESC leaves
# a stage with exit code 0 too, and the password key does nothing meanwhile.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/c" "" 76
start_shell tmux-256color 100 30
run "cd $WORK/c && echo MARK-stage && $QUIMBARO_BIN --stage etapa1.pas --colors nlpa --record $WORK/rec.keys; echo rc=\$?"
# Black background (16 on the cube), yellow figure (227): no intro, no title, no questions.
expect_cell 22 76 "☺ 227 16 -" && ok "the stage at once, the figure at its start" ||
    fail "no stage with the figure at column 76"
screen | grep -qF "Elija" && fail "the colour menu showed"
for k in 6 6 6 6; do
    tm send-keys -t t "$k"
    sleep 0.1
done
wait_for "rc=0" && ok "four steps right win the stage: exit code 0" || fail "the stage was not won"
expect_restored "after the win" MARK-stage

keys=$(grep -v '^#' "$WORK/rec.keys" | sed 's/wait:[0-9.]* //' | tr '\n' ' ')
case "$keys" in *"6 6 6 6 ") ok "the record has the four steps" ;; *) fail "recorded: $keys" ;; esac
(cd "$WORK/c" && "$QUIMBARO_BIN" --headless --stage etapa1.pas --colors nlpa --keys "$WORK/rec.keys" \
    --out /dev/null)
rc=$?
[ "$rc" = 0 ] && ok "the record replays headless to the win" || fail "replay ended with $rc"

run "clear; echo MARK-esc && $QUIMBARO_BIN --stage etapa1.pas; echo rc=\$?"
wait_for "☺" || fail "no stage the second time"
tm send-keys -t t c
sleep 0.3
tm send-keys -t t 6
sleep 0.3
walked=""
for i in $(seq 1 $((TIMEOUT * 10))); do
    case "$(cell 22 77)" in "☺ "*) walked=1; break ;; esac
    sleep 0.1
done
[ -n "$walked" ] && ok "after the password key the next key walks" || fail "the figure did not walk after c"
screen | grep -qF "password" && fail "the password key asked for a password"
tm send-keys -t t Escape
wait_for "rc=0" && ok "ESC leaves the stage with exit code 0" || fail "ESC did not end with 0"
finish
