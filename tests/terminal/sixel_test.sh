#!/usr/bin/env bash
# The pixel screen as sixel graphics in a real xterm (VT340 mode) under Xvfb: the probe's
# sixteen colour bars come out in the PC's palette at 640 x 480, and when the program goes
# back to text the text screen returns with no picture left behind.
. "$(dirname "$0")/lib.sh"

for tool in Xvfb xterm import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (xvfb, xterm, imagemagick)"; exit 1; }
done

exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for i in $(seq 1 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$WORK/display")"
mkdir -p "$WORK/p"
# 120 x 45 cells of the "fixed" font (6 x 13) hold the whole 640 x 480 picture.
xterm -ti vt340 -tn xterm-256color -geometry 120x45+0+0 -e sh -c \
    "cd $WORK/p && LANG=C.UTF-8 $PROBE_BIN --files 2>err.txt; echo \$? >rc.txt" &
xt=$!

# pc_colours Y [SHOT]: along pixel row Y of the screen (or of the screenshot SHOT),
# "colour:pixels" for each run of pixels, the colour as a PC colour number (x for none of the
# PC's). Sixel registers hold percentages, so a channel may come back one or two off (170 as
# 171).
pc_colours() {
    local shot=${2:-}
    if [ -z "$shot" ]; then
        shot=$WORK/shot.png
        import -window root "$shot" 2>/dev/null || return
    fi
    convert "$shot" -crop "1024x1+0+$1" +repage -depth 8 txt:- 2>/dev/null |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' | awk '
        BEGIN { n = split("0 0 0 0 0 170 0 170 0 0 170 170 170 0 0 170 0 170 170 85 0 170 170 170 85 85 85 85 85 255 85 255 85 85 255 255 255 85 85 255 85 255 255 255 85 255 255 255", v, " ") }
        { best = "x"
          for (k = 0; k < 16; k++) {
              d = 0
              for (i = 1; i <= 3; i++) { e = $i - v[3 * k + i]; if (e < 0) e = -e; if (e > d) d = e }
              if (d <= 3) { best = k; break }
          }
          print best }' | uniq -c | awk '{ printf "%s:%s ", $2, $1 }'
}

bars="1:40 2:40 3:40 4:40 5:40 6:40 7:40 8:40 9:40 10:40 11:40 12:40 13:40 14:40 15:"
seen=""
for i in $(seq 1 100); do
    seen=$(pc_colours 240)
    case "$seen" in *"$bars"*) break ;; esac
    sleep 0.2
done
# Bars of 40 pixels: the picture at its full 640 x 480; PC colours: not the 256-colour cube
# of the character drawing.
case "$seen" in *"$bars"*) ok "sixteen bars of 40 pixels in the PC palette" ;;
*) fail "no sixel picture in the PC palette; colour:pixels along the row: $seen $(cat "$WORK/p/err.txt" 2>/dev/null)" ;; esac

# The picture's white frame lies in the top rows too: the text screen is there only once the
# top shows white and the bars are gone. Under load the program may take a while to see the
# file, hence the wait.
touch "$WORK/p/text"
top="" left=""
for i in $(seq 1 100); do
    import -window root "$WORK/shot.png" 2>/dev/null
    top=$(convert "$WORK/shot.png" -crop 200x14+0+0 +repage -format %c histogram:info:- 2>/dev/null)
    left=$(pc_colours 240 "$WORK/shot.png")
    case "$top|$left" in *"#FFFFFF"*"|"*" 6:40 "*) ;; *"#FFFFFF"*"|"*) break ;; esac
    sleep 0.2
done
case "$top" in *"#FFFFFF"*) ok "the text screen is back" ;; *) fail "no text after the picture" ;; esac
case "$left" in *" 6:40 "*) fail "picture left behind on the text screen: $left" ;;
*) ok "no picture left behind" ;; esac

touch "$WORK/p/end"
for i in $(seq 1 50); do [ -s "$WORK/p/rc.txt" ] && break; sleep 0.1; done
[ "$(cat "$WORK/p/rc.txt" 2>/dev/null)" = 0 ] && ok "the probe ended normally" || fail "probe exit status"
kill "$xt" "$xvfb" 2>/dev/null
wait "$xt" "$xvfb" 2>/dev/null
finish
