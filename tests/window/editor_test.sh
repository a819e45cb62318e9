#!/usr/bin/env bash
# The editor in a real window: its 80 x 50 screen in the 8 x 8 font with the PC's cursor,
# pixel for pixel the headless front-end's picture of the same keys; and closing the window
# during a save lets the save finish first, then ends the editor with status 0.
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/game"
headless ed "$BREVANTO_BIN" "wait:300 snap
Right Right Down wait:300 snap
p wait:300 snap"
grep -q "^--- snap t=300 mode=text 80x50 cursor=1,1 " "$WORK/ed.txt" ||
    { echo "headless editor: $(head -1 "$WORK/ed.txt") $(cat "$WORK/ed.err")"; exit 1; }

start_x 1024x768
start "$WORK/game" "$BREVANTO_BIN" --window && ok "a window named Brevanto" || fail "no window"
icon_of_window "$ICON_DIR/brevanto-64.png" && ok "the window carries the brevanto icon" ||
    fail "window icon: $(xprop -id "$WIN" -f _NET_WM_ICON 32c ' = $0+' _NET_WM_ICON | head -c 80)"
until_frame 640x400-b1-c0 "$WORK/ed-1.png" && ok "80 x 50 screen = headless picture" ||
    fail "editor frame"

# The cursor: its frame differs from the picture without it only by the two scan lines at
# the bottom of the first cell (8 pixels each, light grey on black).
cursor_at() { # FRAME X Y: the frame's differences are the 16 cursor pixels of cell (X, Y)
    local x=$((($2 - 1) * 8)) y=$((($3 - 1) * 8))
    [ "$(differ "$1" "$WORK/ed-$4.png")" = 16 ] &&
        convert "$1" -crop "8x2+$x+$((y + 6))" +repage "$WORK/c.png" &&
        [ "$(colour_count "$WORK/c.png" AAAAAA)" = 16 ]
}
until_cursor() { # X Y REF
    local end=$(($(date +%s) + TIMEOUT))
    while [ "$(date +%s)" -lt "$end" ]; do
        [ -f "$(frame 640x400-b1-c1)" ] && cursor_at "$(frame 640x400-b1-c1)" "$@" && return 0
        sleep 0.1
    done
    return 1
}
until_cursor 1 1 1 && ok "the cursor under the first cell" || fail "no cursor on the first cell"
# On screen too: 400 rows shown as 480, so the cell's bottom lines are near row 8 * 1.2.
seen_cursor() {
    convert "$WORK/s.png" -crop 8x4+0+6 +repage "$WORK/c.png" &&
        [ "$(colour_count "$WORK/c.png" AAAAAA)" -ge 8 ]
}
until_shot "$TIMEOUT" seen_cursor && ok "the cursor blinks on screen" || fail "no cursor on screen"
cp "$WORK/s.png" "$WORK/editor.png"

key Right Right Down
until_frame 640x400-b1-c0 "$WORK/ed-2.png" && ok "arrows = headless picture" || fail "after arrows"
until_cursor 3 2 2 && ok "the cursor followed the arrows" || fail "cursor after the arrows"
# Moving along row 2 and back while the cursor blinks: no screenshot shows a second cursor,
# one left behind where it was (row 2's scan lines of the cursor, 400 rows shown as 480).
ghosts=0
for dir in $(printf "Right %.0s" $(seq 12)) $(printf "Left %.0s" $(seq 12)); do
    key "$dir"
    shot "$WORK/s.png"
    n=$(convert "$WORK/s.png" -crop 640x6+0+15 +repage miff:- | colour_count - AAAAAA)
    [ "$n" -le 24 ] || ghosts=$((ghosts + 1))
done
[ "$ghosts" = 0 ] && ok "the moving cursor left none behind" ||
    fail "a cursor left behind in $ghosts of 24 steps"
until_cursor 3 2 2 || fail "cursor back after the steps"
key p
until_frame 640x400-b1-c0 "$WORK/ed-3.png" && ok "a wall placed = headless picture" ||
    fail "after the wall"

# A save takes 9 s (a DELAY for each of its 1840 cells); the window is closed in the middle.
key Escape 1 7 Return s
i=0
while ! ls "$WORK/game"/.saving-* >/dev/null 2>&1 && [ "$i" -lt $((TIMEOUT * 10)) ]; do
    sleep 0.1
    i=$((i + 1))
done
ls "$WORK/game"/.saving-* >/dev/null 2>&1 && ok "the save is being written" || fail "no save began"
"$CLOSE_BIN" "$WIN"
sleep 1
kill -0 "$PID" 2>/dev/null && ok "closing during the save waits for it" ||
    fail "the editor ended in the middle of its save"
exit_status 30
[ "$RC" = 0 ] && ok "then the editor ends with status 0" || fail "after closing: $RC"
[ "$(wc -l <"$WORK/game/etapa7.pas" 2>/dev/null)" = 23 ] && ok "the stage was saved whole" ||
    fail "etapa7.pas: $(wc -c <"$WORK/game/etapa7.pas" 2>&1)"
[ "$(sed -n 2p "$WORK/game/etapa7.pas" | cut -c3)" = 2 ] && ok "with its wall" ||
    fail "second line: $(sed -n 2p "$WORK/game/etapa7.pas")"
ls "$WORK/game"/.saving-* >/dev/null 2>&1 && fail "a temporary file was left"

# As the menu starts it: in a folder of its own under the user's data folder, made when
# missing, which the window's title names.
mkdir -p "$WORK/home"
if WINDOW_TITLE="Brevanto - ~/.local/share/brevanto" HOME="$WORK/home" \
    start "$WORK/game" "$BREVANTO_BIN" --data-folder; then
    ok "--data-folder: the title names ~/.local/share/brevanto"
else
    fail "--data-folder: no window with that title: $(xdotool search --name Brevanto getwindowname 2>&1 | head -3)"
fi
[ -d "$WORK/home/.local/share/brevanto" ] && ok "--data-folder: the folder was made" ||
    fail "--data-folder: no ~/.local/share/brevanto"
[ -n "$WIN" ] && "$CLOSE_BIN" "$WIN"
exit_status 10
[ "$RC" = 0 ] && ok "--data-folder: closed, status 0" || fail "--data-folder: status $RC"
finish
