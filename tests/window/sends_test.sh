#!/usr/bin/env bash
# The window sends what changed the same way to a server that offers shared memory and to one
# that does not, and to a program that does not queue pictures ahead on the server (it draws
# each phase itself, as on a server that cannot queue them): on each, the title's blinking line shows and goes in its phases,
# and so does the pause's, written on a stage shown already; each phase on screen is the same
# picture, pixel for pixel, on every server. Where the server queues the phases, the program
# sleeps while the colour menu waits for a key with its cursor blinking.
. "$(dirname "$0")/lib.sh"

make_campaign "$WORK/game"
headless ref "$QUIMBARO_BIN" "wait:100 Space wait:500 x wait:300 n l p a n wait:300 n wait:1000 snap"
[ -f "$WORK/ref-1.png" ] || { echo "no headless picture: $(cat "$WORK/ref.err")"; exit 1; }

# count FILE CROP HEX: pixels of that colour in a part of a screenshot.
count() { convert "$1" -crop "$2" +repage miff:- | colour_count - "$3"; }
# The blinking line (row 23, red) and the cursor below it (row 24, grey), both shown or both
# not: one picture of each kind to compare.
line() { count "$WORK/s.png" 640x19+0+423 AA0000; }
cursor() { count "$WORK/s.png" 8x6+0+455 AAAAAA; }
lit() { [ "$(line)" -gt 500 ] && [ "$(cursor)" -gt 0 ]; }
dark() { [ "$(line)" = 0 ] && [ "$(cursor)" = 0 ]; }
# The top row, where the pause blinks its line: its colours, one where the line is not shown.
top_colours() { convert "$WORK/s.png" -crop 640x19+0+0 +repage "$WORK/top.png" && convert "$WORK/top.png" -format %k info:; }
paused_lit() { [ "$(top_colours)" -gt 1 ]; }
paused_dark() { [ "$(top_colours)" = 1 ]; }

# wakes: how many times the program's threads ran in the next 2.5 s.
wakes() {
    local before after
    before=$(cat /proc/"$PID"/task/*/schedstat | awk '{ n += $3 } END { print n }')
    sleep 2.5
    after=$(cat /proc/"$PID"/task/*/schedstat | awk '{ n += $3 } END { print n }')
    echo $((after - before))
}

for server in shared plain unqueued; do
    case $server in
    plain) start_x 1024x768 -extension MIT-SHM ;;
    *) start_x 1024x768 ;;
    esac
    if [ "$server" = unqueued ]; then export QUIMBARO_WINDOW_UNQUEUED=1; else unset QUIMBARO_WINDOW_UNQUEUED; fi
    start "$WORK/game" "$QUIMBARO_BIN" --window || { fail "$server: no window"; continue; }
    end=$(($(date +%s) + TIMEOUT))
    while [ ! -f "$(frame 640x480-b1-c0)" ] && [ "$(date +%s)" -lt "$end" ]; do sleep 0.1; done
    key space
    until_shot "$TIMEOUT" lit && cp "$WORK/s.png" "$WORK/$server-on.png" &&
        ok "$server: the title's line and the cursor show" || fail "$server: the line and the cursor never showed together"
    until_shot "$TIMEOUT" dark && cp "$WORK/s.png" "$WORK/$server-off.png" &&
        ok "$server: and goes" || fail "$server: they never went together"
    # The pause's blinking line, written on the stage shown already (row 1).
    key x
    sleep 0.5
    # The colour menu's cursor blinks nine times a second; a server that queues its phases
    # leaves the program asleep but for topping the queue up about once a second.
    n=$(wakes)
    if [ "$server" = shared ]; then
        [ "$n" -le 8 ] && ok "$server: the colour menu slept ($n wakes in 2.5 s)" ||
            fail "$server: the colour menu woke $n times in 2.5 s"
    else
        [ "$n" -ge 18 ] && ok "$server: the colour menu woke for each phase ($n wakes in 2.5 s)" ||
            fail "$server: the colour menu woke only $n times in 2.5 s"
    fi
    key n l p a n
    sleep 0.3
    key n
    until_frame 640x400-b1-c0 "$WORK/ref-1.png" || fail "$server: no stage"
    key p
    until_shot "$TIMEOUT" paused_lit && cp "$WORK/top.png" "$WORK/$server-paused-on.png" &&
        ok "$server: the pause's line shows" || fail "$server: the pause's line never showed"
    until_shot "$TIMEOUT" paused_dark && cp "$WORK/top.png" "$WORK/$server-paused-off.png" &&
        ok "$server: and goes" || fail "$server: the pause's line never went"
    "$CLOSE_BIN" "$WIN"
    exit_status
    [ "$RC" = 0 ] || fail "$server: after closing: $RC"
    kill "$XPID" 2>/dev/null
    wait "$XPID" 2>/dev/null
    XPID=""
done

for phase in on off paused-on paused-off; do
    for other in plain unqueued; do
        [ -f "$WORK/shared-$phase.png" ] && [ -f "$WORK/$other-$phase.png" ] &&
            same "$WORK/shared-$phase.png" "$WORK/$other-$phase.png" &&
            ok "the line $phase: the same picture queued and $other" ||
            fail "the line $phase, $other: $(differ "$WORK/shared-$phase.png" "$WORK/$other-$phase.png") pixels differ"
    done
done
finish
