#!/usr/bin/env bash
# The text screen in tmux: every glyph, the colours on 256- and 8-colour terminals, blinking,
# the hardware cursor, a terminal the library draws the text on, the ASCII stand-ins of a
# locale that is not UTF-8, the pixel screen as half-blocks and braille, and the text screen
# back afterwards.
. "$(dirname "$0")/lib.sh"

# The probe puts glyph g at column 1 + 2 * (g % 16), row 3 + g / 16, in PC colour g % 16 on
# g / 16 % 8; "PARPADEO" blinks at row 3, column 40; the cursor waits at column 40, row 20.
glyph_row() { screen | sed -n "$1p" | sed 's/\(.\)./\1/g; s/^\(.\{16\}\).*/\1/'; }
expect_glyphs() {
    local row=$1 want=$2 got
    got=$(glyph_row "$row")
    [ "$got" = "$want" ] && ok "glyphs of row $row" || fail "row $row shows \"$got\", wanted \"$want\""
}

# expect_cells TABLE: lines of "ROW COL WANT..." checked against the screen.
expect_cells() {
    local row col want
    while read -r row col want; do
        [ -z "$row" ] && continue
        expect_cell "$row" "$col" "$want" 5 && ok "cell $row,$col is $want" || fail "cell $row,$col"
    done
}

# Both halves of a blink show within a second or so.
expect_blink() {
    local on=0 off=0 i
    for i in $(seq 1 40); do
        if screen | sed -n 3p | grep -qF PARPADEO; then on=1; else off=1; fi
        [ $on = 1 ] && [ $off = 1 ] && break
        sleep 0.05
    done
    [ $on = 1 ] && [ $off = 1 ] && ok "blinking ($1)" || fail "no blinking ($1): on=$on off=$off"
}

# ---- 256 colours, UTF-8
start_shell tmux-256color 100 30
run "$PROBE_BIN"
wait_for "PRUEBA DEL TERMINAL" || fail "the probe's screen did not show"
expect_glyphs 3 " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
expect_glyphs 4 "►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
expect_glyphs 11 "ÇüéâäàåçêëèïîìÄÅ"
expect_glyphs 13 "áíóúñÑªº¿⌐¬½¼¡«»"
expect_glyphs 16 "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
expect_glyphs 17 "αßΓπΣσµτΦΘΩδ∞φε∩"
expect_glyphs 18 "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"$'\u00a0'
# The PC palette on the 256-colour cube: brown stays brown, greys are the PC's greys.
expect_cells <<'T'
3 3 ☺ 19 16 -
7 13 F 130 124 -
8 31 _ 231 127 -
12 19 Ö 63 19 -
15 17 ╚ 240 124 -
3 15 • 248 16 -
T
expect_blink "256 colours"
expect_cursor 39,19 && ok "cursor where the program left it" || fail "cursor"

# ---- the pixel screen as half-blocks, every colour exact, and back to text
tm send-keys -t t g
# 100 x 30 cells hold 80 x 60 half-block pixels at 4:3, centred: the bars start at column 11.
bar_cell() { echo "$((11 + 5 * $1 + 2))"; }
expect_cell 15 "$(bar_cell 0)" "  248 16 -" && ok "black bar" || fail "black bar"
expect_cell 15 "$(bar_cell 6)" "  248 130 -" && ok "brown bar" || fail "brown bar"
expect_cell 15 "$(bar_cell 15)" "  248 231 -" && ok "white bar" || fail "white bar"
expect_cell 1 12 "▀ 231 16 -" && ok "frame as an upper half-block" || fail "frame"
tm send-keys -t t x
wait_for "PRUEBA DEL TERMINAL" || fail "the text screen did not come back"
if screen | sed -n '1,2p;19,30p' | grep -q '▀'; then fail "picture left behind"; else ok "no picture left"; fi
expect_glyphs 13 "áíóúñÑªº¿⌐¬½¼¡«»"
tm send-keys -t t Escape
wait_for "$ " 10

# ---- 8 colours: bright colours in bold, dark grey dim, braille for the pixel screen
start_shell screen 100 30
run "$PROBE_BIN"
wait_for "PRUEBA DEL TERMINAL" || fail "the probe's screen did not show (8 colours)"
expect_cells <<'T'
7 13 F 3 1 -
12 3 æ 4 4 -
12 19 Ö 4 4 b
3 17 ◘ 7 0 d
3 15 • 7 0 -
T
expect_blink "8 colours"
tm send-keys -t t g
i=0
until screen | grep -q '⣿' || [ $i -gt 100 ]; do sleep 0.1; i=$((i + 1)); done
screen | grep -q '⣿' && ok "braille picture" || fail "no braille picture on 8 colours"
tm send-keys -t t x
wait_for "PRUEBA DEL TERMINAL" || fail "the text screen did not come back (8 colours)"
tm send-keys -t t Escape
wait_for "$ " 10

# ---- a terminal that scrolls when its last cell is written (ANSI, 8 colours, no dim): the
# library draws the text there, with the same glyphs, colours and blinking
start_shell tmux-256color 100 30
run "TERM=ansi $PROBE_BIN"
wait_for "PRUEBA DEL TERMINAL" || fail "the probe's screen did not show (ANSI)"
expect_glyphs 3 " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"
expect_cells <<'T'
7 13 F 3 1 -
12 19 Ö 4 4 b
3 17 ◘ 7 0 -
T
expect_blink "ANSI"
expect_cursor 39,19 && ok "cursor where the program left it (ANSI)" || fail "cursor (ANSI)"
tm send-keys -t t Escape
wait_for "$ " 10

# ---- a locale that is not UTF-8: ASCII stand-ins and a one-line warning
start_shell tmux-256color 100 30
run "LANG=C LC_ALL=C $PROBE_BIN"
wait_for "PRUEBA DEL TERMINAL" || fail "the probe's screen did not show (ASCII)"
expect_glyphs 3 " @@****.#o#mf&&*"
expect_glyphs 13 "aiounNao?--24!<>"
tm send-keys -t t Escape
wait_for "not UTF-8" 10 && ok "warning about the locale" || fail "no warning about the locale"

finish
