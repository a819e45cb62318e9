"""The screensaver's pictures against the display's frames, site beside site in interleaved
rounds: pictures a second, and the frames a second that got no new picture or two. A frame
without one shows the squares standing still for a frame: a stutter. The page's frames are
counted with a requestAnimationFrame loop, which costs the renderer a frame of its own each:
the CPU is saver.sh's to measure, not this script's.
Usage: /usr/bin/python3 bench/web/frames.py SITE_DIR [SITE_DIR ...]   (ROUNDS, default 3;
SECONDS_EACH, default 10)
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import Browser, Site, to_stage, wait_for  # noqa: E402


def frames(b, seconds):
    b.eval("""(function () {
        window.__shows = [];
        window.__frames = [];
        var show = Module.qb.show;
        Module.qb.show = function () { window.__shows.push(performance.now());
                                       show.apply(null, arguments); };
        (function f(t) { window.__frames.push(t); requestAnimationFrame(f); })(0);
    })()""")
    time.sleep(seconds)
    shows, marks = b.eval("[window.__shows, window.__frames.slice(1)]")
    span = (marks[-1] - marks[0]) / 1000
    none = two = 0
    at = 0
    for a, z in zip(marks, marks[1:]):
        n = 0
        while at < len(shows) and shows[at] < z:
            n += shows[at] >= a
            at += 1
        none += n == 0
        two += n >= 2
    inside = sum(1 for t in shows if marks[0] <= t < marks[-1])
    return "%.1f pictures/s, %.1f frames/s, %.2f frames/s without a picture, %.2f with two" % (
        inside / span, (len(marks) - 1) / span, none / span, two / span)


def main():
    sites = sys.argv[1:]
    rounds = int(os.environ.get("ROUNDS", "3"))
    seconds = float(os.environ.get("SECONDS_EACH", "10"))
    for r in range(1, rounds + 1):
        for folder in sites:
            site, b = Site(folder), Browser()
            try:
                b.open(site.url("index.html"))
                to_stage(b)
                b.key("p")
                wait_for("the screensaver", lambda: b.eval(
                    "document.getElementById('screen').height") == 480, 30)
                time.sleep(2)  # its first pictures come before the display's frames are known
                print("round %d site %s: %s" % (r, folder, frames(b, seconds)), flush=True)
            finally:
                b.close()
                site.close()


main()
