#!/usr/bin/env bash
# The screensaver's CPU in the page (the renderer and the GPU process, with its pictures a
# second) for each site given, beside two bare pages that move the same squares at 60 pictures
# a second: on a 1280 x 960 canvas, and on a 640 x 480 one enlarged with sharp pixels; and
# the floor of any picture, an 8 x 8 canvas changed as often; the floor of 60 frames a second,
# a requestAnimationFrame loop that draws nothing; and that of 60 wakes a second, a timer that
# does nothing; in interleaved rounds (ROUNDS, default 3; SECONDS_EACH, default 8).
# Usage: bench/web/saver.sh SITE_DIR [SITE_DIR ...]   (e.g. an older build's site beside build-web/site)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
[ -x "$py" ] || py=python3
exec "$py" "$here/saver.py" "$@"
