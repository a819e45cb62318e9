# Helpers for the window checks: a private X server, the program in its window, screenshots
# and waiting for what they should show. Sourced by each check; needs QUIMBARO_BIN,
# BREVANTO_BIN and CLOSE_BIN in the environment (CTest sets them).
set -u
export LC_ALL=C.UTF-8

for tool in Xvfb xdotool xprop import convert compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "$tool is not installed: skipped"
        exit 77
    fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/quimbaro-window.XXXXXX")
FAILS=0
TIMEOUT=${WINDOW_TEST_TIMEOUT:-20}
XPID=""
PID=""
WIN=""

cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null
    [ -n "$XPID" ] && kill "$XPID" 2>/dev/null
    wait 2>/dev/null
    [ -n "${KEEP_WORK:-}" ] || rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    FAILS=$((FAILS + 1))
}
ok() { echo "ok: $*"; }

finish() {
    if [ "$FAILS" -gt 0 ]; then
        echo "$FAILS check(s) failed"
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

# start_x [WxH [OPTION...]]: an X server on a free display of its own (it picks the number),
# with further options of Xvfb's.
start_x() {
    local size=${1:-1024x768}
    [ $# -gt 0 ] && shift
    : >"$WORK/display"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset "$@" 3>"$WORK/display" \
        2>"$WORK/xvfb.log" &
    XPID=$!
    local i=0
    while [ ! -s "$WORK/display" ] && [ "$i" -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    [ -s "$WORK/display" ] || { echo "Xvfb did not start: $(cat "$WORK/xvfb.log")"; exit 1; }
    export DISPLAY=":$(head -1 "$WORK/display")"
    unset WAYLAND_DISPLAY
}

# start DIR PROGRAM ARGS...: the program without a terminal (it opens a window by itself, or
# with --window), its frames kept in $WORK/frames; waits for the window and sets WIN. The
# window is found by its title: WINDOW_TITLE, or the program's name capitalised.
start() {
    local dir=$1 prog=$2
    shift 2
    rm -rf "$WORK/frames"
    mkdir -p "$WORK/frames"
    (cd "$dir" && exec env QUIMBARO_WINDOW_FRAMES="$WORK/frames" "$prog" "$@" \
        </dev/null >"$WORK/prog.out" 2>"$WORK/prog.err") &
    PID=$!
    local title=${WINDOW_TITLE:-}
    if [ -z "$title" ]; then
        title=$(basename "$prog")
        title="$(echo "${title:0:1}" | tr a-z A-Z)${title:1}"
    fi
    WIN=""
    local i=0
    while [ -z "$WIN" ] && [ "$i" -lt $((TIMEOUT * 10)) ]; do
        WIN=$(xdotool search --onlyvisible --name "^$title( .*)?\$" 2>/dev/null | head -1)
        [ -n "$WIN" ] || sleep 0.1
        i=$((i + 1))
    done
    [ -n "$WIN" ]
}

# icon_of_window PNG: whether the window's icon (_NET_WM_ICON) is that picture, pixel for pixel.
icon_of_window() {
    local want
    want=$(convert "$1" -depth 8 rgba:- | od -An -tu1 -v |
        awk '{ for (i = 1; i <= NF; i++) b[n++] = $i }
             END { printf "%d, %d", 64, 64
                   for (i = 0; i < n; i += 4) printf ", %.0f", b[i+3] * 16777216 + b[i] * 65536 + b[i+1] * 256 + b[i+2] }')
    [ "$(xprop -id "$WIN" -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON | sed 's/^[^=]*= *//')" = "$want" ]
}

# geometry: sets GX GY GW GH, the window's place on the screen.
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$WIN" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=/G&/p')"
    GW=$GWIDTH GH=$GHEIGHT
}

# shot FILE: what the screen shows of the window, from a screenshot of the whole screen.
shot() {
    geometry
    import -window root "$WORK/root.png" 2>/dev/null &&
        convert "$WORK/root.png" -crop "${GW}x${GH}+${GX}+${GY}" +repage "$1"
}

# key KEY...: keys typed into the window, as xdotool names them.
key() { xdotool key --window "$WIN" --delay 40 "$@"; }

# until_shot SECONDS COMMAND...: takes screenshots ($WORK/s.png) until COMMAND succeeds on one.
until_shot() {
    local limit=$1 i=0
    shift
    local end=$(($(date +%s) + limit))
    while [ "$(date +%s)" -lt "$end" ]; do
        shot "$WORK/s.png" && "$@" && return 0
        sleep 0.1
    done
    return 1
}

# differ A B: how many pixels differ between two pictures of the same size.
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# same A B: the two pictures are pixel for pixel the same.
same() { [ "$(differ "$1" "$2")" = 0 ]; }

# colour_count FILE HEX: pixels of exactly that colour (e.g. 00AA00).
colour_count() {
    convert "$1" -fill black +opaque "#$2" -fill white -opaque "#$2" -format '%[fx:round(mean*w*h)]' info:
}

# frame NAME: the newest frame the window showed of that size and those blink phases, as
# it was before the enlargement, e.g. 640x400-b1-c0 (blinking text on, cursor off).
frame() { echo "$WORK/frames/$1.ppm"; }

# until_frame NAME PNG [SECONDS]: until the newest such frame is PNG, pixel for pixel.
until_frame() {
    local f end=$(($(date +%s) + ${3:-$TIMEOUT}))
    f=$(frame "$1")
    while [ "$(date +%s)" -lt "$end" ]; do
        [ -f "$f" ] && same "$f" "$2" && return 0
        sleep 0.1
    done
    echo "  newest $1: $([ -f "$f" ] && differ "$f" "$2" || echo none) pixels differ from $2"
    return 1
}

# headless NAME PROGRAM SCRIPT [ARGS...]: the same keys through the headless front-end; its
# snapshots' pictures are $WORK/NAME-<n>.png, its text $WORK/NAME.txt.
headless() {
    local name=$1 prog=$2 script=$3
    shift 3
    printf '%s\n' "$script" >"$WORK/$name.keys"
    (cd "$WORK/game" && "$prog" --headless --png --keys "$WORK/$name.keys" --out "$WORK/$name.txt" "$@" \
        >/dev/null 2>"$WORK/$name.err")
}

# exit_status [SECONDS]: waits for the program to end and sets RC to its exit status
# ("running" past the deadline).
exit_status() {
    local end=$(($(date +%s) + ${1:-$TIMEOUT}))
    while kill -0 "$PID" 2>/dev/null && [ "$(date +%s)" -lt "$end" ]; do sleep 0.1; done
    if kill -0 "$PID" 2>/dev/null; then
        RC=running
        return
    fi
    wait "$PID"
    RC=$?
    PID=""
}

. "$(dirname "${BASH_SOURCE[0]}")/../support/campaign.sh"

