"""What the page's renderer process does with its time: a few seconds of the browser's trace
(the DevTools protocol's Tracing domain), summed by thread and event, with each event's
thread time a second, count a second and mean. FOLDER holds an index.html: a site (with
--screensaver, measured in the game's screensaver; otherwise as it opens) or one of
canvas_variants.py's pages (that script prints where it writes them). A nested event's time is
also inside its caller's; the trace's own cost inflates the figures, so compare them with each
other, not with the CPU figures of saver.sh.
Usage: /usr/bin/python3 bench/web/trace.py FOLDER [--screensaver] [SECONDS] [ROWS]
"""
import collections
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import Browser, Site, chromium_pids, to_stage, wait_for  # noqa: E402

CATEGORIES = ["cc", "viz", "gpu", "blink", "toplevel", "v8", "media", "benchmark",
              "renderer.scheduler", "disabled-by-default-devtools.timeline"]


def trace(b, seconds):
    """The trace events of the next seconds."""
    b.call("Tracing.start", traceConfig={"includedCategories": CATEGORIES,
                                         "recordMode": "recordAsMuchAsPossible"},
           transferMode="ReportEvents")
    time.sleep(seconds)
    b.events = []
    b.call("Tracing.end")
    events, done = [], [False]

    def complete():
        b.pump_events()
        for ev in b.events:
            if ev.get("method") == "Tracing.dataCollected":
                events.extend(ev["params"]["value"])
            elif ev.get("method") == "Tracing.tracingComplete":
                done[0] = True
        b.events = []
        return done[0]

    wait_for("the trace", complete, 60, 0.1)
    return events


def main():
    args = [a for a in sys.argv[1:] if a != "--screensaver"]
    folder, seconds = args[0], float(args[1]) if len(args) > 1 else 3.0
    rows = int(args[2]) if len(args) > 2 else 30
    site, b = Site(folder), Browser()
    try:
        b.open(site.url("index.html"))
        if "--screensaver" in sys.argv:
            to_stage(b)
            b.key("p")
            wait_for("the screensaver", lambda: b.eval(
                "document.getElementById('screen').height") == 480, 30)
        time.sleep(1.5)
        renderers = set(int(p) for p in chromium_pids(b, "renderer"))
        events = trace(b, seconds)
    finally:
        b.close()
        site.close()
    threads = {(e["pid"], e["tid"]): e["args"]["name"] for e in events
               if e.get("ph") == "M" and e.get("name") == "thread_name"}
    spent, count = collections.Counter(), collections.Counter()
    for e in events:
        if e.get("pid") in renderers and e.get("ph") == "X" and "tdur" in e:
            key = (threads.get((e["pid"], e["tid"]), str(e["tid"])), e["name"])
            spent[key] += e["tdur"]
            count[key] += 1
    print("%-26s %-52s %9s %8s %9s" % ("thread", "event", "ms/s", "per s", "us each"))
    for (thread, name), us in spent.most_common(rows):
        n = count[(thread, name)]
        print("%-26s %-52s %9.1f %8.1f %9.1f" % (thread[:26], name[:52], us / 1000 / seconds,
                                                 n / seconds, us / n))


main()
