#!/usr/bin/python3
"""The web site in headless Chromium: web_test.py CASE, one CTest test per case.

Builds the site with tools/web-site (into build-web/ of the source folder unless
QUIMBARO_WEB_BUILD names another), serves it on loopback and drives the page through the
DevTools protocol. The desktop programs (QUIMBARO_BIN, BREVANTO_BIN) give the reference
pictures and files. Exit code 77 when emscripten, Chromium or python3-websocket is missing.
"""
import base64
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
here = os.path.dirname(os.path.abspath(__file__))
src = os.environ.get("QUIMBARO_SOURCE_DIR") or os.path.normpath(os.path.join(here, "..", ".."))
sys.path.insert(0, here)

try:
    import websocket  # noqa: F401
except ImportError:
    print("skipped: python3-websocket is not installed")
    sys.exit(SKIP)
from browser import Browser, Site, Timeout, chromium_path, wait_for  # noqa: E402
from pngread import read_png  # noqa: E402

FIGURE = "☺"


def renderer_palette():
    """The 16 colours as the one renderer defines them (kVgaPalette in render.cpp)."""
    with open(os.path.join(src, "platform", "render", "render.cpp"), encoding="utf-8") as f:
        text = f.read()
    table = re.search(r"kVgaPalette\s*=\s*\{\{(.*?)\}\};", text, re.S)
    byte = r"\s*(0x[0-9A-Fa-f]{2})\s*"
    colours = re.findall(r"\{%s,%s,%s\}" % (byte, byte, byte), table.group(1) if table else "")
    if len(colours) != 16:
        raise AssertionError("no table of 16 colours in render.cpp")
    return [tuple(int(v, 16) for v in c) for c in colours]


VGA = renderer_palette()
CURSOR_HALF_MS = 114.285714  # the PC's cursor: 8 of its 70 frames a second on, 8 off


def build_site():
    build = os.environ.get("QUIMBARO_WEB_BUILD") or os.path.join(src, "build-web")
    r = subprocess.run([os.path.join(src, "tools", "web-site"), build], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode == SKIP:
        print("skipped: " + r.stderr.strip())
        sys.exit(SKIP)
    if r.returncode != 0:
        raise AssertionError("building the site failed:\n" + r.stderr)
    return r.stdout.strip().splitlines()[-1]


def run_desktop(program, folder, script, *extra):
    """Runs a desktop program headless in folder with script; its result."""
    with open(os.path.join(folder, "keys.txt"), "w", encoding="utf-8") as f:
        f.write(script)
    return subprocess.run([program, "--headless", "--keys", "keys.txt", "--out", "out.txt"] +
                          list(extra), cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True, timeout=120)


def canvas_size(b):
    return tuple(b.eval("[document.getElementById('screen').width, "
                        "document.getElementById('screen').height]"))


def figure_column(b, row=22):
    line = b.text().split("\n")[row - 1]
    return line.find(FIGURE) + 1


def to_stage(b):
    """From the intro to the first stage of the campaign, waiting for each screen."""
    wait_for("the intro on the pixel screen", lambda: canvas_size(b) == (640, 480), 30)

    def left_intro():
        b.key("Space")  # the intro takes Space only once its loop runs: press again if needed
        try:
            wait_for("the title", lambda: canvas_size(b) == (640, 400), 2)
            return True
        except Timeout:
            return False

    wait_for("the intro to end on Space", left_intro, 20, 0)
    b.wait_text("Versi")
    b.key("a")  # any key leaves the title and is the colour menu's first key
    b.wait_text("Elija el color")
    b.keys("l r c n")
    b.wait_text("instrucciones")
    b.key("n")
    wait_for("the stage", lambda: "instrucciones" not in b.text() and figure_column(b) > 0)


def check_no_console_errors(b):
    b.pump_events()
    assert not b.console_errors, "console errors: %r" % b.console_errors


def view_pixels(b):
    """What the page shows: the view's blocks, one pixel of each, as (width, height, RGBA)."""
    v = b.eval("""(function () {
        var c = document.getElementById('screen'), v = document.getElementById('view');
        var kx = v.width / c.width, ky = v.height / c.height, w = c.width, h = c.height;
        var d = v.getContext('2d').getImageData(0, 0, v.width, v.height).data;
        var out = new Uint8Array(w * h * 4);
        for (var y = 0; y < h; y++)
            for (var x = 0; x < w; x++) {
                var i = ((y * ky) * v.width + x * kx) * 4, o = (y * w + x) * 4;
                out[o] = d[i], out[o + 1] = d[i + 1], out[o + 2] = d[i + 2], out[o + 3] = d[i + 3];
            }
        var s = '', step = 0x8000;
        for (var j = 0; j < out.length; j += step)
            s += String.fromCharCode.apply(null, out.subarray(j, j + step));
        return [w, h, btoa(s)];
    })()""")
    return v[0], v[1], base64.b64decode(v[2])


def same_pixels(canvas, png):
    (cw, ch, rgba), (pw, ph, rgb) = canvas, png
    if (cw, ch) != (pw, ph):
        return "canvas %dx%d, picture %dx%d" % (cw, ch, pw, ph)
    bad = sum(1 for i in range(cw * ch) if rgba[4 * i:4 * i + 3] != rgb[3 * i:3 * i + 3])
    return "" if bad == 0 else "%d of %d pixels differ" % (bad, cw * ch)


# ---------------------------------------------------------------- the cases

def case_loads(site, work):
    """Both pages load and start their program without a console error."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
        b.open(site.url("editor.html"))
        b.wait_text("Activa el menú")
        assert canvas_size(b) == (640, 400), canvas_size(b)
        check_no_console_errors(b)
    finally:
        b.close()


def case_intro(site, work):
    """The intro is drawn on the pixel screen and walks as on the desktop, other keys leave it
    running, Space ends it."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
        wait_for("the intro's drawing", lambda: any(b.canvas()[2][0::4]), 10)
        assert b.eval("window.quimbaro.cursorBox()") is None, "a cursor on the pixel screen"
        # A walk redraws only the pillars' changed pixels: the canvas, and the view enlarged
        # from it, are the desktop's picture of the same keys at their recorded times.
        b.keys("Up Up Up Left Left")
        wait_for("the walk's keys", lambda: len([
            line for line in b.eval("window.quimbaro.record()").splitlines()
            if line.split()[-1:] in (["Up"], ["Left"])]) == 5)
        folder = os.path.join(work, "walk")
        os.makedirs(folder)
        r = run_desktop(os.environ["QUIMBARO_BIN"], folder,
                        b.eval("window.quimbaro.record()") + "snap\n", "--png")
        pngs = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
        assert pngs, "no picture from the desktop run:\n" + r.stderr
        picture = read_png(os.path.join(folder, pngs[-1]))
        last = [""]

        def equal():
            last[0] = same_pixels(b.canvas(), picture) or same_pixels(view_pixels(b), picture)
            return not last[0]

        try:
            wait_for("the walk to match the desktop's picture", equal, 10, 0.05)
        except Timeout:
            raise AssertionError("the walk is not the desktop's picture: " + last[0])
        b.key("x")
        b.key("Enter")
        t = time.monotonic()
        # Still the intro a while after other keys (a state that must hold, not one to reach).
        while time.monotonic() - t < 1.0:
            assert canvas_size(b) == (640, 480), "the intro ended on a key other than Space"
        to_stage(b)
        check_no_console_errors(b)
    finally:
        b.close()


def case_keys(site, work):
    """Keys typed into the page reach stage 1 and walk; the run saved from the page replays
    on the desktop to the very picture the canvas shows."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        to_stage(b)
        x = figure_column(b)
        # The keypad's 6 with Num Lock on and off, and the 6 of the digit row.
        b.key("6", "Numpad6")
        wait_for("a step", lambda: figure_column(b) == x + 1)
        b.call("Input.dispatchKeyEvent", type="keyDown", key="ArrowRight", code="Numpad6",
               windowsVirtualKeyCode=39)
        b.call("Input.dispatchKeyEvent", type="keyUp", key="ArrowRight", code="Numpad6",
               windowsVirtualKeyCode=39)
        wait_for("a step with Num Lock off", lambda: figure_column(b) == x + 2)
        b.key("6")
        wait_for("a step from the digit row", lambda: figure_column(b) == x + 3)
        b.key("P")  # upper case is no command: no pause
        b.key("4", "Numpad4")
        wait_for("a step back", lambda: figure_column(b) == x + 2)
        # The page did not scroll for the game's keys.
        assert b.eval("window.scrollY") == 0
        record = b.eval("window.quimbaro.record()")
        assert record.startswith("# keys of a quimbaro session"), record[:80]
        keys = [line.split()[-1] for line in record.splitlines()[3:] if line.strip()]
        for token in ("Space", "6", "P", "4"):
            assert token in keys, "%r not in the record:\n%s" % (token, record)

        folder = os.path.join(work, "replay")
        os.makedirs(folder)
        r = run_desktop(os.environ["QUIMBARO_BIN"], folder, record + "wait:1000 snap\n", "--png")
        assert r.returncode in (0, 3), r.stderr
        pngs = sorted(n for n in os.listdir(folder) if n.endswith(".png"))
        assert pngs, "no picture from the desktop run:\n" + r.stderr
        picture = read_png(os.path.join(folder, pngs[-1]))
        last = [""]

        def equal():
            last[0] = same_pixels(b.canvas(), picture)
            return not last[0]

        try:
            wait_for("the canvas to match the desktop's picture", equal, 10, 0.05)
        except Timeout:
            raise AssertionError("the canvas is not the desktop's picture: " + last[0])
        # The cursor blinks over the canvas, never in it: the canvas is the picture in both of
        # the cursor's phases (the step back left it on the cell behind the figure).
        wait_for("a cursor over the canvas", lambda: b.eval("!!window.quimbaro.cursorBox()"))
        for on in (True, False):
            wait_for("the cursor's %s phase" % ("on" if on else "off"),
                     lambda: b.eval("window.quimbaro.cursorBox().on") is on, 5, 0.005)
            diff = same_pixels(b.canvas(), picture)
            assert not diff, "with the cursor %s, the canvas is not the picture: %s" % (
                "on" if on else "off", diff)
        check_no_console_errors(b)
    finally:
        b.close()


def screen_pixels(b, path):
    """A screenshot of the page and the shown screen's place on it in device pixels, as the
    browser snaps it: (picture, (left, top, right, bottom))."""
    r = b.eval("(function () { var r = document.getElementById('view').getBoundingClientRect();"
               " var d = window.devicePixelRatio || 1;"
               " return [r.left * d, r.top * d, r.right * d, r.bottom * d]; })()")
    b.screenshot(path)
    return read_png(path), tuple(int(v + 0.5) for v in r)


def inside_pixel(x, lo, hi, n):
    """The picture's pixel (of n across lo .. hi device pixels) that device pixel x lies in
    whole, or None where x lies over an edge between two of them: with sharp pixels only
    those may mix two colours."""
    per = n / (hi - lo)  # picture pixels per device pixel
    c = (x + 0.5 - lo) * per
    a, b = math.floor(c - per / 2 + 1e-6), math.floor(c + per / 2 - 1e-6)
    return a if a == b and 0 <= a < n else None


def screenshot_in_phase(b, shots, what, at_start, mismatch, prepare=lambda: None):
    """Takes screenshots until one, taken as a phase starts (at_start() true), has no pixel
    that mismatch(picture, rect, prepare()) counts: a screenshot takes a while, so it is
    retried until one falls inside the phase."""
    last = [None]

    def shot_matches():
        ready = prepare()
        wait_for("the phase's start", at_start, 5, 0.002)
        pic, rect = screen_pixels(b, shots)
        last[0] = mismatch(pic, rect, ready)
        return last[0] == 0

    try:
        wait_for("a screenshot with %s" % what, shot_matches, 30, 0)
    except Timeout:
        raise AssertionError("%s on the screen: %d pixels differ from the renderer's"
                             % (what, last[0]))


def cursor_mismatch(shot, rect, canvas, cell, colour, rows):
    """Pixels of the screenshot around the cursor's cell (col, row) that differ from the
    canvas as the browser shows it (each device pixel away from the edges between the
    picture's pixels shows the one it lies in) with the cursor's two scan lines in colour, or
    without them when colour is None."""
    (sw, sh, rgb), (l, t, r, bt), (cw, ch, rgba) = shot, rect, canvas
    fh = ch // rows
    first = fh - 3 if fh >= 14 else fh - 2
    sx, sy = (r - l) / cw, (bt - t) / ch
    col, row = cell
    bad, total = 0, 0
    for y in range(max(0, int(t + (row - 2) * fh * sy)), min(sh, int(t + (row + 1) * fh * sy))):
        py = inside_pixel(y, t, bt, ch)
        if py is None:
            continue
        for x in range(max(0, int(l + (col - 2) * 8 * sx)), min(sw, int(l + (col + 1) * 8 * sx))):
            px = inside_pixel(x, l, r, cw)
            if px is None:
                continue
            want = tuple(rgba[4 * (py * cw + px):4 * (py * cw + px) + 3])
            if colour and px // 8 == col - 1 and py // fh == row - 1 and \
                    first <= py % fh < first + 2:
                want = colour
            total += 1
            bad += tuple(rgb[3 * (y * sw + x):3 * (y * sw + x) + 3]) != want
    assert total > 0, "the cursor's cell is not on the screenshot"
    return bad


def case_cursor(site, work):
    """The text cursor is an element over the canvas: hidden where it would change no pixel,
    else on the cursor's cell in its foreground colour, blinking at the PC's rate, and on the
    screen exactly where and as the renderer draws it."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        to_stage(b)
        # Stage 1 starts with the cursor on a block of its own colour: nothing to show.
        wait_for("no cursor over the block", lambda: b.eval("window.quimbaro.cursorBox()") is None)
        x = figure_column(b)
        b.key("4", "Numpad4")  # now the cursor shows: on the figure, in its colour
        wait_for("a step back", lambda: figure_column(b) == x - 1)
        # The element is where the program's cursor was at its last picture: the game moves the
        # cursor while it draws a tick, so that is the state to wait for.
        def placed():
            box, (col, row) = b.eval("[window.quimbaro.cursorBox(), window.quimbaro.cursor()]")
            return box and (box["x"], box["y"], box["w"], box["h"]) == (
                (col - 1) * 8, (row - 1) * 16 + 13, 8, 2) and (box, col, row)
        box, col, row = wait_for("the cursor on the program's cursor cell", placed)
        colour = VGA[b.eval("window.quimbaro.attr(%d, %d)" % (col, row)) & 15]
        assert box["colour"] == "#%02x%02x%02x" % colour, (box, colour)
        assert abs(box["half"] - CURSOR_HALF_MS) < 1e-3, box
        assert not b.eval("document.getElementById('cursor').hidden")

        # It blinks: both phases come, each as the program's clock says, each drawn as such.
        probe = """(function () {
            var c = window.quimbaro.cursorBox(), e = document.getElementById('cursor');
            var d = e.getContext('2d').getImageData(0, 0, e.width, e.height).data, lit = 0;
            for (var i = 3; i < d.length; i += 4) lit += d[i] === 255 ? 1 : 0;
            var t = (performance.now() - c.origin) % (2 * c.half);
            var want = Math.floor((performance.now() - c.origin) / c.half) % 2 === 0;
            return [c.on, want, lit === d.length / 4, lit === 0, [d[0], d[1], d[2]],
                    Math.min(t % c.half, c.half - t % c.half), t % c.half];
        })()"""
        for on in (True, False):
            def phase():
                v = b.eval(probe)
                # Away from a phase's edge, where a timer may not have fired yet.
                return v if v[0] is on and v[5] > 10 else None
            v = wait_for("the cursor's %s phase" % on, phase, 5, 0.005)
            assert v[1] is on, "the cursor's phase is not the program clock's: %r" % v
            assert (v[2] and tuple(v[4]) == colour) if on else v[3], v

        # On the page's screen, pixel for pixel where the renderer's cursor is, in both phases;
        # a screenshot takes a while, so it is retried until one falls inside the phase.
        shots = os.path.join(work, "shot.png")
        for on in (True, False):
            screenshot_in_phase(
                b, shots, "the cursor %s" % ("on" if on else "off"),
                lambda: (lambda v: v[0] is on and v[6] < 15)(b.eval(probe)),
                lambda pic, rect, canvas: cursor_mismatch(pic, rect, canvas, (col, row),
                                                          colour if on else None, 25),
                b.canvas)
        check_no_console_errors(b)
    finally:
        b.close()


def box_mismatch(shot, rect, canvas, box, colour):
    """Pixels of the screenshot inside box (x0, y0, x1, y1 in the picture's pixels) that
    differ from the canvas as the browser shows it, or from colour when colour is given; only
    device pixels away from the edges between the picture's pixels count."""
    (sw, sh, rgb), (l, t, r, bt), (cw, ch, rgba) = shot, rect, canvas
    x0, y0, x1, y1 = box
    bad, total = 0, 0
    for y in range(max(0, int(t + y0 * (bt - t) / ch)), min(sh, int(t + y1 * (bt - t) / ch) + 1)):
        py = inside_pixel(y, t, bt, ch)
        if py is None or not y0 <= py < y1:
            continue
        for x in range(max(0, int(l + x0 * (r - l) / cw)), min(sw, int(l + x1 * (r - l) / cw) + 1)):
            px = inside_pixel(x, l, r, cw)
            if px is None or not x0 <= px < x1:
                continue
            want = colour or tuple(rgba[4 * (py * cw + px):4 * (py * cw + px) + 3])
            total += 1
            bad += tuple(rgb[3 * (y * sw + x):3 * (y * sw + x) + 3]) != want
    assert total > 0, "the box %r is not on the screenshot" % (box,)
    return bad


def case_blink(site, work):
    """Blinking text blinks over the canvas, never in it: the canvas holds its on phase, and a
    layer over it shows the blinking cells' background in the off phase, as the program's
    clock says. The layer covers every blinking cell and nothing that does not blink, and on
    the screen the text is the renderer's picture in both phases."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
        b.key("Space")
        b.wait_text("Presione cualquier tecla")  # the title's line blinks
        cells = b.eval("""(function () {
            var rows = window.quimbaro.text().split('\\n'), out = [];
            for (var y = 1; y <= 25; y++)
                for (var x = 1; x <= 80; x++)
                    out.push([x, y, window.quimbaro.attr(x, y), (rows[y - 1] || '')[x - 1] || ' ']);
            return out;
        })()""")
        blinking = {(x, y): a for x, y, a, c in cells
                    if a & 0x80 and c != " " and (a & 15) != ((a >> 4) & 7)}
        assert blinking, "nothing blinks on the title"
        box = wait_for("the blinking text's layer", lambda: b.eval("window.quimbaro.blinkBox()"))
        assert abs(box["half"] - 2 * CURSOR_HALF_MS) < 1e-3, box
        runs = [box["runs"][i:i + 5] for i in range(0, len(box["runs"]), 5)]
        covered = {}
        for x, y, w, h, rgb in runs:
            assert x % 8 == 0 and w % 8 == 0 and y % 16 == 0 and h == 16, runs
            for cx in range(x // 8 + 1, (x + w) // 8 + 1):
                covered[(cx, y // 16 + 1)] = rgb
        for cell, a in blinking.items():
            bg = VGA[(a >> 4) & 7]
            assert covered.get(cell) == bg[0] << 16 | bg[1] << 8 | bg[2], (cell, a, runs)
        for x, y, a, c in cells:
            if (x, y) in covered and (x, y) not in blinking:
                assert c == " ", "the layer hides a cell that does not blink: %r" % ((x, y, a, c),)
        # Each phase copies the whole layer: a run ends at most one blank beyond its text.
        for x, y, w, h, rgb in runs:
            first, last, row = x // 8 + 1, (x + w) // 8, y // 16 + 1
            assert (first, row) in blinking or (first + 1, row) in blinking, runs
            assert (last, row) in blinking or (last - 1, row) in blinking, runs

        # The canvas holds the on phase: the blinking cells' glyphs in their colour.
        canvas = b.canvas()
        cw, rgba = canvas[0], canvas[2]
        (bx, by), a = next(iter(blinking.items()))
        fg = VGA[a & 15]
        assert any(tuple(rgba[4 * ((by - 1) * 16 + yy) * cw + 4 * ((bx - 1) * 8 + xx):][:3]) == fg
                   for yy in range(16) for xx in range(8)), "the canvas lacks the blinking glyph"

        # Both phases come as the program's clock says, and on the screen each is the
        # renderer's picture: the canvas in the on phase, the background in the off phase.
        probe = """(function () {
            var c = window.quimbaro.blinkBox(), t = (performance.now() - c.origin) % c.half;
            return [c.on, Math.floor((performance.now() - c.origin) / c.half) % 2 === 0,
                    Math.min(t, c.half - t), t];
        })()"""
        shots = os.path.join(work, "shot.png")
        for on in (True, False):
            v = wait_for("the %s phase" % on, lambda: (lambda v: v[0] is on and v[2] > 10 and v)(
                b.eval(probe)), 5, 0.005)
            assert v[1] is on, "the blink's phase is not the program clock's: %r" % v
            assert b.canvas() == canvas, "the canvas changed with the blink's phase"
            screenshot_in_phase(
                b, shots, "the blinking text %s" % ("on" if on else "off"),
                lambda: (lambda v: v[0] is on and v[3] < 30)(b.eval(probe)),
                lambda pic, rect, _: sum(
                    box_mismatch(pic, rect, canvas, (x, y, x + w, y + h),
                                 None if on else (rgb >> 16, rgb >> 8 & 255, rgb & 255))
                    for x, y, w, h, rgb in runs))
        check_no_console_errors(b)
    finally:
        b.close()


def emulate(b, width, height, scale=1, touch=False):
    """The page's viewport as a desktop's or, with touch, a phone's (before the page loads:
    the page picks its keypad by the pointer it finds)."""
    b.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
           deviceScaleFactor=scale, mobile=touch)
    b.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5 if touch else 1)


def page_layout(b):
    """Where the shown screen, the keypad and the header are, in CSS pixels, and what else
    the page's state says about them."""
    return b.eval("""(function () {
        function box(id) {
            var e = document.getElementById(id), r = e.getBoundingClientRect();
            return e.offsetParent === null && e !== document.fullscreenElement ? null
                : [r.left, r.top, r.right, r.bottom];
        }
        var f = document.fullscreenElement, d = document.documentElement;
        return { view: box('view'), keypad: box('keypad'),
                 header: f ? 0 : document.querySelector('header').getBoundingClientRect().bottom,
                 width: innerWidth, height: innerHeight,
                 scrolls: d.scrollHeight > innerHeight || d.scrollWidth > innerWidth,
                 full: f ? f.id : null,
                 keypadInFull: !!(f && f.contains(document.getElementById('keypad'))) };
    })()""")


def check_fills(l, what):
    """The screen at 4:3 fills at least 90 % of the space the page leaves it (beside or
    below the keypad, under the header), whichever side binds, and stays inside it."""
    v, k = l["view"], l["keypad"]
    assert v, "%s: no screen shown: %r" % (what, l)
    left, top, right, bottom = 0, l["header"], l["width"], l["height"]
    if k:
        if k[0] >= v[2] - 1:  # beside
            right = k[0]
        else:
            assert k[1] >= v[3] - 1, "%s: the keypad overlaps the screen: %r" % (what, l)
            bottom -= k[3] - k[1]
        assert k[2] <= l["width"] + 1 and k[3] <= l["height"] + 1, \
            "%s: the keypad is outside the viewport: %r" % (what, l)
    w, h = v[2] - v[0], v[3] - v[1]
    assert abs(w * 3 - h * 4) <= 8, "%s: the screen is %gx%g, not 4:3" % (what, w, h)
    assert v[0] >= left - 1 and v[1] >= top - 1 and v[2] <= right + 1 and v[3] <= bottom + 1, \
        "%s: the screen %r leaves its free space %r" % (what, v, (left, top, right, bottom))
    fill = max(w / (right - left), h / (bottom - top))
    assert fill >= 0.9, "%s: the screen %gx%g fills %.0f %% of its free space %gx%g" % (
        what, w, h, 100 * fill, right - left, bottom - top)
    assert not l["scrolls"], "%s: the page needs scrolling: %r" % (what, l)


def enter_full_screen(b):
    b.call("Runtime.evaluate", expression="document.getElementById('fullscreen').click()",
           userGesture=True)
    return wait_for("full screen", lambda: (lambda l: l["full"] and l)(page_layout(b)), 10)


def full_screen_layout(b):
    """The layout once full screen has been entered and the page has laid itself out."""
    enter_full_screen(b)
    last = [None]

    def settled():
        last[0] = page_layout(b)
        try:
            check_fills(last[0], "")
            return last[0]
        except AssertionError:
            return None

    try:
        return wait_for("the screen laid out in full screen", settled, 10)
    except Timeout:
        return last[0]


def case_wakes(site, work):
    """While the page blinks the cursor, the program's idle wakes come in the blink's own
    task, each just after a phase boundary of the cursor (a wake of their own would fall
    anywhere in the phase), and still about four a second, not one a phase."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
        b.key("Space")
        b.wait_text("Presione cualquier tecla")
        wait_for("a cursor over the canvas", lambda: b.eval("!!window.quimbaro.cursorBox()"))
        # The end of each of the program's waits: when it came, and how long after the last
        # phase boundary of the cursor.
        b.eval("""(function () {
            var q = Module.qb, w = q.wake;
            window.__wakes = [];
            Object.defineProperty(q, 'wake', { configurable: true,
                get: function () { return w; },
                set: function (v) {
                    var c = window.quimbaro.cursorBox(), now = performance.now();
                    if (w && !v && c) window.__wakes.push([now, (now - c.origin) % c.half]);
                    w = v;
                } });
        })()""")

        def aligned():
            last = b.eval("window.__wakes.slice(-10)")
            return len(last) == 10 and sum(off < 3 for t, off in last) >= 8 and last
        try:
            last = wait_for("ten wakes at the cursor's phases", aligned, 30, 0.2)
        except Timeout:
            raise AssertionError("the program's wakes are not at the cursor's phases: %r" %
                                 b.eval("window.__wakes.slice(-10)"))
        # Once the loop sleeps its longest (the first sleeps after the title are short).
        gaps = sorted(q[0] - p[0] for p, q in zip(last, last[1:]))
        assert gaps[len(gaps) // 2] >= 200, "the program woke at %r" % (last,)
        check_no_console_errors(b)
    finally:
        b.close()


def case_saver(site, work):
    """The screensaver, ten seconds after "p": its squares move at about a picture a display
    frame (a loose bound, over two seconds, waited for), never more pictures than frames, and
    a key brings the stage back."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        to_stage(b)
        b.key("p")
        wait_for("the screensaver", lambda: canvas_size(b) == (640, 480), 30)
        # The pictures the program sends, and the display's frames, as times.
        b.eval("""(function () {
            var show = Module.qb.show;
            window.__shows = [];
            window.__frames = [];
            Module.qb.show = function () {
                window.__shows.push(performance.now());
                show.apply(null, arguments);
            };
            (function f(t) { window.__frames.push(t); requestAnimationFrame(f); })(0);
        })()""")

        def steady():
            r = b.eval("""(function () {
                var f = window.__frames, s = window.__shows, n = f.length;
                if (n < 122) return null;
                var a = f[n - 121], z = f[n - 1];
                return [s.filter(function (t) { return t >= a && t < z; }).length, 120];
            })()""")
            return r and 0.75 * r[1] <= r[0] <= r[1] + 2 and r
        try:
            wait_for("a picture about every display frame", steady, 30, 0.5)
        except Timeout:
            raise AssertionError("pictures in the last 120 display frames: %r" % b.eval(
                "[window.__shows.length, window.__frames.length]"))
        b.key("Space")
        wait_for("the stage again", lambda: canvas_size(b) == (640, 400) and
                 figure_column(b) > 0, 10)
        check_no_console_errors(b)
    finally:
        b.close()


def case_fill(site, work):
    """On a large display the screen fills the page's free space, in full screen too, and its
    pixels stay sharp: only device pixels over an edge between two of the picture's pixels
    mix colours."""
    b = Browser()
    try:
        emulate(b, 1920, 955)
        b.open(site.url("index.html"))
        to_stage(b)
        check_fills(page_layout(b), "1920 x 955")

        # The rows checked: the figure's and those around it, the same in the picture before
        # and after the screenshot (the game goes on meanwhile).
        shot = os.path.join(work, "shot.png")
        band = (19, 23)

        def rows_of(c):
            return c[2][4 * c[0] * (band[0] * 16):4 * c[0] * (band[1] * 16)]

        # The cursor is a layer of its own, and a picture taken between two ticks' calls may
        # show it on the figure's cell for a moment: every box it was given while the shot
        # was taken is left out, with the one it had before.
        b.eval("""(function () {
            var q = Module.qb, shown = q.cursor;
            window.__cursors = [];
            q.cursor = function () {
                shown.apply(null, arguments);
                window.__cursors.push(window.quimbaro.cursorBox());
            };
        })()""")

        def still_shot():
            b.eval("window.__cursors = [window.quimbaro.cursorBox()]")
            before = b.canvas()
            taken = screen_pixels(b, shot)
            after = b.canvas()
            boxes = [c for c in b.eval("window.__cursors") if c]
            return rows_of(before) == rows_of(after) and (before, taken, boxes)

        canvas, taken, boxes = wait_for("a still picture", still_shot, 30, 0.05)
        (sw, sh, rgb), (l, t, r, bt) = taken
        cw, ch, rgba = canvas
        assert r - l > 2 * cw * 0.8, "not enlarged: %r" % ((l, t, r, bt),)

        def under_cursor(px, py):
            return any(c["x"] - 1 <= px <= c["x"] + c["w"] and c["y"] - 1 <= py <= c["y"] + c["h"]
                       for c in boxes)

        # The figure's rows and those around it.
        checked = bad = 0
        colours = {}
        for y in range(int(t + (bt - t) * band[0] / 25), int(t + (bt - t) * band[1] / 25)):
            py = inside_pixel(y, t, bt, ch)
            if py is None:
                continue
            for x in range(max(0, l), min(sw, r)):
                px = inside_pixel(x, l, r, cw)
                if px is None or under_cursor(px, py):
                    continue
                want = tuple(rgba[4 * (py * cw + px):4 * (py * cw + px) + 3])
                checked += 1
                colours[want] = colours.get(want, 0) + 1
                bad += tuple(rgb[3 * (y * sw + x):3 * (y * sw + x) + 3]) != want
        # Enough of them, of the wall and of the figure's and the ground's colours.
        assert checked > 20000 and len([n for n in colours.values() if n > 100]) >= 2, \
            (checked, colours)
        assert bad == 0, "%d of %d device pixels inside a picture pixel are not its colour" % (
            bad, checked)

        check_fills(full_screen_layout(b), "full screen at 1920 x 955")
        check_no_console_errors(b)
    finally:
        b.close()


def case_phone(site, work):
    """On a phone, upright and on its side, the screen fills the space the keypad leaves
    without scrolling, the keypad beside it when the page is wider than tall; full screen
    shows the keypad with the screen."""
    for width, height in ((390, 844), (844, 390)):
        what = "%d x %d" % (width, height)
        b = Browser()
        try:
            emulate(b, width, height, 3, touch=True)
            b.open(site.url("index.html"))
            wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
            l = page_layout(b)
            assert l["keypad"], "%s: no keypad on a touch screen" % what
            beside = l["keypad"][0] >= l["view"][2] - 1
            assert beside == (width > height), "%s: keypad beside: %s" % (what, beside)
            check_fills(l, what)
            l = full_screen_layout(b)
            assert l["full"] == "game" and l["keypadInFull"], "%s: full screen: %r" % (what, l)
            check_fills(l, "full screen at " + what)
            # The keypad's keys reach the program in full screen: Espacio leaves the intro.
            b.eval("""(function () {
                var k = document.querySelector('#keypad button[data-key="32"]');
                k.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }));
            })()""")
            wait_for("the title after the keypad's Espacio", lambda: canvas_size(b) == (640, 400),
                     20)
            check_no_console_errors(b)
        finally:
            b.close()


def stage_link(b, name):
    """The bytes behind the page's download link of a saved stage, or None."""
    return b.eval("""(function () {
        var a = Array.from(document.querySelectorAll('#stage-list a[download]'))
            .find(function (a) { return a.download === %r; });
        if (!a) return null;
        return fetch(a.href).then(function (r) { return r.arrayBuffer(); }).then(function (b) {
            return Array.from(new Uint8Array(b));
        });
    })()""" % name)


def case_editor(site, work):
    """A stage saved in the editor page survives a reload and downloads as the desktop
    editor's file; a reload during a later save keeps it."""
    b = Browser()
    try:
        b.open(site.url("editor.html"))
        b.wait_text("Activa el menú")
        assert stage_link(b, "etapa7.pas") is None
        b.keys("p p a Right c t")
        b.key("Esc")
        b.key("1")
        b.wait_text("número de etapa")
        b.keys("7 Enter")
        b.wait_text("seguro")
        b.key("s")
        wait_for("the saved stage in the list", lambda: stage_link(b, "etapa7.pas"), 30)
        record = b.eval("window.quimbaro.record()")
        saved = bytes(stage_link(b, "etapa7.pas"))

        folder = os.path.join(work, "desktop")
        os.makedirs(folder)
        r = run_desktop(os.environ["BREVANTO_BIN"], folder, record)
        assert r.returncode in (0, 3), r.stderr
        with open(os.path.join(folder, "etapa7.pas"), "rb") as f:
            desktop = f.read()
        assert saved == desktop, "the page saved other bytes than the desktop editor"

        b.reload()
        b.wait_text("Activa el menú")
        assert bytes(stage_link(b, "etapa7.pas") or []) == desktop, "lost on reload"

        # Another stage into the same file; the page is reloaded halfway through its save.
        b.keys("m m m m")
        b.key("Esc")
        b.key("1")
        b.wait_text("número de etapa")
        b.keys("7 Enter")
        b.wait_text("seguro")
        b.key("s")

        def halfway():
            for line in b.text().split("\n"):
                if "terminado" in line:
                    n = line.split("%")[0].strip()
                    return n.isdigit() and 30 <= int(n) <= 90
            return False

        wait_for("the save to be halfway", halfway, 20, 0.05)
        b.reload()
        b.wait_text("Activa el menú")
        assert bytes(stage_link(b, "etapa7.pas") or []) == desktop, \
            "a reload during a save changed the saved stage"
        check_no_console_errors(b)
    finally:
        b.close()


def stored_lists(b):
    """The editor page's lists: (stages it opens, other stored files), each as shown."""
    return b.eval("""[Array.from(document.querySelectorAll('#stage-list a[download]'))
                         .map(function (a) { return a.textContent; }),
                      document.getElementById('others').hidden ? [] :
                      Array.from(document.querySelectorAll('#other-list a[download]'))
                         .map(function (a) { return a.textContent; })]""")


def click_delete(b, name):
    b.eval("""Array.from(document.querySelectorAll('#saved button.delete'))
              .find(function (d) { return d.dataset.name === %s; }).click()""" % json.dumps(name))
    wait_for("the question", lambda: b.eval("document.getElementById('delete-dialog').open"), 5)
    asked = b.eval("document.getElementById('delete-dialog').textContent")
    assert "Borrar" in asked and "¿" in asked, asked
    return asked


def case_stored(site, work):
    """The editor page lists every file stored in the browser, those its editor cannot open
    apart and named escaped, and deletes one after a question, for good."""
    b = Browser()
    try:
        b.open(site.url("editor.html"))
        b.wait_text("Activa el menú")
        folder = os.path.join(work, "stored")
        os.makedirs(folder)
        files = {"etapa3.pas": b"1" * 80 + b"\r\n", "etapa12.pas": b"3\r\n",
                 "notas.txt": b"hola\n", "etapa\u202ex.pas": b"2\r\n"}
        for n, data in files.items():
            with open(os.path.join(folder, n), "wb") as f:
                f.write(data)
        b.set_files("#files-input", [os.path.join(folder, n) for n in files])
        want = (["etapa3.pas", "etapa12.pas"], ["etapa\\u202Ex.pas", "notas.txt"])
        wait_for("the stored files listed", lambda: tuple(stored_lists(b)) == want, 20)
        assert "no la abre" in b.eval("document.getElementById('messages').textContent")

        # Cancelled, nothing goes; confirmed, the file goes from the list and from storage.
        asked = click_delete(b, "etapa3.pas")
        assert "etapa3.pas" in asked, asked
        b.eval("document.getElementById('delete-no').click()")
        wait_for("the question closed", lambda: not b.eval(
            "document.getElementById('delete-dialog').open"), 5)
        assert tuple(stored_lists(b)) == want, stored_lists(b)
        click_delete(b, "etapa3.pas")
        b.eval("document.getElementById('delete-yes').click()")
        left = (["etapa12.pas"], want[1])
        wait_for("the stage deleted", lambda: tuple(stored_lists(b)) == left, 10)
        click_delete(b, "notas.txt")
        b.eval("document.getElementById('delete-yes').click()")
        left = (["etapa12.pas"], ["etapa\\u202Ex.pas"])
        wait_for("the other file deleted", lambda: tuple(stored_lists(b)) == left, 10)
        # Stored for good: a reload finds what is left, and only that.
        wait_for("storage written", lambda: b.eval("!window.quimbaro.syncing()"), 10)
        b.reload()
        b.wait_text("Activa el menú")
        wait_for("the list after a reload", lambda: tuple(stored_lists(b)) == left, 10)
        check_no_console_errors(b)
    finally:
        b.close()


def case_hostile(site, work):
    """Bad files opened in the page get their messages, as on the desktop, and the page goes
    on working: a file too big to be a stage, a stage of random bytes, a missing stage."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        folder = os.path.join(work, "hostile")
        os.makedirs(folder)
        files = {
            "etapas.dat": b"basura.pas\r\n",
            "etapa1.dat": b"1\r\n",
            "basura.pas": bytes((i * 7919 + 13) % 256 for i in range(5000)),
            "enorme.pas": b"1" * (1 << 20) + b"1",
        }
        for n, data in files.items():
            with open(os.path.join(folder, n), "wb") as f:
                f.write(data)
        runs = lambda: int(b.eval("document.body.dataset.runs"))
        b.set_files("#files-input", [os.path.join(folder, n) for n in files])
        messages = lambda: b.eval("document.getElementById('messages').textContent")
        wait_for("the refusal of the big file", lambda: "enorme.pas" in messages())
        wait_for("the campaign to open", lambda: "Campaña abierta: 3 archivos" in messages())
        wait_for("the program to start on the campaign", lambda: runs() == 2)
        # The random stage plays (whatever it draws); ESC ends the game normally.
        wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
        b.key("Space")
        b.wait_text("Versi")
        b.keys("a l r c n")
        b.wait_text("instrucciones")
        b.key("n")
        wait_for("the stage", lambda: "instrucciones" not in b.text())
        b.key("Esc")
        wait_for("the end line", lambda: b.eval("document.body.dataset.state") == "ended")

        # A campaign naming stages that are not there: said as soon as the files are open,
        # each name as the desktop's messages show it (a terminal's escape sequence, a byte
        # that is no UTF-8, a bell), the one that is there not named.
        os.remove(os.path.join(folder, "enorme.pas"))
        with open(os.path.join(folder, "etapas.dat"), "wb") as f:
            f.write(b"falta.pas\r\nbasura.pas\n\x1b[1m\xa4\x07.pas\rfalta.pas\r\n" +
                    b"x" * 40 + b".pas\r\n\x1atras.pas\r\n")
        r = run_desktop(os.environ["QUIMBARO_BIN"], folder, "wait:100 Space wait:100 a l r c n N\n")
        assert r.returncode == 1 and "falta.pas" in r.stderr, r.stderr
        desktop_message = r.stderr.strip().splitlines()[-1]
        b.set_files("#files-input", [os.path.join(folder, n) for n in
                                     ("etapas.dat", "etapa1.dat", "basura.pas")])
        wait_for("the program to start again", lambda: runs() == 3, 20)
        said = messages()  # already there as the program starts
        # Names end at CR, LF or CR LF and keep 30 bytes; the list ends at a Ctrl-Z.
        for part in ("«falta.pas» (línea 1, falta)", "«\\x1B[1m\\xA4\\x07.pas» (línea 3, falta)",
                     "«%s» (línea 5, falta; la línea es más larga" % ("x" * 30)):
            assert part in said, "%r not in %r" % (part, said)
        assert "basura" not in said and said.count("falta.pas") == 1, said
        assert "tras" not in said and "x" * 31 not in said, said
        assert b.eval("!document.getElementById('builtin').hidden"), "no way back offered"
        wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
        b.key("Space")
        b.wait_text("Versi")
        b.keys("a l r c n")
        b.wait_text("instrucciones")
        b.key("n")
        wait_for("the end line", lambda: b.eval("document.body.dataset.state") == "ended")
        shown = b.eval("document.getElementById('ended-text').textContent")
        assert desktop_message in shown, "page: %r, desktop: %r" % (shown, desktop_message)

        # Starting again goes back to the game's own campaign, which plays its first stage.
        b.eval("document.getElementById('restart').click()")
        wait_for("the program to start again", lambda: runs() == 4, 20)
        to_stage(b)
        assert b.eval("document.getElementById('builtin').hidden")
        check_no_console_errors(b)
    finally:
        b.close()


def short_stage():
    """A floor on row 23 and the start at column 76 of row 22: four steps right win it."""
    rows = [b"0"] * 23
    rows[21] = b"1" * 75 + b"3" + b"1" * 4
    rows[22] = b"2" * 80
    return b"".join(r + b"\r\n" for r in rows)


def case_stage(site, work):
    """A stage put into the editor page's storage is played alone from its "Jugar esta
    etapa" link: at once, in the colours the link's page asks for, as the desktop's
    quimbaro --stage shows it; four steps right win it and end the program normally."""
    folder = os.path.join(work, "stage")
    os.makedirs(folder)
    with open(os.path.join(folder, "etapa9.pas"), "wb") as f:
        f.write(short_stage())
    b = Browser()
    try:
        b.open(site.url("editor.html"))
        b.wait_text("Activa el menú")
        b.set_files("#files-input", [os.path.join(folder, "etapa9.pas")])
        wait_for("the stage in the list", lambda: stage_link(b, "etapa9.pas"), 30)
        href = b.eval("""(function () {
            var li = Array.from(document.querySelectorAll('#stage-list li')).find(function (l) {
                return l.querySelector('a').download === 'etapa9.pas'; });
            var a = li && li.querySelector('a.play-stage');
            return a ? a.textContent + '|' + a.getAttribute('href') : null; })()""")
        assert href and href.startswith("Jugar esta etapa|"), href
        r = run_desktop(os.environ["QUIMBARO_BIN"], folder, "wait:100 snap\n", "--stage",
                        "etapa9.pas", "--colors", "nlpa")
        assert r.returncode == 3, r.stderr
        with open(os.path.join(folder, "out.txt"), encoding="utf-8") as f:
            desktop = [l for l in f.read().split("\n")[1:26]]
        b.open(site.url(href.split("|", 1)[1] + "&colores=nlpa&seed=4"))
        # The figure is drawn with its row, before the rows below it: the whole screen is
        # what is waited for.
        wait_for("the stage at once", lambda: figure_column(b) == 76, 30)
        try:
            wait_for("the stage as the desktop shows it",
                     lambda: b.text().split("\n")[:25] == desktop, 10)
        except Timeout:
            raise AssertionError("the page shows another stage:\n%s" % b.text())
        assert canvas_size(b) == (640, 400), "no stage screen: %r" % (canvas_size(b),)
        assert b.eval("window.quimbaro.attr(76, 22)") == 0x0E, "figure not yellow on black"

        b.keys("6 6 6 6")
        wait_for("the end line", lambda: b.eval("document.body.dataset.state") == "ended")
        shown = b.eval("document.getElementById('ended-text').textContent")
        assert shown == "El programa terminó.", shown
        check_no_console_errors(b)
    finally:
        b.close()


def case_verdict(site, work):
    """The editor page's panel beside the screen follows the stage in the grid as the
    desktop editor's --check-live status does: no start, then a floor and a start that can
    be won, then a pit that closes the way; the screen keeps its place and size."""
    b = Browser()
    try:
        b.open(site.url("editor.html"))
        b.wait_text("Activa el menú")
        panel = lambda: b.eval("document.getElementById('verdict-text').textContent")
        place = lambda: b.eval("document.getElementById('verdict-place').textContent")
        wait_for("the empty stage's verdict",
                 lambda: panel() == 'No se puede jugar: falta el inicio ("m")', 30)
        assert b.eval("!document.getElementById('verdict').hidden"), "the panel is hidden"
        box = lambda: b.eval("(function () { var r = document.getElementById('view')"
                             ".getBoundingClientRect(), p = document.getElementById('verdict')"
                             ".getBoundingClientRect(); return [r.right <= p.left, r.top < p.bottom]; })()")
        assert box() == [True, True], "the panel is not beside the screen: %r" % box()
        steps = [
            ("Down " * 22 + "p " * 80 + "Up " + "Left " * 40 + "m", "Se puede ganar: ",
             "Columna 41, fila 22"),
            ("Down " + "Right " * 10 + "Space " * 6, "Sin salida", "Columna 57, fila 23"),
        ]
        shown = lambda: b.eval("!document.getElementById('show-solution').hidden")
        view = lambda what: b.eval("(function () { var d = document.getElementById('solution')"
                                   ".contentDocument; return d && d.body ? %s : null; })()" % what)
        for keys, want, at in steps:
            b.keys(keys)
            wait_for("the verdict %s at %s" % (want, at),
                     lambda: place() == at and panel().startswith(want), 30)
            wait_for("the solution's control", lambda: shown() == want.startswith("Se puede"))
            if not shown():
                continue
            # "Ver la solución": the game beside the editor plays the stage with the keys the
            # checker found, and wins it (the program ends with exit code 0).
            b.eval("document.getElementById('show-solution').click()")
            wait_for("the solution to win", lambda: view(
                "d.getElementById('ended-text') && d.body.dataset.state + '|' + "
                "d.getElementById('ended-text').textContent") ==
                "ended|El programa terminó.", 60)

        # The desktop editor, on the page's own keys, comes to the same verdict.
        folder = os.path.join(work, "verdict")
        os.makedirs(folder)
        r = run_desktop(os.environ["BREVANTO_BIN"], folder,
                        b.eval("window.quimbaro.record()") + "wait:1000 snap\n", "--check-live")
        assert r.returncode in (0, 3), r.stderr
        with open(os.path.join(folder, "out.txt"), encoding="utf-8") as f:
            last = [l for l in f.read().split("\n") if l.startswith("--- status ")][-1]
        line = b.eval("document.getElementById('verdict').dataset.line")
        assert last == "--- status " + line, (last, line)
        assert line.startswith(place() + " | Sin salida desde "), line
        assert panel().startswith("Sin salida: llega hasta la columna "), panel()
        check_no_console_errors(b)
    finally:
        b.close()


CASES = {n[5:]: f for n, f in globals().items() if n.startswith("case_")}


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in CASES:
        print("usage: web_test.py " + "|".join(sorted(CASES)))
        return 2
    if not chromium_path():
        print("skipped: chromium is not installed")
        return SKIP
    site_dir = build_site()
    site = Site(site_dir)
    work = tempfile.mkdtemp(prefix="quimbaro-webtest-")
    try:
        CASES[sys.argv[1]](site, work)
    finally:
        site.close()
        shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
