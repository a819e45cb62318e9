#!/usr/bin/env bash
# An xterm of the usual 80 x 24 that allows its window to be resized: the program asks for
# the 25th row at once, gets it, and gives the terminal its 24 rows back when it ends.
. "$(dirname "$0")/lib.sh"

for tool in Xvfb xterm; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (xvfb, xterm)"; exit 1; }
done

exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for i in $(seq 1 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$WORK/display")"
mkdir -p "$WORK/p"
xterm -tn xterm-256color -geometry 80x24+0+0 -xrm 'XTerm*allowWindowOps: true' -e sh -c \
    "cd $WORK/p && tty >tty.txt && LANG=C.UTF-8 $PROBE_BIN --files 2>err.txt; echo \$? >rc.txt; sleep 60" &
xt=$!

# size_is ROWS COLS [SECONDS]: until the terminal's size (as its tty says) is that.
size_is() {
    local want="$1 $2" end=$(($(date +%s) + ${3:-$TIMEOUT})) got=""
    while [ "$(date +%s)" -lt "$end" ]; do
        [ -s "$WORK/p/tty.txt" ] && got=$(stty -F "$(cat "$WORK/p/tty.txt")" size 2>/dev/null)
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    echo "  the terminal is \"$got\", wanted \"$want\""
    return 1
}

size_is 25 80 && ok "80 x 24 grew to 25 rows when asked" || fail "the terminal did not grow"
touch "$WORK/p/text" "$WORK/p/end"
for i in $(seq 1 100); do [ -s "$WORK/p/rc.txt" ] && break; sleep 0.1; done
[ "$(cat "$WORK/p/rc.txt" 2>/dev/null)" = 0 ] && ok "the program ended with status 0" ||
    fail "status $(cat "$WORK/p/rc.txt" 2>/dev/null): $(cat "$WORK/p/err.txt" 2>/dev/null)"
size_is 24 80 && ok "its 24 rows given back at the end" || fail "the size was not given back"
kill "$xt" "$xvfb" 2>/dev/null
wait "$xt" "$xvfb" 2>/dev/null
finish
