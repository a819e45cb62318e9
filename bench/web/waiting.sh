#!/usr/bin/env bash
# The page's title and editor once settled, for each site given, beside the bare page that
# only blinks an 8 x 2 low-latency canvas at the cursor's rate (the target: at most 1.2 x it),
# in interleaved rounds (ROUNDS, default 4; SECONDS_EACH, default 8; SETTLE, default 11).
# Usage: bench/web/waiting.sh SITE_DIR [SITE_DIR ...]   (e.g. an older build's site beside build-web/site)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
py=/usr/bin/python3
[ -x "$py" ] || py=python3
exec "$py" "$here/waiting.py" "$@"
