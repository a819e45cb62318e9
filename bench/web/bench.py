"""Figures of the browser front-end, measured on the site in headless Chromium (see run.sh)."""
import gzip
import os
import statistics
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "web"))
from browser import Browser, Site, wait_for  # noqa: E402



BARE_PAGE = """<!doctype html><html><body style="background:#000">
<canvas id="c" width="8" height="2" style="position:absolute;left:40px;top:40px"></canvas>
<script>
window.quimbaro = { running: function () { return true; } };
document.body.dataset.state = 'running';
var x = document.getElementById('c').getContext('2d', OPTIONS), n = 0;
x.fillStyle = '#aaa';
setInterval(function () {
  if (++n % 2) x.clearRect(0, 0, 8, 2); else x.fillRect(0, 0, 8, 2);
}, 114.285714);
</script></body></html>
"""


# For the screensaver's scale: two squares of noise moving on a low-latency canvas of the
# game's view's size (1280 x 960, shown at 1200 x 900), put FPS times a second.
BARE_SQUARES = """<!doctype html><html><body style="background:#000;margin:0">
<canvas id="c" width="1280" height="960" style="width:1200px;height:900px"></canvas>
<script>
window.quimbaro = { running: function () { return true; } };
document.body.dataset.state = 'running';
var x = document.getElementById('c').getContext('2d', { alpha: false, desynchronized: true });
var n = 0, img = new ImageData(248, 248), w = new Uint32Array(img.data.buffer);
setInterval(function () {
  n++;
  for (var i = 0; i < w.length; i++) w[i] = 0xff000000 | (n * 2654435761 + i * 40503);
  x.putImageData(img, (n * 46) % 1000, (n * 34) % 700);
  x.putImageData(img, 1000 - (n * 46) % 1000, 700 - (n * 34) % 700);
}, 1000 / FPS);
</script></body></html>
"""


# The same squares on a canvas of the pixel screen's own size (640 x 480, 124 x 124 squares),
# enlarged by the browser with sharp pixels to the same place: the game's page since the view
# of the pixel screen has the picture's size.
BARE_SQUARES_OWN = """<!doctype html><html><body style="background:#000;margin:0">
<canvas id="c" width="640" height="480" style="width:1200px;height:900px;image-rendering:pixelated"></canvas>
<script>
window.quimbaro = { running: function () { return true; } };
document.body.dataset.state = 'running';
var x = document.getElementById('c').getContext('2d', { alpha: false, desynchronized: true });
var n = 0, img = new ImageData(124, 124), w = new Uint32Array(img.data.buffer);
setInterval(function () {
  n++;
  for (var i = 0; i < w.length; i++) w[i] = 0xff000000 | (n * 2654435761 + i * 40503);
  x.putImageData(img, (n * 23) % 500, (n * 17) % 350);
  x.putImageData(img, 500 - (n * 23) % 500, 350 - (n * 17) % 350);
}, 1000 / FPS);
</script></body></html>
"""


def stage(cannon):
    rows = []
    for r in range(1, 24):
        if r == 23:
            rows.append("2" * 79 + "5")
        elif r == 22:
            rows.append("1" * 4 + "3" + "1" * 74 + "4")
        elif r == 10 and cannon:
            rows.append("1" * 78 + "74")
        else:
            rows.append("0")
    return "".join(row + "\r\n" for row in rows)


def campaign(folder, cannon):
    os.makedirs(folder, exist_ok=True)
    files = {"etapas.dat": "etapa1.pas\r\n", "etapa1.dat": "1\r\n", "etapa1.pas": stage(cannon)}
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", newline="") as f:
            f.write(text)
    return [os.path.join(folder, n) for n in files]


def chromium_pids(b, kind):
    """The browser's processes of one --type (renderer: the pages', not the browser's own UI)."""
    out = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            if os.getpgid(int(pid)) != b.proc.pid:
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmd = f.read().replace(b"\0", b" ").split()
        except OSError:
            continue
        if b"--type=" + kind.encode() in cmd and b"--top-chrome-webui" not in cmd:
            out.append(pid)
    return out


def cpu_ns(pids):
    total = 0
    for pid in pids:
        try:
            for t in os.listdir("/proc/%s/task" % pid):
                with open("/proc/%s/task/%s/schedstat" % (pid, t)) as f:
                    total += int(f.read().split()[0])
        except OSError:
            pass
    return total


def cpu_percent(b, seconds):
    """CPU of the page's renderer process, in % of one core; the GPU process's beside it."""
    kinds = ("renderer", "gpu-process")
    pids = {k: chromium_pids(b, k) for k in kinds}
    c0, t0 = {k: cpu_ns(pids[k]) for k in kinds}, time.monotonic()
    time.sleep(seconds)  # the measuring window: nothing talks to the page meanwhile
    c1, t1 = {k: cpu_ns(pids[k]) for k in kinds}, time.monotonic()
    r, g = (100.0 * (c1[k] - c0[k]) / ((t1 - t0) * 1e9) for k in kinds)
    return "%.2f %% renderer, %.2f %% gpu process" % (r, g)


def cpu_and_pictures(b, seconds):
    """The renderer's CPU over the next seconds, and how many pictures a second the program
    sent the page meanwhile."""
    b.eval("""(function () {
        window.__pictures = 0;
        var show = Module.qb.show;
        Module.qb.show = function () { window.__pictures++; show.apply(null, arguments); };
    })()""")
    t0 = time.monotonic()
    cpu = cpu_percent(b, seconds)
    return cpu, b.eval("window.__pictures") / (time.monotonic() - t0)


def to_stage(b):
    wait_for("the intro", lambda: b.eval("document.getElementById('screen').height") == 480)
    wait_for("the title", lambda: (b.key("Space"), b.eval(
        "document.getElementById('screen').height") == 400)[1], 10, 0.3)
    b.key("x")
    b.wait_text("Elija el color del fondo")
    b.keys("n l p a n")
    b.wait_text("instrucciones")
    b.key("n")
    wait_for("the stage", lambda: "instrucciones" not in b.text())


def open_campaign(b, site, files):
    b.open(site.url("index.html"))
    b.set_files("#files-input", files)
    wait_for("the campaign to open", lambda: "Campaña abierta" in b.eval(
        "document.getElementById('messages').textContent"))
    b.wait_running()


def ball_column(text):
    row = text.split("\n")[9]
    return row.find("*") + 1 if "*" in row else 0


def record_times(text):
    """The emulated millisecond of each key of a key script, in order."""
    t, ms = [], 0
    for line in text.splitlines():
        if not line or line.startswith("#") or line.startswith("seed:") or line.startswith("speed:"):
            continue
        if line.startswith("wait:"):
            ms += int(line.split()[0][5:])
            if " " not in line:
                continue
        t.append(ms)
    return t


def bare_pages(work, run):
    """The browser's own floor: a bare page that blinks only an 8 x 2 canvas at the cursor's
    rate, plain and with the game's view's options (low-latency); then, for the screensaver,
    two squares moving on a canvas of the view's size at the screensaver's picture rate."""
    pages = (("blink_plain", BARE_PAGE.replace("OPTIONS", "{ alpha: false }")),
             ("blink_desynchronized",
              BARE_PAGE.replace("OPTIONS", "{ alpha: false, desynchronized: true }")),
             ("squares_60_a_second", BARE_SQUARES.replace("FPS", "60")),
             ("squares_20_a_second", BARE_SQUARES.replace("FPS", "20")),
             ("squares_640_sharp_60_a_second", BARE_SQUARES_OWN.replace("FPS", "60")))
    for name, page in pages:
        bare = os.path.join(work, "bare-%s-%d" % (name, run))
        os.makedirs(bare)
        with open(os.path.join(bare, "index.html"), "w") as f:
            f.write(page)
        site = Site(bare)
        b = Browser()
        try:
            b.open(site.url("index.html"))
            time.sleep(1)
            what = ("two 124 x 124 squares moving on a 640 x 480 canvas, enlarged sharp"
                    if "640" in name else
                    "two 248 x 248 squares moving on a 1280 x 960 canvas" if "squares" in name
                    else "a bare page blinking an 8 x 2 canvas at the cursor's rate")
            print("bare_%s run %d cpu %s (%s: the browser's floor)" % (
                name, run, cpu_percent(b, 10), what))
        finally:
            b.close()
            site.close()


def main():
    work = tempfile.mkdtemp(prefix="quimbaro-webbench-")
    bare_pages(work, 1)
    site = Site(site_dir)
    b = Browser()
    try:
        # Waiting in READKEY (the title's key): nothing runs until a key comes.
        b.open(site.url("index.html"))
        wait_for("the intro", lambda: b.eval("document.getElementById('screen').height") == 480)
        b.key("Space")
        b.wait_text("Versi")
        print("cpu_readkey %s (the title screen waiting for its key)" % cpu_percent(b, 10))
        # The browser compiles the program's busy code in the background for some 20 s after
        # a load (traced: its worker thread busy until 11-19 s): settled is measured after it.
        time.sleep(10)
        print("cpu_readkey_settled %s (10 s from 20 s on, once the browser has compiled the "
              "program's busy code, a one-off of each page load)" % cpu_percent(b, 10))

        # The built-in stage 1 as it starts: the cursor sits on a block of its own colour.
        b.open(site.url("index.html"))
        to_stage(b)
        time.sleep(0.5)
        print("builtin_stage1 cpu_still %s (standing still, the cursor not showing)" %
              cpu_percent(b, 10))

        for cannon in (True, False):
            name = "cannon_stage" if cannon else "still_stage"
            open_campaign(b, site, campaign(os.path.join(work, name), cannon))
            to_stage(b)
            time.sleep(0.5)
            print("%s cpu_still %s (standing still as the stage starts, the cursor blinking on the figure)" % (name, cpu_percent(b, 10)))
            if cannon:
                # The ball's flight from the cannon, sampled from the page's screen text.
                samples = []
                end = time.monotonic() + 12
                while time.monotonic() < end:
                    samples.append((time.monotonic(), ball_column(b.text())))
                    time.sleep(0.02)
                best_c, best_t, c0, t0, c, n = 0, 0, 0, 0, 0, 0
                for t, col in samples:
                    if col <= 0:
                        continue
                    if n and col <= c:
                        c = col
                        if c0 - c > best_c:
                            best_c, best_t = c0 - c, t - t0
                    else:
                        c0, t0, c = col, t, col
                    n += 1
                if best_t > 0:
                    print("cannonball_pace %.2f cells/s (over %d cells)" % (best_c / best_t, best_c))
                else:
                    print("cannonball_pace none")
            else:
                # Key latency: from the keydown event to the canvas's next picture, in the page.
                b.eval("""(function () {
                    window.__lat = []; window.__k = 0; window.__down = [];
                    addEventListener('keydown', function () {
                        window.__k = performance.now(); window.__down.push(window.__k);
                    }, true);
                    var show = Module.qb.show;
                    Module.qb.show = function () {
                        if (window.__k) { window.__lat.push(performance.now() - window.__k); window.__k = 0; }
                        show.apply(null, arguments);
                    };
                })()""")
                for i in range(20):
                    before = len(b.eval("window.__lat"))
                    b.key("6" if i % 2 == 0 else "4", "Numpad6" if i % 2 == 0 else "Numpad4")
                    wait_for("the step to show", lambda: len(b.eval("window.__lat")) > before, 5)
                lat = sorted(b.eval("window.__lat"))
                print("key_latency_median %.1f ms, key_latency_p90 %.1f ms, key_latency_max %.1f ms "
                      "(keydown to picture, 20 steps)" %
                      (statistics.median(lat), lat[len(lat) * 9 // 10], max(lat)))
                # The keys' moments in the session's record against their keydown events.
                down = b.eval("window.__down")
                rec = record_times(b.eval("window.quimbaro.record()"))[-len(down):]
                if len(rec) == len(down) and down:
                    off = [r - d for r, d in zip(rec, down)]
                    print("stamp_spread %.2f ms (over %d keys)" % (max(off) - min(off), len(off)))
                else:
                    print("stamp_spread none")
                # Standing still after the steps (the last one back, to the left).
                time.sleep(0.5)
                print("%s cpu_still_after_a_step %s (after a step back: the cursor blinks on the "
                      "cell left behind)" %
                      (name, cpu_percent(b, 10)))
                # The pause: CPU while it polls, then the screensaver's start.
                t0 = time.monotonic()
                b.key("p")
                wait_for("the pause", lambda: b.eval("window.quimbaro.record()").rstrip()
                         .endswith("p"), 5)
                print("cpu_paused %s (the pause polling, before the screensaver)" %
                      cpu_percent(b, 6))
                wait_for("the screensaver", lambda: b.eval(
                    "document.getElementById('screen').height") == 480, 30)
                print("pause_to_screensaver %.2f s" % (time.monotonic() - t0))
                time.sleep(0.5)
                cpu, pictures = cpu_and_pictures(b, 8)
                print("cpu_screensaver %s, %.1f pictures/s (the squares moving; the bare squares "
                      "for scale)" % (cpu, pictures))

        # The editor waiting for a key, its cursor blinking (the page blinks it).
        b.open(site.url("editor.html"))
        b.wait_text("Activa el men")
        time.sleep(0.5)
        print("cpu_editor %s (the editor waiting for a key)" % cpu_percent(b, 10))
        time.sleep(10)
        print("cpu_editor_settled %s (10 s from 20 s on)" % cpu_percent(b, 10))
    finally:
        b.close()
        site.close()

    bare_pages(work, 2)

    raw = packed = 0
    for n in sorted(os.listdir(site_dir)):
        with open(os.path.join(site_dir, n), "rb") as f:
            data = f.read()
        raw += len(data)
        packed += len(gzip.compress(data, 9))
    print("site_size %d bytes, %d bytes gzip -9 (%.0f KiB)" % (raw, packed, packed / 1024))


if __name__ == "__main__":
    site_dir = sys.argv[1]
    main()
