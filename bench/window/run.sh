#!/usr/bin/env bash
# Figures of the window front-end, measured on the game as a player runs it, in a window on a
# private X server (Xvfb, 1024 x 768, so the window is 640 x 480):
#   CPU % of the whole process on the title (a polling wait), in READKEY, standing still and
#   paused; key-to-screen latency (ms); cannonball pace standing still (cells/s); pause to
#   screensaver (s); ESC to the end (ms).
# Usage: bench/window/run.sh [BUILD_DIR]   (default: build; configure and build it first)
# Needs Xvfb; the benchmark program needs Xlib and XTEST (libxtst-dev) to build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
QUIMBARO_BIN="$build/game/shell/quimbaro"
bench="$build/bench/window/window_xbench"
for f in "$QUIMBARO_BIN" "$bench"; do
    [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)"; exit 2; }
done
. "$here/../../tests/window/lib.sh"

make_campaign "$WORK/still"
make_campaign "$WORK/cannon" cannon
start_x 1024x768
export XSERVER_PID=$XPID
echo "# in a window of 640 x 480 on Xvfb, a stage without a cannon"
"$bench" "$WORK/still" "$QUIMBARO_BIN" still "$WORK/still.keys" | sed 's/^/still_stage /'
echo "# the editor waiting for a key, its cursor blinking"
"$bench" "$WORK/still" "$build/editor/brevanto" editor | sed 's/^/editor /'
echo "# a stage with one cannon"
"$bench" "$WORK/cannon" "$QUIMBARO_BIN" cannon | sed 's/^/cannon_stage /'
