#!/usr/bin/env bash
# Each picture goes to the terminal in one write: a program that only blinks writes once per
# blink phase, the word on and the word off in turn, and nothing between them.
. "$(dirname "$0")/lib.sh"

start_shell tmux-256color 100 30
# A sanitized build wants its runtime first; the logger does not need to come before it.
run "ASAN_OPTIONS=verify_asan_link_order=0 QUIMBARO_WRITES_LOG=$WORK/writes QUIMBARO_WRITES_MARK=PARPADEO LD_PRELOAD=$WRITES_LIB $PROBE_BIN"
wait_for "PRUEBA DEL TERMINAL" || { fail "the probe's screen did not show"; finish; }
# Seven pictures with the word: six on phases after the first whole screen.
i=0
until [ "$(grep -c ' 1$' "$WORK/writes" 2>/dev/null)" -ge 7 ] || [ $i -ge 200 ]; do
    sleep 0.1
    i=$((i + 1))
done
tm send-keys -t t Escape
wait_for "$ " 10 || fail "ESC did not end the probe"
# From the second picture with the word on to the last one: k of them, and one write of the
# word off between each two.
read -r k total < <(awk '{ on[NR] = $2 } $2 == 1 { if (++m == 2) first = NR; last = NR }
                         END { for (i = first; i <= last; i++) k += on[i]; print k + 0, last - first + 1 }' \
                         "$WORK/writes")
if [ "${k:-0}" -ge 6 ] && [ "$total" = $((2 * k - 1)) ]; then
    ok "$k pictures with the word on, each one write, one write of it off between them"
else
    fail "$k pictures with the word on took $total writes (want $((2 * k - 1)))"
    head -30 "$WORK/writes" | tr '\n' ' '
fi
finish
