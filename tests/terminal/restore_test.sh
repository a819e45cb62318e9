#!/usr/bin/env bash
# Every way out gives the terminal back as it was: normal mode, cursor visible, the shell's
# screen restored, and the exit status telling how the program ended.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/c" cannon
make_campaign "$WORK/win" "" 79 # one step from the right edge: the campaign ends when won

pid_in_pane() {
    local shell f line parent
    shell=$(tm display -p -t t '#{pane_pid}')
    # The shell's child, from /proc. A process can end between the listing and the read (often,
    # under a parallel suite), so each file is read on its own and a vanished one passed over;
    # the parent is the second field after the command name, which is in parentheses and may
    # hold blanks.
    for f in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null <"$f" || continue
        read -r _ parent _ <<<"${line##*) }"
        if [ "$parent" = "$shell" ]; then
            echo "${line%% *}"
            return
        fi
    done
}

# way NAME DIR ENV ACTION WANT_RC: runs the game, ends it by ACTION, checks the terminal.
way() {
    local name=$1 dir=$2 env=$3 action=$4 want=$5
    start_shell tmux-256color 100 30
    run "cd $dir && echo MARK-$name && $env $QUIMBARO_BIN"
    if ! to_stage; then
        fail "$name: no stage"
        return
    fi
    case "$action" in
    win) tm send-keys -t t 6 ;;
    esc) tm send-keys -t t Escape ;;
    ctrl-c) tm send-keys -t t C-c ;;
    crash) tm send-keys -t t '!' ;;
    TERM | HUP)
        local pid
        pid=$(pid_in_pane)
        if [ -n "$pid" ] && [ "$pid" -gt 1 ]; then kill -s "$action" "$pid"; else fail "$name: no process"; fi
        ;;
    esac
    # The status is asked for afterwards: a shell drops the rest of a command line that a
    # Ctrl+C interrupted.
    wait_for "MARK-$name" 10
    wait_shell || fail "$name: the game is still running"
    run 'echo "rc=$?"'
    if wait_line "rc=$want" 10; then ok "$name: exit status $want"; else
        fail "$name: exit status not $want: $(screen | grep '^rc=' | tail -1)"
    fi
    expect_restored "$name" "MARK-$name"
    [ "$FAILS" = 0 ] && ok "$name: terminal given back"
}

way normal-end "$WORK/win" "" win 0
way esc "$WORK/c" "" esc 0
way ctrl-c "$WORK/c" "" ctrl-c 130
way sigterm "$WORK/c" "" TERM 143
way sighup "$WORK/c" "" HUP 129
way crash "$WORK/c" "QUIMBARO_TERMINAL_CRASH_KEY=!" crash 139
finish
