"""The screensaver's cost in the page, site against site and beside the bare squares, in
interleaved rounds (see saver.sh)."""
import os
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from bench import (BARE_SQUARES, BARE_SQUARES_OWN, Browser, Site, cpu_and_pictures,  # noqa: E402
                   cpu_percent, to_stage, wait_for)


def screensaver(b, site, seconds):
    """From the title to the screensaver of the built-in stage 1, then its CPU and pictures/s."""
    b.open(site.url("index.html"))
    to_stage(b)
    b.key("p")
    wait_for("the screensaver", lambda: b.eval(
        "document.getElementById('screen').height") == 480, 30)
    time.sleep(1)
    return "%s, %.1f pictures/s" % cpu_and_pictures(b, seconds)


def bare(b, site, seconds):
    b.open(site.url("index.html"))
    time.sleep(1)
    return cpu_percent(b, seconds)


def main():
    sites = sys.argv[1:]
    rounds = int(os.environ.get("ROUNDS", "3"))
    seconds = float(os.environ.get("SECONDS_EACH", "8"))
    work = tempfile.mkdtemp(prefix="quimbaro-saverbench-")
    runs = [("site %s" % s, screensaver, s) for s in sites]
    # The floor of any picture: one 8 x 8 low-latency canvas changed 60 times a second.
    tiny = (BARE_SQUARES_OWN.replace('width="640" height="480"', 'width="8" height="8"')
            .replace("124, 124", "2, 2").replace("% 500", "% 6").replace("% 350", "% 6")
            .replace("500 -", "6 -").replace("350 -", "6 -"))
    # The floors of 60 a second with no picture at all: a requestAnimationFrame loop that
    # draws nothing (the browser's frames alone), and a timer that does nothing (the wakes).
    idle = ("<!doctype html><html><body style='background:#000'><script>"
            "window.quimbaro = { running: function () { return true; } };"
            "document.body.dataset.state = 'running'; %s</script></body></html>")
    for name, page in (("bare_squares_1280", BARE_SQUARES.replace("FPS", "60")),
                       ("bare_squares_640_sharp", BARE_SQUARES_OWN.replace("FPS", "60")),
                       ("bare_8x8_canvas", tiny.replace("FPS", "60")),
                       ("bare_frames_nothing_drawn", idle % (
                           "(function f() { requestAnimationFrame(f); })();")),
                       ("bare_timer_60_a_second", idle % "setInterval(function () {}, 1000 / 60);")):
        folder = os.path.join(work, name)
        os.makedirs(folder)
        with open(os.path.join(folder, "index.html"), "w") as f:
            f.write(page)
        runs.append((name, bare, folder))
    for r in range(1, rounds + 1):
        for name, measure, folder in runs:
            site, b = Site(folder), Browser()
            try:
                print("round %d %s: %s" % (r, name, measure(b, site, seconds)), flush=True)
            finally:
                b.close()
                site.close()


main()
