#!/usr/bin/env bash
# The editor gives the terminal back after every way out that is not its normal end (which
# the terminal checks hold): Ctrl+C, SIGTERM, SIGHUP and a crash. Normal mode, cursor
# visible, the shell's screen back, and the exit status telling how it ended.
. "$(dirname "$0")/../terminal/lib.sh"

mkdir -p "$WORK/e"

# way NAME ENV ACTION WANT_RC
way() {
    local name=$1 env=$2 action=$3 want=$4 shell pid before=$FAILS
    start_shell tmux-256color 100 55
    run "cd $WORK/e && echo MARK-$name && $env $BREVANTO_BIN"
    if ! wait_row 25 "Funciones:"; then
        fail "$name: the editor did not start"
        return
    fi
    # In the middle of an edit: a wall placed, the cursor moved on.
    tm send-keys -t t p Right
    case "$action" in
    ctrl-c) tm send-keys -t t C-c ;;
    crash) tm send-keys -t t '!' ;;
    TERM | HUP)
        shell=$(tm display -p -t t '#{pane_pid}')
        pid=$(pgrep -P "$shell" | head -1)
        kill -s "$action" "$pid"
        ;;
    esac
    # Asked for afterwards: a shell drops the rest of a command line that Ctrl+C interrupted.
    wait_for "MARK-$name" 10
    wait_shell || fail "$name: the editor is still running"
    run 'echo "rc=$?"'
    if wait_line "rc=$want" 10; then ok "$name: exit status $want"; else
        fail "$name: exit status not $want: $(screen | grep '^rc=' | tail -1)"
    fi
    expect_restored "editor $name" "MARK-$name"
    [ "$FAILS" = "$before" ] && ok "$name: terminal given back"
}

way ctrl-c "" ctrl-c 130
way sigterm "" TERM 143
way sighup "" HUP 129
way crash "QUIMBARO_TERMINAL_CRASH_KEY=!" crash 139
finish
