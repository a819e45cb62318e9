#!/usr/bin/env bash
# The window as a new player meets it: a display named but not running is refused at once,
# in one line; the window opens at the largest whole multiple of 640 x 480 that fits the
# screen; a text pixel is never blended except across the edge between two source pixels, at
# that size and at any other; and a window destroyed by another client ends the program with
# status 0.
. "$(dirname "$0")/lib.sh"

# A display with nothing behind it.
n=89
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
mkdir -p "$WORK/run"
# prog|environment|what the line names
while IFS='|' read -r prog envs said; do
    rm -f "$WORK/dead.keys"
    start_ns=$(date +%s%N)
    out=$(cd "$WORK/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $envs \
        timeout 20 "$prog" --window --record "$WORK/dead.keys" 2>&1 </dev/null)
    rc=$?
    ms=$((($(date +%s%N) - start_ns) / 1000000))
    what="$(basename "$prog") with $envs"
    [ "$rc" = 1 ] && ok "$what: status 1" || fail "$what: status $rc"
    [ "$ms" -lt 5000 ] && ok "$what: refused in $ms ms" || fail "$what: $ms ms to refuse"
    [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] && ok "$what: one line: $out" || fail "$what: \"$out\""
    case $out in *"$said"*) ;; *) fail "$what: the line does not name $said" ;; esac
    [ -e "$WORK/dead.keys" ] && fail "$what: left a record file"
done <<CASES
$QUIMBARO_BIN|DISPLAY=:$n|DISPLAY=:$n
$BREVANTO_BIN|DISPLAY=:$n|DISPLAY=:$n
$QUIMBARO_BIN|DISPLAY=:$n WAYLAND_DISPLAY=wayland-$n XDG_RUNTIME_DIR=$WORK|WAYLAND_DISPLAY=wayland-$n
$BREVANTO_BIN|WAYLAND_DISPLAY=wayland-$n|WAYLAND_DISPLAY=wayland-$n
CASES

make_campaign "$WORK/game"
start_x 1280x1024
start "$WORK/game" "$QUIMBARO_BIN" --window || fail "no window"
geometry
[ "${GW}x$GH" = 1280x960 ] && ok "on 1280 x 1024 the window is 1280 x 960" || fail "window ${GW}x$GH"
key space
i=0
until [ -f "$(frame 640x400-b1-c0)" ] || [ $i -gt $((TIMEOUT * 10)) ]; do
    sleep 0.1
    i=$((i + 1))
done

# sharp [MIN]: the screenshot against the newest text frame of either cursor phase: no pixel
# wholly inside a source pixel differs from it, and (with MIN) every source row has at least
# MIN output rows wholly its own.
sharp() {
    local f got
    convert "$WORK/s.png" "$WORK/s.ppm" || return 1
    for f in "$(frame 640x400-b1-c0)" "$(frame 640x400-b1-c1)"; do
        [ -f "$f" ] || continue
        got=$("$ROWS_BIN" "$WORK/s.ppm" "$f") || continue
        echo "$got" >"$WORK/rows.txt"
        [ "${got%% *}" = wrong=0 ] && [ "${got##*=}" -ge "${1:-0}" ] && return 0
    done
    return 1
}
until_shot "$TIMEOUT" sharp 1 && ok "1280 x 960: every text row shows sharp, blended only at edges" ||
    fail "1280 x 960: $(cat "$WORK/rows.txt")"
for size in "1000 750" "700 600"; do
    xdotool windowsize "$WIN" $size
    until_shot "$TIMEOUT" eval '[ "${GW} $GH" = "$size" ] && sharp' &&
        ok "${size/ /x}: blended only at edges" || fail "${size/ /x}: $(cat "$WORK/rows.txt")"
done

# Destroyed by another client, as "xdotool windowclose" does: status 0, no X error.
xdotool windowclose "$WIN"
exit_status 5
[ "$RC" = 0 ] && ok "the game's window destroyed: status 0" || fail "the game's window destroyed: $RC"
grep -q "X Error\|BadWindow" "$WORK/prog.err" && fail "an X error: $(head -3 "$WORK/prog.err")"
start "$WORK/game" "$BREVANTO_BIN" --window || fail "no editor window"
until_shot "$TIMEOUT" true
xdotool windowclose "$WIN"
exit_status 5
[ "$RC" = 0 ] && ok "the editor's window destroyed: status 0" || fail "the editor's window destroyed: $RC"
grep -q "X Error\|BadWindow" "$WORK/prog.err" && fail "an X error: $(head -3 "$WORK/prog.err")"
finish
