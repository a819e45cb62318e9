#!/usr/bin/env bash
# Figures of the browser front-end, measured on the web site in headless Chromium: CPU of the
# page's renderer process waiting in READKEY, standing still on a stage (with and without a
# cannon), paused and in the screensaver; the cannonball pace; the pause to the screensaver;
# key latency (keydown to the canvas's next picture); the site's size, plain and gzip'd; and,
# for scale, a bare page that only blinks a cursor-sized canvas (what any blink at the PC's
# rate costs here) and one that moves two squares on a canvas of the view's size 20 times a
# second (what the screensaver's pictures cost here).
# Usage: bench/web/run.sh [SITE_DIR]   (default: builds build-web/site with tools/web-site)
# Needs emscripten (to build), chromium and python3-websocket (deps/web).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
site=${1:-$("$here/../../tools/web-site")}
py=/usr/bin/python3
[ -x "$py" ] || py=python3
exec "$py" "$here/bench.py" "$site"
