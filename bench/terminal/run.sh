#!/usr/bin/env bash
# Figures of the terminal front-end, measured on the game as a player runs it:
#   cannonball pace standing still (cells/s), pause to screensaver (s), CPU % in READKEY,
#   on the title (a polling wait), standing still, paused and in the screensaver,
#   key-to-screen latency (ms), and bytes written per second in each, on a stage with and
#   without a cannon.
# Usage: bench/terminal/run.sh [BUILD_DIR]   (default: build; configure and build it first)
# Needs tmux for the pace; everything else runs on a pseudo-terminal of its own.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
export QUIMBARO_BIN="$build/game/shell/quimbaro"
export CELLS_BIN="$build/tests/terminal/terminal_cells"
bench="$build/bench/terminal/terminal_ptybench"
for f in "$QUIMBARO_BIN" "$bench"; do
    [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)"; exit 2; }
done
. "$here/../../tests/terminal/lib.sh"

make_campaign "$WORK/cannon" cannon
make_campaign "$WORK/still"

echo "# on a pseudo-terminal of 80 x 25, a stage with one cannon"
"$bench" "$WORK/cannon" "$QUIMBARO_BIN" | sed 's/^/cannon_stage /'
echo "# the same without the cannon; its keys recorded, and their moments against the sent ones"
"$bench" "$WORK/still" "$QUIMBARO_BIN" "$WORK/still.keys" | sed 's/^/still_stage /'
echo "# the editor waiting for a key, on 80 x 50"
"$bench" "$WORK/still" "$build/editor/brevanto" editor | sed 's/^/editor /'

# Cannonball pace: the ball's column on row 10, sampled in tmux during one flight.
start_shell tmux-256color 100 30
run "cd $WORK/cannon && $QUIMBARO_BIN"
to_stage >/dev/null
: >"$WORK/samples"
end=$(($(date +%s) + 12))
while [ "$(date +%s)" -lt "$end" ]; do
    col=$(screen | sed -n 10p | sed -n 's/^\([^*]*\)\*.*/\1/p' | wc -m)
    echo "$(date +%s.%N) $col" >>"$WORK/samples"
    sleep 0.02
done
tm send-keys -t t Escape
# The longest run of samples in which the ball only moves left: its cells over its seconds.
awk '$2 > 0 {
        if (n && $2 <= c) { c = $2; t = $1; if (c0 - c > best_c) { best_c = c0 - c; best_t = t - t0 } }
        else { c0 = $2; t0 = $1; c = $2 }
        n++
     }
     END { if (best_t > 0) printf "cannonball_pace %.2f cells/s (over %d cells)\n", best_c / best_t, best_c
           else print "cannonball_pace none" }' "$WORK/samples"
