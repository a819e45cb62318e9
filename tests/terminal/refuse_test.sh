#!/usr/bin/env bash
# No broken screen where the terminal cannot show the game: a dumb or unknown terminal, or
# input and output that are not a terminal (and no display for a window), get a message that
# suggests --headless.
. "$(dirname "$0")/lib.sh"

for prog in "$QUIMBARO_BIN" "$BREVANTO_BIN"; do
    name=$(basename "$prog")
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prog" </dev/null 2>&1 >/dev/null)
    rc=$?
    case "$out" in *--headless*) ok "$name: not a terminal: suggests --headless" ;;
    *) fail "$name: not a terminal: \"$out\"" ;; esac
    [ "$rc" = 2 ] || fail "$name: not a terminal: exit status $rc"
done

start_shell tmux-256color 100 30
i=0
for t in dumb no-such-terminal ""; do
    i=$((i + 1))
    run "clear; TERM=$t $QUIMBARO_BIN; echo \"rc$i=\$?\""
    wait_line "rc$i=2" 10 && ok "TERM=\"$t\": exit status 2" || fail "TERM=\"$t\": exit status"
    tm capture-pane -p -J -t t | grep -q -- "--headless" && ok "TERM=\"$t\": suggests --headless" ||
        fail "TERM=\"$t\": $(screen | head -3)"
    [ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "TERM=\"$t\": screen switched"
done
finish
