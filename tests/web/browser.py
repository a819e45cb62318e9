"""Headless Chromium driven through the DevTools protocol, and the site served on loopback.

Every wait has a deadline and polls for the state it wants; nothing here sleeps for a fixed
time to let something happen.
"""
import base64
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

CHROMIUM_FLAGS = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--remote-debugging-port=0", "--window-size=1280,1000", "--hide-scrollbars",
    "--mute-audio", "--no-default-browser-check",
]


def chromium_path():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        p = shutil.which(name)
        if p:
            return p
    return None


class Site:
    """The site folder served by a thread on 127.0.0.1 and a free port."""

    def __init__(self, folder):
        handler = functools.partial(_QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, page=""):
        return "http://127.0.0.1:%d/%s" % (self.port, page)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


class Timeout(AssertionError):
    pass


def wait_for(what, check, deadline_s=20.0, every_s=0.02):
    """Polls check() until it returns something true; fails after deadline_s."""
    start = time.monotonic()
    end = start + deadline_s
    last = None
    while True:
        last = check()
        if last:
            if os.environ.get("QUIMBARO_WEB_TRACE"):
                print("%6.2f s  %s" % (time.monotonic() - start, what))
            return last
        if time.monotonic() > end:
            raise Timeout("timed out waiting for %s" % what)
        time.sleep(every_s)


class Browser:
    def __init__(self, profile=None):
        exe = chromium_path()
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="quimbaro-chromium-")
        flags = CHROMIUM_FLAGS + ["--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.downloads = os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.proc = subprocess.Popen([exe] + flags + ["about:blank"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        port_file = os.path.join(self.profile, "DevToolsActivePort")

        def port():
            if self.proc.poll() is not None:
                raise AssertionError("chromium ended at its start (code %s)" % self.proc.returncode)
            try:
                with open(port_file) as f:
                    first = f.readline().strip()
                return int(first) if first else None
            except (OSError, ValueError):
                return None

        self.port = wait_for("chromium's DevTools port", port, 60)
        targets = wait_for("a page target", lambda: [t for t in self._json("list")
                                                     if t.get("type") == "page"], 30)
        self.ws = websocket.create_connection(targets[0]["webSocketDebuggerUrl"], timeout=60,
                                              suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.console_errors = []
        self.call("Runtime.enable")
        self.call("Log.enable")
        self.call("Page.enable")
        self.call("Browser.setDownloadBehavior", behavior="allow", downloadPath=self.downloads)

    def _json(self, path):
        try:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/%s" % (self.port, path),
                                        timeout=10) as r:
                return json.loads(r.read())
        except OSError:
            return []

    def _note(self, ev):
        m, p = ev.get("method"), ev.get("params", {})
        if m == "Runtime.consoleAPICalled" and p.get("type") in ("error", "assert"):
            self.console_errors.append(" ".join(str(a.get("value", a.get("description", "")))
                                                for a in p.get("args", [])))
        elif m == "Runtime.exceptionThrown":
            d = p.get("exceptionDetails", {})
            self.console_errors.append(d.get("exception", {}).get("description") or d.get("text"))
        elif m == "Log.entryAdded" and p.get("entry", {}).get("level") == "error":
            self.console_errors.append(p["entry"].get("text", "") + " " + p["entry"].get("url", ""))
        self.events.append(ev)

    def call(self, method, **params):
        self.next_id += 1
        my = self.next_id
        self.ws.send(json.dumps({"id": my, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my:
                if "error" in msg:
                    raise AssertionError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            if "method" in msg:
                self._note(msg)

    def pump_events(self):
        """Takes the events that arrived since the last call."""
        self.call("Runtime.evaluate", expression="0")

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                      awaitPromise=True)
        if "exceptionDetails" in r:
            raise AssertionError("page script failed: %s\n%s" % (
                r["exceptionDetails"].get("exception", {}).get("description"), expression))
        return r.get("result", {}).get("value")

    def open(self, url):
        self.call("Page.navigate", url=url)
        self.wait_running()

    def reload(self):
        self.call("Page.reload", ignoreCache=True)
        self.wait_running()

    def wait_running(self, deadline_s=30):
        wait_for("the program to start",
                 lambda: self.eval("!!(window.quimbaro && window.quimbaro.running() && "
                                   "document.body.dataset.state === 'running')"), deadline_s)

    def text(self):
        return self.eval("window.quimbaro.text()") or ""

    def wait_text(self, needle, deadline_s=20):
        return wait_for("%r on the screen" % needle,
                        lambda: needle in self.text() and self.text(), deadline_s)

    def canvas(self):
        """The canvas's pixels: (width, height, RGBA bytes)."""
        v = self.eval("""(function () {
            var c = document.getElementById('screen');
            var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            var s = '', step = 0x8000;
            for (var i = 0; i < d.length; i += step)
                s += String.fromCharCode.apply(null, d.subarray(i, i + step));
            return [c.width, c.height, btoa(s)];
        })()""")
        return v[0], v[1], base64.b64decode(v[2])

    # ---- keys, as the keyboard sends them
    NAMED = {
        "Space": (" ", "Space", 32, " "), "Enter": ("Enter", "Enter", 13, "\r"),
        "Esc": ("Escape", "Escape", 27, ""), "Backspace": ("Backspace", "Backspace", 8, ""),
        "Up": ("ArrowUp", "ArrowUp", 38, ""), "Down": ("ArrowDown", "ArrowDown", 40, ""),
        "Left": ("ArrowLeft", "ArrowLeft", 37, ""), "Right": ("ArrowRight", "ArrowRight", 39, ""),
    }

    def key(self, name, code=None):
        if name in self.NAMED:
            key, kcode, vk, text = self.NAMED[name]
        else:
            key, text = name, name
            if name.isdigit():
                kcode, vk = code or "Digit" + name, 48 + int(name)
                if kcode.startswith("Numpad"):
                    vk = 96 + int(name)
            elif name.isalpha() and len(name) == 1:
                kcode, vk = "Key" + name.upper(), ord(name.upper())
            else:
                kcode, vk = code or "", 0
        down = dict(type="keyDown", key=key, code=kcode, windowsVirtualKeyCode=vk,
                    nativeVirtualKeyCode=vk)
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=kcode,
                  windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)

    def keys(self, names):
        for n in names.split():
            self.key(n)

    def set_files(self, selector, paths):
        doc = self.call("DOM.getDocument")
        node = self.call("DOM.querySelector", nodeId=doc["root"]["nodeId"], selector=selector)
        self.call("DOM.setFileInputFiles", files=list(paths), nodeId=node["nodeId"])

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        try:
            self.ws.close()
        except Exception:
            pass
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
            self.proc.wait(timeout=10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)
