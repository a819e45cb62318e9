#!/usr/bin/env bash
# The too-small notice in windows from 20 x 5 up: the whole text with no word broken, centred
# both ways, one way to get the size where there is room, and a last line that says how to
# leave; Ctrl+C leaves while it shows.
. "$(dirname "$0")/lib.sh"

# notice_ok W H NEED_W NEED_H: the W x H screen shows the notice for NEED_W x NEED_H as it
# should; otherwise says why in $why.
why=""
notice_ok() {
    local w=$1 h=$2 nw=$3 nh=$4 line text="" t lead right top=-1 bottom=-1 n=0 last=""
    local -a rows
    mapfile -t rows < <(screen)
    for line in "${rows[@]}"; do
        t=${line#"${line%%[! ]*}"}
        t=${t%"${t##*[! ]}"}
        if [ -n "$t" ]; then
            lead=${#line}
            line=${line#"${line%%[! ]*}"}
            lead=$((lead - ${#line}))
            right=$((w - lead - ${#t}))
            if [ $((lead - right)) -gt 1 ] || [ $((right - lead)) -gt 1 ]; then
                why="\"$t\" not centred ($lead left, $right right)"
                return 1
            fi
            [ "$top" -ge 0 ] || top=$n
            bottom=$n
            text="$text${text:+ }$t"
            last=$t
        fi
        n=$((n + 1))
    done
    [ "$top" -ge 0 ] || { why="nothing on the screen"; return 1; }
    local below=$((h - 1 - bottom))
    if [ $((top - below)) -gt 1 ] || [ $((below - top)) -gt 1 ]; then
        why="not centred: $top rows above, $below below"
        return 1
    fi
    local long="Ventana demasiado pequeña: se necesitan $nw columnas por $nh filas, y hay $w por $h. Agrande la ventana para seguir. Ctrl+C para salir."
    local short="Ventana muy pequeña: se necesitan $nw x $nh y hay $w x $h. Agrande la ventana. Ctrl+C para salir."
    # Where there is room, one way to get the size comes after what to do.
    local hinted="${long% Ctrl+C*} Por ejemplo: tmux resize-window -x $nw -y $nh. Ctrl+C para salir."
    if [ "$text" != "$long" ] && [ "$text" != "$short" ] && [ "$text" != "$hinted" ]; then
        why="the text reads \"$text\""
        return 1
    fi
    [ "$last" = "Ctrl+C para salir." ] || { why="last line \"$last\""; return 1; }
}

# notice_at W H NEED_W NEED_H: resizes to W x H and waits for the notice to be right there.
notice_at() {
    local w=$1 h=$2 i=0
    tm resize-window -t t -x "$w" -y "$h"
    while [ "$i" -lt $((TIMEOUT * 10)) ]; do
        if notice_ok "$@"; then
            ok "notice for $3 x $4 in $w x $h"
            return 0
        fi
        sleep 0.1
        i=$((i + 1))
    done
    fail "notice for $3 x $4 in $w x $h: $why"
    screen | grep -n '[^ ]'
    return 1
}

make_campaign "$WORK/c"
start_shell tmux-256color 100 30
run "cd $WORK/c && echo MARK-notice && $QUIMBARO_BIN"
to_stage || finish
for s in 60x20 70x24 80x23 79x24 79x25 20x5 21x6 33x7 45x12 150x9; do
    notice_at "${s%x*}" "${s#*x}" 80 25
done
# ESC is not read while the notice shows; Ctrl+C, as it says, is.
tm send-keys -t t C-c
tm resize-window -t t -x 100 -y 30
# The status is asked for once the game is gone: a shell drops the rest of a command line
# that a Ctrl+C interrupted.
wait_shell || fail "the game is still running after Ctrl+C"
run 'echo "rc=$?"'
wait_line "rc=130" 10 && ok "Ctrl+C leaves from the notice" || fail "Ctrl+C did not end the game"
expect_restored "Ctrl+C from the notice" MARK-notice

mkdir -p "$WORK/e"
start_shell tmux-256color 100 55
run "cd $WORK/e && $BREVANTO_BIN; echo rc=\$?"
wait_row 25 "Funciones:" || fail "the editor did not start"
for s in 80x24 100x49 20x5; do
    notice_at "${s%x*}" "${s#*x}" 80 50
done
tm resize-window -t t -x 100 -y 55
wait_row 25 "Funciones:" || fail "the editor did not come back"
tm send-keys -t t Escape Escape
wait_for "rc=0" || fail "the editor did not end"
finish
