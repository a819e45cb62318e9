#!/usr/bin/env bash
# The pace and cost of the real-time front-ends side by side, in one run: the emulated PC's
# own cost at native speed (the floor every figure stands on), then the terminal's, the
# window's and the browser's figures (cannonball pace, pause to screensaver, key latency,
# CPU standing still, paused, at the title, in the editor, on a cannon stage, in READKEY and
# in the screensaver, the display server's beside the window's, the browser's bare blinking
# page plain and low-latency, and the spread of the recorded keys' moments).
# Usage: bench/pace/run.sh [BUILD_DIR] [SITE_DIR]
#   (defaults: build, and the site tools/web-site builds)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
site=${2:-}
QUIMBARO_BIN="$build/game/shell/quimbaro"
[ -x "$QUIMBARO_BIN" ] || { echo "missing $QUIMBARO_BIN: build first"; exit 2; }
. "$here/../../tests/terminal/lib.sh"
make_campaign "$WORK/still"
make_campaign "$WORK/cannon" cannon

# The floor: CPU of the game run headless at native speed, per emulated second standing
# still (a run of 20 s and one of 620 s, the difference over 600 s, so start-up drops out).
anchor() {
    local folder=$1
    /usr/bin/python3 - "$QUIMBARO_BIN" "$folder" <<'PY'
import os, resource, subprocess, sys
prog, folder = sys.argv[1], sys.argv[2]
def cpu(seconds):
    keys = os.path.join(folder, "anchor-%d.keys" % seconds)
    with open(keys, "w") as f:
        f.write("wait:1500 Space wait:1000 x wait:1000 n l p a n wait:500 n wait:%d\n" % (seconds * 1000))
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run([prog, "--headless", "--keys", keys, "--out", os.devnull, "--idle", "0"],
                   cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
short, long_ = cpu(20), cpu(620)
print("%.3f %% of a core" % (100 * (long_ - short) / 600))
PY
}
echo "## the floor: the emulated PC at native speed (headless), per emulated second"
echo "native_still $(anchor "$WORK/still")"
echo "native_cannon_stage $(anchor "$WORK/cannon")"

echo "## terminal"
"$here/../terminal/run.sh" "$build"
echo "## window"
"$here/../window/run.sh" "$build"
echo "## browser"
"$here/../web/run.sh" ${site:+"$site"}
