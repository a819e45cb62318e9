"""What a picture of the screensaver's kind costs the page's renderer, canvas by canvas: two
squares of noise moving 60 times a second, with the canvas's backing size, low latency or not,
putImageData against drawImage from a canvas or an OffscreenCanvas, a bitmap renderer, a
transferred OffscreenCanvas, one drawn by a dedicated worker (from pixels the main thread
posts, or on the worker's own requestAnimationFrame or timer), WebGL, a video element (from a
generated track or a canvas's stream), requestAnimationFrame against a timer, the damaged
area's size, and the floors of 60 a second that draw nothing: a requestAnimationFrame loop
(the browser's frames) and a timer (the wakes); interleaved over ROUNDS rounds (default 3) of
SECS seconds each (default 6), ONLY a comma-separated list of variants to run. The pages stay
in the folder printed first, for bench/web/trace.py.
Usage: /usr/bin/python3 bench/web/canvas_variants.py
"""
import json
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench import Browser, Site, cpu_percent  # noqa: E402


def page(W, H, S, opts, mode="put", pace="interval", css="", fps=60):
    k = W / 1280.0
    head = """<!doctype html><html><body style="background:#000;margin:0">
<canvas id="c" width="%d" height="%d" style="width:1200px;height:900px;%s"></canvas>
<script>
window.quimbaro = { running: function () { return true; } };
document.body.dataset.state = 'running';
var c = document.getElementById('c');
var n = 0, img = new ImageData(%d, %d), w = new Uint32Array(img.data.buffer);
""" % (W, H, css, S, S)
    if mode == "gl":
        body = """
var gl = c.getContext('webgl', { alpha: false, antialias: false, desynchronized: %s });
var t = gl.createTexture(); gl.bindTexture(gl.TEXTURE_2D, t);
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, %d, %d, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
function sh(type, s) { var o = gl.createShader(type); gl.shaderSource(o, s); gl.compileShader(o); return o; }
var p = gl.createProgram();
gl.attachShader(p, sh(gl.VERTEX_SHADER, 'attribute vec2 a; varying vec2 v; void main(){ v=vec2(a.x*0.5+0.5,0.5-a.y*0.5); gl_Position=vec4(a,0,1);}'));
gl.attachShader(p, sh(gl.FRAGMENT_SHADER, 'precision mediump float; varying vec2 v; uniform sampler2D s; void main(){ gl_FragColor=texture2D(s,v);}'));
gl.linkProgram(p); gl.useProgram(p);
var b = gl.createBuffer(); gl.bindBuffer(gl.ARRAY_BUFFER, b);
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1,-1,1,-1,-1,1,1,1]), gl.STATIC_DRAW);
gl.enableVertexAttribArray(0); gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
function put(x, y) { gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, %d, %d, gl.RGBA, gl.UNSIGNED_BYTE, img.data); }
function end() { gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4); }
""" % ("true" if opts.get("desynchronized") else "false", W, H, S, S)
    elif mode == "xfer":
        body = """var oc = c.transferControlToOffscreen();
var x = oc.getContext('2d', { alpha: false%s });
function put(px, py) { x.putImageData(img, px, py); }
function end() {}
""" % (", desynchronized: true" if opts.get("desynchronized") else "")
    elif mode == "bmr":
        body = """var x = c.getContext('bitmaprenderer');
var o = new OffscreenCanvas(%d, %d); var ox = o.getContext('2d', { alpha: false });
var all = new ImageData(%d, %d);
function put(px, py) { ox.putImageData(all, 0, 0); ox.putImageData(img, px, py); }
function end() { x.transferFromImageBitmap(o.transferToImageBitmap()); }
""" % (W, H, W, H)
    elif mode in ("wpost", "wraf", "wtimer"):
        # The view's canvas drawn by a dedicated worker: its pictures leave from the worker,
        # without a frame of the page's main thread. wpost: the main thread makes each
        # square's pixels and posts them (the buffer transferred, not copied), as the program
        # would; wraf, wtimer: the worker makes them itself, on its own requestAnimationFrame
        # or timer, and tells the main thread its count twice a second.
        worker = """var x = null, S = %d, k = %f;
onmessage = function (e) {
  if (e.data.canvas) {
    x = e.data.canvas.getContext('2d', { alpha: false%s });
    if (MODE === 'wraf') requestAnimationFrame(frame);
    if (MODE === 'wtimer') setInterval(frame, 1000 / %d);
    return;
  }
  for (var i = 0; i < e.data.length; i++) {
    var d = e.data[i];
    x.putImageData(new ImageData(new Uint8ClampedArray(d.px), S, S), d.x, d.y);
  }
};
var n = 0, img = new ImageData(S, S), w = new Uint32Array(img.data.buffer);
function frame() {
  n++;
  for (var i = 0; i < w.length; i++) w[i] = 0xff000000 | (n * 2654435761 + i * 40503);
  x.putImageData(img, Math.round(((n * 46) %% 1000) * k), Math.round(((n * 34) %% 700) * k));
  x.putImageData(img, Math.round((1000 - (n * 46) %% 1000) * k), Math.round((700 - (n * 34) %% 700) * k));
  if (n %% 30 === 0) postMessage(n);
  if (MODE === 'wraf') requestAnimationFrame(frame);
}
""".replace("MODE", json.dumps(mode)) % (S, k, ", desynchronized: true" if opts.get("desynchronized") else "", fps)
        body = """var oc = c.transferControlToOffscreen();
var wk = new Worker(URL.createObjectURL(new Blob([%s], { type: 'text/javascript' })));
wk.postMessage({ canvas: oc }, [oc]);
var batch = [];
function put(px, py) {
  var b = new Uint32Array(w.length); b.set(w);
  batch.push({ px: b.buffer, x: px, y: py });
}
function end() { wk.postMessage(batch, batch.map(function (o) { return o.px; })); batch = []; }
""" % json.dumps(worker)
        if mode != "wpost":
            return head + body + "wk.onmessage = function (e) { n = e.data; };\n</script></body></html>\n"
    elif mode in ("idle_raf", "idle_timer"):
        # The floor of waking 60 times a second: nothing drawn, only counted.
        if mode == "idle_raf":
            tail = "function f() { n++; requestAnimationFrame(f); }\nrequestAnimationFrame(f);\n"
        else:
            tail = "setInterval(function () { n++; }, 1000 / %d);\n" % fps
        return head + tail + "</script></body></html>\n"
    elif mode in ("track", "capture"):
        # The pictures as a video: a video element's frames go to the display from the media
        # pipeline, not as frames of the page. track: each picture a VideoFrame of the whole
        # backing written to a generated video track; capture: a canvas kept out of the page
        # (display: none) drawn as usual, each picture taken by its stream's requestFrame.
        head = head.replace('<canvas id="c"', '<video id="v" muted autoplay playsinline').replace(
            '></canvas>', '></video><canvas id="c" width="%d" height="%d" style="display:none"></canvas>' % (W, H), 1)
        body = """var v = document.getElementById('v');
var x = c.getContext('2d', { alpha: false });
"""
        if mode == "track":
            body += """var gen = new MediaStreamTrackGenerator({ kind: 'video' }), out = gen.writable.getWriter();
v.srcObject = new MediaStream([gen]);
var all = new Uint32Array(%d * %d).fill(0xff000000);
function put(px, py) {
  for (var r = 0; r < %d; r++) all.set(w.subarray(r * %d, (r + 1) * %d), (py + r) * %d + px);
}
function end() {
  out.write(new VideoFrame(all, { format: 'RGBX', codedWidth: %d, codedHeight: %d, timestamp: n * 16667 }));
}
""" % (W, H, S, S, S, W, W, H)
        else:
            body += """var st = c.captureStream(0), tr = st.getVideoTracks()[0];
v.srcObject = st;
function put(px, py) { x.putImageData(img, px, py); }
function end() { tr.requestFrame(); }
"""
    else:
        body = "var x = c.getContext('2d', %s);\n" % ("{ alpha: false%s }" % (", desynchronized: true" if opts.get("desynchronized") else ""))
        if mode == "hidden":
            body += """var h = document.createElement('canvas'); h.width = %d; h.height = %d; h.hidden = true;
document.body.appendChild(h); var hx = h.getContext('2d', { alpha: false });
function put(px, py) { hx.putImageData(img, px, py); x.putImageData(img, px, py); }
function end() {}
""" % (W, H)
        elif mode == "put":
            body += "function put(px, py) { x.putImageData(img, px, py); }\nfunction end() {}\n"
        elif mode == "draw":  # via a hidden canvas of the picture, copied with drawImage
            body += """var o = document.createElement('canvas'); o.width = %d; o.height = %d;
var ox = o.getContext('2d', { alpha: false });
function put(px, py) { ox.putImageData(img, px, py); x.drawImage(o, px, py, %d, %d, px, py, %d, %d); }
function end() {}
""" % (W, H, S, S, S, S)
        elif mode == "offscreen":
            body += """var o = new OffscreenCanvas(%d, %d); var ox = o.getContext('2d', { alpha: false });
function put(px, py) { ox.putImageData(img, px, py); x.drawImage(o, px, py, %d, %d, px, py, %d, %d); }
function end() {}
""" % (W, H, S, S, S, S)
    step = """
function frame() {
  n++;
  for (var i = 0; i < w.length; i++) w[i] = 0xff000000 | (n * 2654435761 + i * 40503);
  put(Math.round(((n * 46) %% 1000) * %f), Math.round(((n * 34) %% 700) * %f));
  put(Math.round((1000 - (n * 46) %% 1000) * %f), Math.round((700 - (n * 34) %% 700) * %f));
  end();
""" % (k, k, k, k)
    if pace == "interval":
        step += "}\nsetInterval(frame, 1000 / %d);\n" % fps
    else:
        step += "requestAnimationFrame(frame);\n}\nrequestAnimationFrame(frame);\n"
    return head + body + step + "</script></body></html>\n"

# name: backing size and squares, "d" low latency, "_pix" enlarged sharp by CSS.
D = {"desynchronized": True}
V = [
  ("hidden640d", page(640, 480, 124, D, mode="hidden", css="image-rendering:pixelated")),
  ("tiny8x8d", page(8, 8, 2, D, css="image-rendering:pixelated")),
  ("xfer640d", page(640, 480, 124, D, mode="xfer", css="image-rendering:pixelated")),
  ("xfer640", page(640, 480, 124, {}, mode="xfer", css="image-rendering:pixelated")),
  ("xfer1280d", page(1280, 960, 248, D, mode="xfer")),
  ("bmr640", page(640, 480, 124, {}, mode="bmr", css="image-rendering:pixelated")),
  ("put1280d", page(1280, 960, 248, D)),
  ("put1280", page(1280, 960, 248, {})),
  ("put640d_pix", page(640, 480, 124, D, css="image-rendering:pixelated")),
  ("put640_pix", page(640, 480, 124, {}, css="image-rendering:pixelated")),
  ("put640d_raf", page(640, 480, 124, D, pace="raf", css="image-rendering:pixelated")),
  ("put1280d_raf", page(1280, 960, 248, D, pace="raf")),
  ("draw640d", page(640, 480, 124, D, mode="draw", css="image-rendering:pixelated")),
  ("offs640d", page(640, 480, 124, D, mode="offscreen", css="image-rendering:pixelated")),
  ("tiny640d", page(640, 480, 8, D, css="image-rendering:pixelated")),
  ("tiny1280d", page(1280, 960, 8, D)),
  ("put640d_wc", page(640, 480, 124, D, css="image-rendering:pixelated;will-change:transform")),
  ("wpost640d", page(640, 480, 124, D, mode="wpost", css="image-rendering:pixelated")),
  ("wpost640", page(640, 480, 124, {}, mode="wpost", css="image-rendering:pixelated")),
  ("wraf640d", page(640, 480, 124, D, mode="wraf", css="image-rendering:pixelated")),
  ("wtimer640d", page(640, 480, 124, D, mode="wtimer", css="image-rendering:pixelated")),
  ("wtimer8x8d", page(8, 8, 2, D, mode="wtimer", css="image-rendering:pixelated")),
  ("idle_raf", page(640, 480, 124, D, mode="idle_raf", css="image-rendering:pixelated")),
  ("idle_timer", page(640, 480, 124, D, mode="idle_timer", css="image-rendering:pixelated")),
  ("track640", page(640, 480, 124, {}, mode="track", css="image-rendering:pixelated")),
  ("capture640", page(640, 480, 124, {}, mode="capture", css="image-rendering:pixelated")),
  ("gl640", page(640, 480, 124, {}, mode="gl", css="image-rendering:pixelated")),
  ("empty", "<!doctype html><html><body style='background:#000'><script>window.quimbaro = { running: function () { return true; } };document.body.dataset.state = 'running';</script></body></html>"),
]
only = os.environ.get("ONLY")
if only:
    V = [v for v in V if v[0] in only.split(",")]
rounds = int(os.environ.get("ROUNDS", "3"))
secs = float(os.environ.get("SECS", "6"))
work = tempfile.mkdtemp(prefix="quimbaro-canvasbench-")
print("pages in %s" % work, flush=True)
for name, html in V:
    os.makedirs(os.path.join(work, name))
    with open(os.path.join(work, name, "index.html"), "w") as f:
        f.write(html)
for r in range(rounds):
    for name, html in V:
        site, b = Site(os.path.join(work, name)), Browser()
        try:
            b.open(site.url("index.html"))
            time.sleep(1.5)
            count = "typeof n === 'number' ? n : 0"
            cnt, t0 = b.eval(count), time.monotonic()
            s = cpu_percent(b, secs)
            fps = (b.eval(count) - cnt) / (time.monotonic() - t0)
            print("round %d %-14s %s, %.1f pictures/s" % (r + 1, name, s, fps), flush=True)
        finally:
            b.close()
            site.close()
