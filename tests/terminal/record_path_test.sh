#!/usr/bin/env bash
# --record with a path that cannot be written: both programs say what is wrong with the path,
# with no word of --headless (the terminal is fine), and end before taking the terminal: with
# tmux's alternate screen off, a program that took it would clear what the shell showed. A
# good path leaves no file when the terminal then fails.
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/folder"
start_shell tmux-256color 100 30
tm set -wg alternate-screen off
i=0
for prog in "$QUIMBARO_BIN" "$BREVANTO_BIN"; do
    name=$(basename "$prog")
    for case in "missing/dir/x|the folder \"$WORK/missing/dir\" does not exist" \
        "folder|\"$WORK/folder\": it is a folder"; do
        i=$((i + 1))
        path=$WORK/${case%%|*} want=${case#*|}
        run "clear; echo MARK-$i; $prog --record $path; echo \"rc$i=\$?\""
        if wait_line "rc$i=2" 10; then ok "$name --record $path: exit status 2"; else
            fail "$name --record $path: exit status: $(screen | grep "^rc$i=")"
        fi
        text=$(tm capture-pane -p -J -t t)
        case "$text" in *"$want"*) ok "$name: says $want" ;; *) fail "$name: \"$text\"" ;; esac
        case "$text" in *--headless*) fail "$name: suggests --headless for a bad path" ;; esac
        grep -qx "MARK-$i" <<<"$text" && ok "$name: the shell's screen untouched" ||
            fail "$name: the screen was cleared: the terminal was taken"
        [ -e "$path" ] && [ ! -d "$path" ] && fail "$name: left a file at $path"
    done
done
# A good path, but the terminal then fails to start (no descriptors left for its pipe): the
# record file, which holds no session, is gone. Not under the sanitizers: their own check of a
# member call probes memory through a pipe, which the same lack of descriptors breaks, and
# reports the object as invalid.
sanitized=0
[ -n "${ASAN_OPTIONS:-}${UBSAN_OPTIONS:-}" ] && sanitized=1 &&
    ok "skipped under the sanitizers: the starved-descriptor case"
for prog in "$QUIMBARO_BIN" "$BREVANTO_BIN"; do
    [ "$sanitized" = 1 ] && break
    name=$(basename "$prog")
    i=$((i + 1))
    run "clear; (ulimit -n 4; exec $prog --record $WORK/kept-$i.keys); echo \"rc$i=\$?\""
    wait_line "rc$i=2" 10 || fail "$name: a terminal that fails to start: $(screen | grep "^rc$i=")"
    wait_for "cannot create a pipe" 5 || fail "$name: the failure was not the pipe: $(screen)"
    [ -e "$WORK/kept-$i.keys" ] && fail "$name: left the record file of a session that never ran" ||
        ok "$name: no record file when the terminal fails"
done
finish
