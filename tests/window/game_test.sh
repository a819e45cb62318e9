#!/usr/bin/env bash
# The game in a real window on a private X server: the intro's pixels at their places, the
# title in the PC's colours, keys (the keypad's too) that walk on stage 1, and closing the
# window ends the game with status 0. Each frame the window showed (before its enlargement) is
# the headless front-end's picture of the same keys, pixel for pixel; at 640 x 480 the intro's
# screenshots, before and after a walk, are those pictures too.
. "$(dirname "$0")/lib.sh"

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$QUIMBARO_BIN" --window 2>&1 </dev/null)
rc=$?
[ "$rc" = 1 ] && ok "no display: status 1" || fail "no display: status $rc"
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] && ok "no display: one line: $out" ||
    fail "no display: \"$out\""

make_campaign "$WORK/game"
headless ref "$QUIMBARO_BIN" "snap
wait:100 Space wait:500 snap
x wait:300 snap
n l p a n wait:300 n wait:1000 snap
6 wait:100 6 wait:100 6 wait:600 snap" --seed 5
for n in 1 2 3 4 5; do
    [ -f "$WORK/ref-$n.png" ] || { echo "no headless picture $n: $(cat "$WORK/ref.err")"; exit 1; }
done

start_x 1024x768
start "$WORK/game" "$QUIMBARO_BIN" --window --seed 5 --record "$WORK/rec.keys" && ok "a window named Quimbaro" || fail "no window"
icon_of_window "$ICON_DIR/quimbaro-64.png" && ok "the window carries the quimbaro icon" ||
    fail "window icon: $(xprop -id "$WIN" -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON | head -c 80)"
geometry
[ "${GW}x$GH" = 640x480 ] && ok "the window is 640 x 480" || fail "window ${GW}x$GH"

until_frame 640x480-b1-c0 "$WORK/ref-1.png" && ok "intro frame = headless picture" ||
    fail "intro frame"
until_shot "$TIMEOUT" same "$WORK/s.png" "$WORK/ref-1.png" &&
    ok "intro screenshot: every pixel at its place" ||
    fail "intro screenshot: $(differ "$WORK/s.png" "$WORK/ref-1.png") pixels differ"

key space
until_frame 640x400-b1-c0 "$WORK/ref-2.png" && ok "title frame = headless picture" ||
    fail "title frame"
title_colours() {
    [ "$(colour_count "$WORK/s.png" 00AA00)" -gt 20000 ] &&
        [ "$(colour_count "$WORK/s.png" AA0000)" -gt 500 ]
}
until_shot "$TIMEOUT" title_colours && ok "title screenshot in the PC's green and red" ||
    fail "title colours: $(colour_count "$WORK/s.png" 00AA00) green, $(colour_count "$WORK/s.png" AA0000) red"
cp "$WORK/s.png" "$WORK/title.png"

key x
until_frame 640x400-b1-c0 "$WORK/ref-3.png" && ok "colour menu = headless picture" ||
    fail "colour menu frame"
key n l p a n
sleep 0.3 # the fifth colour key must be read by the menu, not by the question after it
key n
until_frame 640x400-b1-c0 "$WORK/ref-4.png" && ok "stage 1 = headless picture" ||
    fail "stage frame"

# The figure (yellow) by its place in the screenshot: three cells to the right, 8 pixels each.
figure_x() { convert "$1" -fill black +opaque '#FFFF55' -format '%@' info: | sed 's/.*+\([0-9]*\)+[0-9]*$/\1/'; }
until_shot "$TIMEOUT" test "$(colour_count "$WORK/s.png" FFFF55)" -gt 10
x0=$(figure_x "$WORK/s.png")
key 6 KP_Right KP_6 # the keypad with Num Lock off, then on
until_frame 640x400-b1-c0 "$WORK/ref-5.png" && ok "three steps = headless picture" ||
    fail "frame after three steps"
moved() { [ "$(figure_x "$WORK/s.png")" = $((x0 + 24)) ]; }
until_shot "$TIMEOUT" moved && ok "the figure walked three cells right on screen" ||
    fail "figure at x=$(figure_x "$WORK/s.png"), was $x0"
cp "$WORK/s.png" "$WORK/stage.png"

"$CLOSE_BIN" "$WIN"
exit_status
[ "$RC" = 0 ] && ok "closing the window ends the game with status 0" || fail "after closing: $RC"
[ -s "$WORK/prog.err" ] && fail "the game said: $(cat "$WORK/prog.err")"

# The record replays the session headless: the same keys, the same stage at the end.
keys=$(grep -v '^#' "$WORK/rec.keys" | sed 's/wait:[0-9.]* //' | tr '\n' ' ')
[ "$keys" = "seed:5 speed:100 Space x n l p a n n 6 6 6 " ] && ok "the record has every key once" ||
    fail "recorded: $keys"
(cd "$WORK/game" && "$QUIMBARO_BIN" --headless --png --keys "$WORK/rec.keys" --out "$WORK/rep.txt" \
    >/dev/null 2>&1)
last=$(sed -n 's/^--- snap .* png=\(.*\)$/\1/p' "$WORK/rep.txt" | tail -1)
[ -n "$last" ] && same "$WORK/$last" "$WORK/ref-5.png" && ok "the record replays to the same stage" ||
    fail "replay ends on $last: $([ -n "$last" ] && differ "$WORK/$last" "$WORK/ref-5.png") pixels differ"

# Walking in the intro sends only the pixels that changed: the screen still shows the
# picture of the same keys, at their recorded times, replayed headless.
start "$WORK/game" "$QUIMBARO_BIN" --window --seed 5 --record "$WORK/walk.keys" ||
    fail "no window for the walk"
until_frame 640x480-b1-c0 "$WORK/ref-1.png" >/dev/null
key Up Up Up Left Left
end=$(($(date +%s) + TIMEOUT))
while [ "$(grep -cE '^(wait:[0-9.]+ )?(Up|Left)$' "$WORK/walk.keys")" -lt 5 ] &&
    [ "$(date +%s)" -lt "$end" ]; do sleep 0.05; done
(cd "$WORK/game" && "$QUIMBARO_BIN" --headless --png --keys "$WORK/walk.keys" \
    --out "$WORK/walk.txt" >/dev/null 2>&1)
walk=$WORK/$(sed -n 's/^--- snap .* png=\(.*\)$/\1/p' "$WORK/walk.txt" | tail -1)
[ -f "$walk" ] && ! same "$walk" "$WORK/ref-1.png" ||
    fail "the walk's replay shows no other picture than the intro's first: $(cat "$WORK/walk.keys")"
until_shot "$TIMEOUT" same "$WORK/s.png" "$walk" &&
    ok "the intro's walk on screen = its headless replay" ||
    fail "the walk: $(differ "$WORK/s.png" "$walk") pixels differ"
"$CLOSE_BIN" "$WIN"
exit_status

# Started from a desktop: no terminal, a display, no option; the window opens by itself.
start "$WORK/game" "$QUIMBARO_BIN" && ok "without a terminal the window opens by itself" ||
    fail "no window without --window"
i=0
while [ ! -f "$(frame 640x480-b1-c0)" ] && [ "$i" -lt $((TIMEOUT * 10)) ]; do
    sleep 0.1
    i=$((i + 1))
done
[ -f "$(frame 640x480-b1-c0)" ] && ok "it shows the intro" || fail "no intro without --window"
"$CLOSE_BIN" "$WIN"
exit_status
[ "$RC" = 0 ] && ok "and closes with status 0" || fail "after closing: $RC"
finish
