# Helpers for the terminal checks: a private tmux server, a shell in a pane, and waiting for
# the screen to show what is expected. Sourced by each check; needs QUIMBARO_BIN, BREVANTO_BIN,
# PROBE_BIN and CELLS_BIN in the environment (CTest sets them).
set -u
# The checks read UTF-8 screens character by character.
export LC_ALL=C.UTF-8

if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed: skipped"
    exit 77
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quimbaro-term.XXXXXX")
SOCK="quimbaro-test-$$-0"
SHELLS=0
FAILS=0
TIMEOUT=${TERMINAL_TEST_TIMEOUT:-20}

tm() { tmux -L "$SOCK" "$@"; }

cleanup() {
    tm kill-server >/dev/null 2>&1
    sleep 0.2
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

# The first failure also shows the pane as it was then, for a failure seen only under load.
fail() {
    echo "FAIL: $*"
    FAILS=$((FAILS + 1))
    if [ "$FAILS" = 1 ] && tm has-session -t t 2>/dev/null; then
        echo "  the pane at this failure (its command: $(tm display -p -t t '#{pane_current_command}')):"
        screen | awk '{ sub(/[ \t]+$/, ""); l[NR] = $0 } $0 != "" { n = NR }
                      END { for (i = 1; i <= n; i++) print "  | " l[i] }'
    fi
}

ok() { echo "ok: $*"; }

# start_shell [TERM] [COLS] [ROWS]: a fresh tmux server with a plain shell in pane "t".
start_shell() {
    local term=${1:-tmux-256color} cols=${2:-100} rows=${3:-30}
    tm kill-server >/dev/null 2>&1
    # A server of its own each time: the one just killed may still be going away, and a client
    # that reaches it fails with "server exited unexpectedly".
    SHELLS=$((SHELLS + 1))
    SOCK="quimbaro-test-$$-$SHELLS"
    cat >"$WORK/tmux.conf" <<CONF
set -g default-terminal "$term"
set -sg escape-time 0
set -g status off
set -g history-limit 0
CONF
    tm -f "$WORK/tmux.conf" new-session -d -x "$cols" -y "$rows" -s t \
        "env -i PATH=/usr/bin:/bin HOME=$WORK TERM=$term LANG=C.UTF-8 PS1='$ ' bash --norc --noprofile -i"
    wait_for '$' || { echo "the shell did not start"; exit 1; }
}

screen() { tm capture-pane -p -t t; }
screen_e() { tm capture-pane -e -p -t t >"$WORK/cap.txt"; }

# wait_for TEXT [SECONDS]: until the screen shows TEXT (a fixed string).
wait_for() {
    local text=$1 limit=${2:-$TIMEOUT} i=0
    while [ "$i" -lt $((limit * 10)) ]; do
        screen | grep -qF -- "$text" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# wait_picture [SECONDS]: until the pane shows the pixel screen: a half-block, or a cell in a
# colour other than black. The intro's first view is drawn from a random field, and a view
# whose pillars all cover whole cells holds no half-block, only cells in the pillars' colour.
wait_picture() {
    local limit=${1:-$TIMEOUT} i=0
    while [ "$i" -lt $((limit * 10)) ]; do
        tm capture-pane -e -p -t t | grep -qE '▀|48;5;([1-9]|1[0-57-9]|[2-9][0-9]|[12][0-9][0-9])[m;]' &&
            return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# wait_game [SECONDS]: until a program has the pane on its alternate screen (the shell never
# does).
wait_game() {
    local limit=${1:-$TIMEOUT} i=0
    until [ "$(tm display -p -t t '#{alternate_on}')" = 1 ]; do
        [ "$i" -ge $((limit * 10)) ] && return 1
        sleep 0.1
        i=$((i + 1))
    done
}

# wait_line TEXT [SECONDS]: until a whole line of the screen is TEXT.
wait_line() {
    local text=$1 limit=${2:-$TIMEOUT} i=0
    while [ "$i" -lt $((limit * 10)) ]; do
        screen | grep -qxF -- "$text" && return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# wait_gone TEXT [SECONDS]: until the screen no longer shows TEXT.
wait_gone() {
    local text=$1 limit=${2:-$TIMEOUT} i=0
    while [ "$i" -lt $((limit * 10)) ]; do
        screen | grep -qF -- "$text" || return 0
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# wait_shell [SECONDS]: until the shell is the pane's program again. Type into the shell only
# then, or the program's last moments (the terminal's modes set back, its input flushed) may
# swallow the keys.
wait_shell() {
    local limit=${1:-10} i=0
    while [ "$(tm display -p -t t '#{pane_current_command}')" != bash ]; do
        [ "$i" -ge $((limit * 10)) ] && return 1
        sleep 0.1
        i=$((i + 1))
    done
}

# wait_row ROW TEXT [SECONDS]: until row ROW (1-based) starts with TEXT.
wait_row() {
    local row=$1 text=$2 limit=${3:-$TIMEOUT} i=0
    while [ "$i" -lt $((limit * 10)) ]; do
        case "$(screen | sed -n "${row}p")" in "$text"*) return 0 ;; esac
        sleep 0.1
        i=$((i + 1))
    done
    return 1
}

# cell ROW COL: "GLYPH FG BG FLAGS" of one cell of the screen as it is now.
cell() {
    screen_e
    "$CELLS_BIN" "$WORK/cap.txt" "$1" "$2"
}

# expect_cell ROW COL WANT [SECONDS]: until the cell reads WANT.
expect_cell() {
    local row=$1 col=$2 want=$3 limit=${4:-$TIMEOUT} i=0 got=""
    while [ "$i" -lt $((limit * 10)) ]; do
        got=$(cell "$row" "$col")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
        i=$((i + 1))
    done
    echo "  cell $row,$col is \"$got\", wanted \"$want\""
    return 1
}

cursor() { tm display -p -t t '#{cursor_x},#{cursor_y}'; }

# expect_cursor X,Y (0-based, as tmux counts) [SECONDS]
expect_cursor() {
    local want=$1 limit=${2:-$TIMEOUT} i=0
    while [ "$i" -lt $((limit * 10)) ]; do
        [ "$(cursor)" = "$want" ] && return 0
        sleep 0.1
        i=$((i + 1))
    done
    echo "  cursor at $(cursor), wanted $want"
    return 1
}

# run CMD: types a command line into the shell.
run() { tm send-keys -t t -l -- "$1"; tm send-keys -t t Enter; }

# The pane's terminal after a program ended: normal mode, cursor visible, the shell's screen.
expect_restored() {
    local what=$1 marker=$2
    if ! wait_for "$marker" 10; then
        fail "$what: the shell's screen did not come back"
        screen | head -5
    fi
    [ "$(tm display -p -t t '#{alternate_on}')" = 0 ] || fail "$what: still on the alternate screen"
    [ "$(tm display -p -t t '#{cursor_flag}')" = 1 ] || fail "$what: cursor hidden"
    [ "$(tm display -p -t t '#{keypad_flag}')" = 0 ] || fail "$what: keypad left in application mode"
    # The marker is split in the command so that only the output can match it.
    wait_shell
    run "stty -a | tr ' ' '\n' | grep -xE -- '-?(icanon|echo|isig|icrnl|ixon)' | tr '\n' ' '; echo :st''ty"
    if wait_for ":stty" 10; then
        local modes
        modes=$(screen | grep -F ':stty' | grep -v 'stty -a' | tail -1)
        for m in icanon echo isig icrnl; do
            case " $modes" in *" $m "*) ;; *) fail "$what: terminal mode $m not given back ($modes)" ;; esac
        done
    else
        fail "$what: the shell does not answer"
    fi
}

. "$(dirname "${BASH_SOURCE[0]}")/../support/campaign.sh"

# From the shell to the stage: the intro (left with Space), the title, the colours black
# background, yellow figure, light grey walls, blue water (a fifth colour key is read and
# has no effect), and no instructions.
to_stage() {
    # The intro is on the pixel screen; Space ends it once it runs. Its first view comes from
    # a random field and may hold nothing the pane's half-blocks can show (about one run in
    # sixty), so the game taking the screen is what is waited for.
    wait_game || { fail "the game did not take the screen"; return 1; }
    local i
    for i in 1 2 3 4 5; do
        tm send-keys -t t Space
        wait_for "Versi" 3 && break
        screen | grep -qF "Elija el color" && break
    done
    screen | grep -qF "Elija el color" || tm send-keys -t t x
    wait_for "Elija el color del fondo" || { fail "the colour menu did not show"; return 1; }
    for k in n l p a n; do
        tm send-keys -t t "$k"
        sleep 0.1
    done
    wait_for "instrucciones" || { fail "the instructions question did not show"; return 1; }
    tm send-keys -t t n
    wait_gone "instrucciones" || { fail "the stage did not come"; return 1; }
}

finish() {
    if [ "$FAILS" -gt 0 ]; then
        echo "$FAILS check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}
