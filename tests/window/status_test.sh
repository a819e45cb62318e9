#!/usr/bin/env bash
# The editor's live verdict in a real window: a strip below the 4:3 picture, which keeps its
# size (the window grows by the strip), and the verdict in the title bar. The strip's pixels
# follow the stage: a floor and a start give "Se puede ganar", a pit that closes the way
# "Sin salida" (the deadlines leave room for a loaded machine).
. "$(dirname "$0")/lib.sh"

mkdir -p "$WORK/game"
start_x 1024x768
start "$WORK/game" "$BREVANTO_BIN" --window && ok "a window named Brevanto" || fail "no window"

name() { xdotool getwindowname "$WIN" 2>/dev/null; }
until_name() { # TEXT [SECONDS]: until the title holds TEXT
    local end=$(($(date +%s) + ${2:-$TIMEOUT}))
    while [ "$(date +%s)" -lt "$end" ]; do
        case "$(name)" in *"$1"*) return 0 ;; esac
        sleep 0.1
    done
    return 1
}
# strip FILE: the strip's part of a screenshot, below the 640 x 480 picture.
strip() { convert "$WORK/s.png" -crop "640x$((GH - 480))+0+480" +repage "$1"; }

until_name "Brevanto - No se puede jugar: falta el inicio" && ok "title: the empty stage has no start" ||
    fail "title: $(name)"
grown() { geometry; [ "${GW}x$GH" = 640x494 ]; }
until_shot "$TIMEOUT" grown && ok "the window grew by the strip: 640 x 494" ||
    fail "window ${GW}x$GH"
has_strip() { strip "$WORK/strip.png" && [ "$(colour_count "$WORK/strip.png" AAAAAA)" -gt 3000 ]; }
until_shot "$TIMEOUT" has_strip && ok "a light grey strip below the picture" ||
    fail "strip: $(colour_count "$WORK/strip.png" AAAAAA) light grey pixels"

key $(for i in $(seq 22); do printf 'Down '; done)
key $(for i in $(seq 80); do printf 'p '; done)
key Up $(for i in $(seq 40); do printf 'Left '; done) m
until_name "Brevanto - Se puede ganar: " 5 && ok "title: the stage can be won" || fail "title: $(name)"
until_shot "$TIMEOUT" true
strip "$WORK/won.png"
[ -f "$WORK/frames/status.ppm" ] && cp "$WORK/frames/status.ppm" "$WORK/won.ppm"

key Down $(for i in $(seq 10); do printf 'Right '; done) space space space space space space
until_name "Brevanto - Sin salida" 5 && ok "title: a pit closes the way" || fail "title: $(name)"
changed() { strip "$WORK/shut.png" && [ "$(differ "$WORK/shut.png" "$WORK/won.png")" -gt 100 ]; }
until_shot "$TIMEOUT" changed && ok "the strip's pixels changed with the verdict" ||
    fail "strip unchanged: $(differ "$WORK/shut.png" "$WORK/won.png") pixels differ"
# The strip is the renderer's picture of the status line, enlarged.
same_strip() { [ -f "$WORK/frames/status.ppm" ] && ! same "$WORK/frames/status.ppm" "$WORK/won.ppm"; }
until_shot "$TIMEOUT" same_strip && ok "the renderer's strip changed too" || fail "strip picture"
[ -n "${QUIMBARO_SHOT:-}" ] && cp "$WORK/s.png" "$QUIMBARO_SHOT"

"$CLOSE_BIN" "$WIN"
exit_status
[ "$RC" = 0 ] && ok "closing the window ends the editor with status 0" || fail "after closing: $RC"
finish
