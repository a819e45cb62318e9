"""The page's waiting states once settled (the title and the editor, each measured from
SETTLE seconds after it shows, while nothing talks to the page), site against site and beside
the bare page that only blinks an 8 x 2 low-latency canvas at the cursor's rate, in
interleaved rounds (see waiting.sh). Each state's line gives its ratio to that round's bare
page; the target is at most 1.2."""
import os
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from bench import BARE_PAGE, Browser, Site, chromium_pids, cpu_ns, wait_for  # noqa: E402


def renderer_percent(b, seconds):
    pids = chromium_pids(b, "renderer")
    c0, t0 = cpu_ns(pids), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_ns(pids) - c0) / ((time.monotonic() - t0) * 1e9)


def open_state(b, site, state, settle):
    if state == "title":
        b.open(site.url("index.html"))
        wait_for("the intro", lambda: b.eval("document.getElementById('screen').height") == 480)
        b.key("Space")
        b.wait_text("Versi")
    elif state == "editor":
        b.open(site.url("editor.html"))
        b.wait_text("Activa el men")
    else:
        b.open(site.url("index.html"))
    time.sleep(settle)


def main():
    sites = sys.argv[1:]
    rounds = int(os.environ.get("ROUNDS", "4"))
    seconds = float(os.environ.get("SECONDS_EACH", "8"))
    settle = float(os.environ.get("SETTLE", "11"))  # the browser compiles the program meanwhile
    work = tempfile.mkdtemp(prefix="quimbaro-waitbench-")
    bare = os.path.join(work, "bare")
    os.makedirs(bare)
    with open(os.path.join(bare, "index.html"), "w") as f:
        f.write(BARE_PAGE.replace("OPTIONS", "{ alpha: false, desynchronized: true }"))
    runs = [("bare_blink_desynchronized", "", bare)]
    runs += [("site %s" % s, state, s) for s in sites for state in ("title", "editor")]
    for r in range(1, rounds + 1):
        floor = None
        for name, state, folder in runs:
            site, b = Site(folder), Browser()
            try:
                open_state(b, site, state, settle if state else 1)
                cpu = renderer_percent(b, seconds)
            finally:
                b.close()
                site.close()
            if floor is None:
                floor = cpu
                print("round %d %s: %.2f %% renderer (the floor)" % (r, name, cpu), flush=True)
            else:
                print("round %d %s %s settled: %.2f %% renderer, %.2f x the floor" % (
                    r, name, state, cpu, cpu / floor if floor else 0), flush=True)


main()
