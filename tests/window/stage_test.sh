#!/usr/bin/env bash
# quimbaro --stage in a window: the stage's first frame is the headless picture of the same
# stage at once (no intro, no title, no questions); four steps right win it and end the game
# with status 0; the record of that session replays headless to the win.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/game" "" 76
headless ref "$QUIMBARO_BIN" "wait:200 snap" --stage etapa1.pas --colors nlpa
[ -f "$WORK/ref-1.png" ] || { echo "no headless picture: $(cat "$WORK/ref.err")"; exit 1; }

start_x 1024x768
start "$WORK/game" "$QUIMBARO_BIN" --window --stage etapa1.pas --colors nlpa --record "$WORK/rec.keys" &&
    ok "a window named Quimbaro" || fail "no window"
until_frame 640x400-b1-c0 "$WORK/ref-1.png" && ok "the stage at once = headless picture" ||
    fail "stage frame"
key 6 6 6 KP_6
exit_status
[ "$RC" = 0 ] && ok "four steps right win the stage: status 0" || fail "after four steps: $RC"
[ -s "$WORK/prog.err" ] && fail "the game said: $(cat "$WORK/prog.err")"

keys=$(grep -v '^#' "$WORK/rec.keys" | sed 's/wait:[0-9.]* //' | tr '\n' ' ')
case "$keys" in *"6 6 6 6 ") ok "the record has the four steps" ;; *) fail "recorded: $keys" ;; esac
(cd "$WORK/game" && "$QUIMBARO_BIN" --headless --stage etapa1.pas --colors nlpa \
    --keys "$WORK/rec.keys" --out /dev/null)
rc=$?
[ "$rc" = 0 ] && ok "the record replays headless to the win" || fail "replay ended with $rc"
finish
