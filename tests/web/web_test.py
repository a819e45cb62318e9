#!/usr/bin/python3
"""The web site in headless Chromium: web_test.py CASE, one CTest test per case.

Builds the site with tools/web-site (into build-web/ of the source folder unless
QUIMBARO_WEB_BUILD names another), serves it on loopback and drives the page through the
DevTools protocol. The desktop programs (QUIMBARO_BIN, BREVANTO_BIN) give the reference
pictures and files. Exit code 77 when emscripten, Chromium or python3-websocket is missing.
"""
import os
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
    """The intro is drawn on the pixel screen, other keys leave it running, Space ends it."""
    b = Browser()
    try:
        b.open(site.url("index.html"))
        wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
        wait_for("the intro's drawing", lambda: any(b.canvas()[2][0::4]), 10)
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
        check_no_console_errors(b)
    finally:
        b.close()


def stage_link(b, name):
    """The bytes behind the page's download link of a saved stage, or None."""
    return b.eval("""(function () {
        var a = Array.from(document.querySelectorAll('#stage-list a'))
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

        # A campaign naming a stage that is not there: the desktop's message, on the page.
        os.remove(os.path.join(folder, "enorme.pas"))
        with open(os.path.join(folder, "etapas.dat"), "wb") as f:
            f.write(b"falta.pas\r\n")
        r = run_desktop(os.environ["QUIMBARO_BIN"], folder, "wait:100 Space wait:100 a l r c n N\n")
        assert r.returncode == 1 and "falta.pas" in r.stderr, r.stderr
        desktop_message = r.stderr.strip().splitlines()[-1]
        b.set_files("#files-input", [os.path.join(folder, n) for n in
                                     ("etapas.dat", "etapa1.dat", "basura.pas")])
        wait_for("the program to start again", lambda: runs() == 3, 20)
        wait_for("the intro", lambda: canvas_size(b) == (640, 480), 30)
        b.key("Space")
        b.wait_text("Versi")
        b.keys("a l r c n")
        b.wait_text("instrucciones")
        b.key("n")
        wait_for("the end line", lambda: b.eval("document.body.dataset.state") == "ended")
        shown = b.eval("document.getElementById('ended-text').textContent")
        assert desktop_message in shown, "page: %r, desktop: %r" % (shown, desktop_message)

        # The page still works: start again.
        b.eval("document.getElementById('restart').click()")
        wait_for("the program to start again", lambda: runs() == 4, 20)
        wait_for("the intro again", lambda: canvas_size(b) == (640, 480), 30)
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
