// The page around the program: the canvas, the keys, the files and the program's start and
// end. The program itself (quimbaro.js or brevanto.js) loads after this script and finds its
// settings in Module.
'use strict';
(function () {
  var program = document.body.dataset.program; // "quimbaro" or "brevanto"
  var editor = program === 'brevanto';
  var home = editor ? '/etapas' : '/juego'; // the program's current folder
  // The editor's stages, in the browser's storage: the game page plays one of them alone
  // (index.html?etapa=NAME), read from the same storage.
  var stages = '/etapas';
  // A stage and its winning keys from the editor page's "Ver la solución" (workbench.js),
  // in the address's fragment: played at once, the keys typed at their times.
  var solution = (function () {
    if (editor || location.hash.length < 2) return null;
    try {
      var o = JSON.parse(decodeURIComponent(location.hash.slice(1)));
      return o && typeof o.etapa === 'string' && o.etapa.length <= 8192 &&
        typeof o.guion === 'string' && o.guion.length <= 65536 ? o : null;
    } catch (e) {
      return null;
    }
  })();
  if (solution) document.body.classList.add('solution');
  var storedStage = (function () {
    var n = new URLSearchParams(location.search).get('etapa');
    return !editor && n !== null && /^etapa[^\/\\\0]{0,240}\.pas$/.test(n) && n.indexOf('..') < 0 ? n : null;
  })();
  var maxFileBytes = 1 << 20; // a stage file is under 2 KB; anything this big is not one
  var maxFiles = 200;

  function $(id) { return document.getElementById(id); }
  // The program's picture, pixel for pixel; it is not shown itself (see layout()).
  var canvas = $('screen');
  var ctx = canvas.getContext('2d', { alpha: false });
  // What the page shows: the picture enlarged by whole numbers. A low-latency canvas: its
  // pictures reach the screen without a compositor frame of the page, which halves the
  // browser's cost of each one.
  var view = $('view');
  var viewCtx = view.getContext('2d', { alpha: false, desynchronized: true });
  var game = $('game');
  var box = $('screen-box');
  var messages = $('messages');
  var ended = $('ended');

  // A name from outside (bytes, or a string's UTF-8) as the programs' messages show it.
  function shownBytes(bytes) {
    var p = Module._malloc(bytes.length + 1);
    Module.HEAPU8.set(bytes, p);
    var s = Module.UTF8ToString(Module._qb_escaped_name(p, bytes.length));
    Module._free(p);
    return s;
  }
  function shown(name) { return shownBytes(new TextEncoder().encode(name)); }

  function say(text, error) {
    var p = document.createElement('p');
    p.textContent = text;
    if (error) p.className = 'error';
    messages.appendChild(p);
    while (messages.childNodes.length > 6) messages.removeChild(messages.firstChild);
  }

  // ---------------------------------------------------------------- the picture

  // The picture is shown at 4:3 as large as the page's free space allows, with sharp pixels:
  // the view holds it enlarged by the next whole number at or above the final scale, each
  // pixel a block, and the browser shrinks that smoothly (by less than half) to the size
  // shown, so only the device pixels over an edge between two blocks mix their colours.
  var scaleX = 1, scaleY = 1; // the view's whole-number enlargement of the picture
  function layout() {
    var full = document.fullscreenElement === game;
    var pad = !keypad.hidden;
    game.classList.toggle('beside', pad && window.innerWidth > window.innerHeight);
    var beside = game.classList.contains('beside');
    var w = full ? window.innerWidth : document.documentElement.clientWidth;
    var h = full ? window.innerHeight
                 : window.innerHeight - game.getBoundingClientRect().top - 20; // a message line
    if (beside) w -= keypad.offsetWidth + 8;
    else if (pad) h -= keypad.offsetHeight;
    // The editor's live verdict (workbench.js): beside the screen, or below it on a touch
    // screen, where the keypad takes the side.
    var panel = $('verdict'), side = !!panel && !panel.hidden && !pad;
    game.classList.toggle('with-panel', side);
    if (side) w -= panel.offsetWidth + 8;
    var s = Math.max(0.25, Math.min((w - 8) / 640, Math.max(h, 120) / 480));
    var cw = Math.floor(640 * s), ch = Math.floor(480 * s);
    var dpr = window.devicePixelRatio || 1;
    // The pixel screen is the exception: its view has the picture's own size and the browser
    // enlarges it with sharp pixels. A low-latency canvas costs the browser a copy of its whole
    // backing at each picture, and the screensaver sends one a display frame: a quarter of the
    // backing costs the renderer about a quarter less there (bench/web/saver.sh). Its noise,
    // lines and circles hide the uneven widths of the blocks, which text would show.
    var own = canvas.height === 480;
    view.classList.toggle('sharp', own);
    var kx = own ? 1 : Math.min(8, Math.max(1, Math.ceil(cw * dpr / canvas.width - 1e-9)));
    var ky = own ? 1 : Math.min(8, Math.max(1, Math.ceil(ch * dpr / canvas.height - 1e-9)));
    if (view.width !== canvas.width * kx || view.height !== canvas.height * ky) {
      view.width = canvas.width * kx; // which clears it
      view.height = canvas.height * ky;
      scaleX = kx;
      scaleY = ky;
      // The picture so far, read back once; new pictures come with their own pixels.
      var all = ctx.getImageData(0, 0, canvas.width, canvas.height);
      var words = new Uint32Array(all.data.buffer);
      for (var i = 0; i < words.length; i++) words[i] |= 0xff000000; // none yet: black
      enlarge(words, canvas.width, 0, 0, canvas.width, canvas.height);
    }
    view.style.width = cw + 'px';
    view.style.height = ch + 'px';
    placeLayers();
  }

  // The view's pixels, kept here: each changed rectangle is enlarged into them and put on the
  // view. Copying from the picture's canvas instead (drawImage) costs the browser a snapshot
  // of that canvas for every picture, a third more than the rest of a frame.
  var viewImage = null, viewWords = null;

  // Copies columns x0 .. x1 - 1 of rows y0 .. y1 - 1 of a picture w pixels wide (its pixels as
  // 32-bit words) into the view, each pixel a scaleX x scaleY block.
  function enlarge(src, w, x0, y0, x1, y1) {
    var vw = view.width;
    if (!viewImage || viewImage.width !== vw || viewImage.height !== view.height) {
      viewImage = new ImageData(vw, view.height);
      viewWords = new Uint32Array(viewImage.data.buffer);
    }
    var a = x0 * scaleX, b = x1 * scaleX;
    for (var y = y0; y < y1; y++) {
      var from = y * w, to = y * scaleY * vw;
      for (var x = x0, at = to + a; x < x1; x++) {
        var p = src[from + x];
        for (var i = 0; i < scaleX; i++) viewWords[at++] = p;
      }
      for (var r = 1; r < scaleY; r++) viewWords.copyWithin(to + r * vw + a, to + a, to + b);
    }
    viewCtx.putImageData(viewImage, 0, 0, a, y0 * scaleY, b - a, (y1 - y0) * scaleY);
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);

  // Rectangles of a w x h picture changed, rects holding x0, y0, x1, y1 of each (columns
  // x0 .. x1 - 1 of rows y0 .. y1 - 1): only they are put, on the picture's canvas and,
  // enlarged, on the view.
  function show(rgba, w, h, rects) {
    var image = new ImageData(rgba, w, h), resized = canvas.width !== w || canvas.height !== h;
    var words = new Uint32Array(rgba.buffer, rgba.byteOffset, w * h);
    if (resized) {
      canvas.width = w;
      canvas.height = h;
    }
    for (var i = 0; i + 3 < rects.length; i += 4)
      ctx.putImageData(image, 0, 0, rects[i], rects[i + 1], rects[i + 2] - rects[i],
                       rects[i + 3] - rects[i + 1]);
    if (resized) {
      layout();
      enlarge(words, w, 0, 0, w, h);
      return;
    }
    for (var j = 0; j + 3 < rects.length; j += 4) {
      if (scaleX === 1 && scaleY === 1)
        viewCtx.putImageData(image, 0, 0, rects[j], rects[j + 1], rects[j + 2] - rects[j],
                             rects[j + 3] - rects[j + 1]);
      else
        enlarge(words, w, rects[j], rects[j + 1], rects[j + 2], rects[j + 3]);
    }
  }

  // What blinks, each on a small canvas of its own over the screen's: the text cursor, filled
  // in its on phase, and the blinking text, whose cells show their background in its off
  // phase. A timer draws or clears a layer at each phase, so a blink neither wakes the program
  // nor sends the screen's picture again. In headless Chromium each visible change costs a
  // frame either way; a low-latency canvas's frame is the cheapest measured (an animated
  // element keeps the compositor ticking every frame, and a style change costs a main-thread
  // frame as well).
  function layer(id, paint) {
    var el = document.createElement('canvas');
    el.id = id;
    el.className = 'layer';
    el.hidden = true;
    box.appendChild(el);
    // at: {x, y, w, h} in the screen's pixels, origin and half in ms, shown in the on (or with
    // off, the off) phase; drawn: the key of what the canvas holds, '' when clear; place: where
    // its element stands, as set last (moving it is a change of the page's layout, clearing
    // it only a change of its picture); to: the device pixel of a picture's column or row.
    return { el: el, ctx: el.getContext('2d', { desynchronized: true }), paint: paint,
             at: null, on: false, drawn: '', place: '', to: null };
  }
  var cursorLayer = layer('cursor', function (L) {
    L.ctx.fillStyle = L.at.colour;
    L.ctx.fillRect(0, 0, L.el.width, L.el.height);
  });
  // The runs' device rectangles and colours are worked out once for each set of runs and
  // place, not at every phase.
  var blinkLayer = layer('blink', function (L) {
    var c = L.at, to = L.to;
    if (L.painted !== c || L.paintedTo !== to) {
      L.rects = [];
      for (var i = 0; i + 4 < c.runs.length; i += 5) {
        var x0 = to.x(c.runs[i]), y0 = to.y(c.runs[i + 1]);
        L.rects.push(colourOf(c.runs[i + 4]), x0, y0, to.x(c.runs[i] + c.runs[i + 2]) - x0,
                     to.y(c.runs[i + 1] + c.runs[i + 3]) - y0);
      }
      L.painted = c;
      L.paintedTo = to;
    }
    var r = L.rects;
    for (var j = 0; j + 4 < r.length; j += 5) {
      if (L.ctx.fillStyle !== r[j]) L.ctx.fillStyle = r[j];
      L.ctx.fillRect(r[j + 1], r[j + 2], r[j + 3], r[j + 4]);
    }
  });
  var layers = [cursorLayer, blinkLayer];
  box.insertBefore(blinkLayer.el, cursorLayer.el); // the cursor shows over blinking text

  function colourOf(rgb) { return '#' + (0x1000000 + rgb).toString(16).slice(1); }

  // On for the first half period after the origin, as the renderer's look_at has it.
  function phaseOn(c, now) {
    return Math.floor((now - c.origin) / c.half) % 2 === 0;
  }
  function phaseNext(c, now) {
    return c.origin + (Math.floor((now - c.origin) / c.half) + 1) * c.half;
  }

  // Each picture sent costs the browser a frame: only a change is drawn.
  function drawLayer(L, shown) {
    var want = shown ? L.at.key : '';
    if (want === L.drawn) return;
    L.ctx.clearRect(0, 0, L.el.width, L.el.height);
    if (shown) L.paint(L);
    L.drawn = want;
  }

  // One timer for every layer, at the next phase of any: the text's phases are the cursor's
  // too, so a blink of both is one task and one frame. A timer set anew at each phase costs
  // the page more than the rest of the blink, so while the layers' phases fall on one grid (a
  // common origin, each half a multiple of the shortest), repeating timers tick it: the
  // browser repeats in whole milliseconds, so n of them, each n halves apart (the cursor's 7
  // halves are 800 ms), one for each boundary of n. Each is started by a one-off timer at its
  // boundary; a tick comes within 3 ms after its boundary, never before it (it would draw
  // the same phase again), and one that does not is stopped and started again.
  var gridKey = '', gridOrigin = 0, gridHalf = 0, gridN = 0, gridMs = 0, slots = [];
  var oneOff = null, oneOffAt = 0;
  function stopTimers() {
    slots.forEach(function (t) { if (t !== null) clearInterval(t); });
    slots = [];
    if (oneOff !== null) clearTimeout(oneOff);
    oneOff = null;
  }
  function boundary(k) { return gridOrigin + k * gridHalf; }
  function slotOf(k) { return ((k % gridN) + gridN) % gridN; }
  // Whether a timer will run just after t, a boundary of the grid (the page's clock).
  function ticksAt(t) {
    if (!gridKey) return false;
    var k = Math.round((t - gridOrigin) / gridHalf);
    return Math.abs(boundary(k) - t) < 1e-3 && slots[slotOf(k)] !== null;
  }
  function blinkLayers(slot) {
    var now = performance.now(), next = Infinity, origin = 0, half = 0, grid = true, i, L, c;
    for (i = 0; i < layers.length; i++) {
      L = layers[i];
      c = L.at;
      if (!c || !running) continue;
      L.on = phaseOn(c, now);
      drawLayer(L, L.on !== c.off);
      next = Math.min(next, phaseNext(c, now));
      if (!half || c.half < half) half = c.half;
      origin = c.origin;
    }
    for (i = 0; i < layers.length && half; i++) {
      c = layers[i].at;
      if (c && (c.origin !== origin || Math.abs(c.half / half - Math.round(c.half / half)) > 1e-9))
        grid = false;
    }
    var n = 0;
    for (i = 1; grid && half && i <= 16 && !n; i++)
      if (Math.abs(i * half - Math.round(i * half)) < 1e-3) n = i;
    var key = n ? origin + ',' + half : '';
    if (key !== gridKey) {
      stopTimers();
      gridKey = key;
      gridOrigin = origin;
      gridHalf = half;
      gridN = n;
      gridMs = Math.round(n * half);
      for (i = 0; i < n; i++) slots.push(null);
    }
    if (key) {
      var k = Math.floor((now - origin) / half), after = now - boundary(k);
      var fits = after >= 0.2 && after < 3;
      if (slot !== undefined && slot >= 0 && (!fits || slotOf(k) !== slot)) {
        clearInterval(slots[slot]); // drifted: started again at its next boundary
        slots[slot] = null;
      } else if (slot !== undefined && fits && slots[slotOf(k)] === null) {
        (function (s) { slots[s] = setInterval(function () { blinkLayers(s); }, gridMs); })(slotOf(k));
      }
      // A one-off timer for the next boundary without a timer of its own.
      var want = 0;
      for (i = 1; i <= n && !want; i++) if (slots[slotOf(k + i)] === null) want = boundary(k + i);
      if (oneOff !== null && (slot === -1 || oneOffAt !== want)) {
        clearTimeout(oneOff);
        oneOff = null;
      }
      if (want && oneOff === null) {
        oneOffAt = want;
        oneOff = setTimeout(function () { oneOff = null; blinkLayers(-1); }, Math.max(0, want - now) + 0.5);
      }
    } else if (next < Infinity) {
      if (oneOff !== null) clearTimeout(oneOff);
      oneOffAt = next;
      oneOff = setTimeout(function () { oneOff = null; blinkLayers(-1); }, Math.max(0, next - now) + 0.5);
    }
    // A wait of the program put on a tick that may not come now has a timer of its own.
    if (q.wake && q.tick && q.timer === null && !ticksAt(q.tick) &&
        !(oneOff !== null && Math.abs(oneOffAt - q.tick) < 1e-3))
      q.timer = setTimeout(q.wake, Math.max(0, q.tick - now) + 4);
    // The program's wait that ends on this tick ends in this task: one wake of the page.
    if (q.wake && q.tick && q.tick <= now) q.wake();
  }

  // The device pixel where the screen's picture row (or column) v of n starts: the browser
  // snaps the canvas to whole device pixels (a to b) and shows each of them the picture's pixel
  // under its centre, so a layer's edges fall exactly where the screen's rows do.
  function edge(a, b, n, v) {
    return Math.ceil(a + v * (b - a) / n - 0.5);
  }

  function placeLayer(L) {
    var c = L.at;
    if (!c || !running) {
      // Hidden as an element too: a low-latency canvas's last clearing may stay unshown when
      // no frame follows, which left a cursor behind on the screen.
      if (L.drawn) L.ctx.clearRect(0, 0, L.el.width, L.el.height);
      L.el.hidden = true;
      L.place = '';
      L.drawn = '';
      L.on = false;
      blinkLayers();
      return;
    }
    var place = [c.x, c.y, c.w, c.h, canvas.width, canvas.height].join();
    if (place !== L.place) {
      L.place = place;
      var r = view.getBoundingClientRect(), b = box.getBoundingClientRect();
      var dpr = window.devicePixelRatio || 1;
      var Lx = Math.round(r.left * dpr), R = Math.round(r.right * dpr);
      var T = Math.round(r.top * dpr), B = Math.round(r.bottom * dpr);
      var n = canvas.width, m = canvas.height;
      var x0 = edge(Lx, R, n, c.x), x1 = edge(Lx, R, n, c.x + c.w);
      var y0 = edge(T, B, m, c.y), y1 = edge(T, B, m, c.y + c.h);
      // The canvas holds the device pixels it covers, one for one: a canvas the browser
      // enlarges costs it a third more at each blink.
      L.to = { x: function (v) { return edge(Lx, R, n, v) - x0; },
               y: function (v) { return edge(T, B, m, v) - y0; } };
      var st = L.el.style;
      st.left = (x0 / dpr - b.left) + 'px';
      st.top = (y0 / dpr - b.top) + 'px';
      st.width = (x1 - x0) / dpr + 'px';
      st.height = (y1 - y0) / dpr + 'px';
      L.el.width = Math.max(1, x1 - x0); // which clears it
      L.el.height = Math.max(1, y1 - y0);
      L.drawn = '';
      L.el.hidden = false;
    }
    blinkLayers();
  }

  // The screen moved: every layer is placed again.
  function placeLayers() {
    layers.forEach(function (L) {
      L.place = '';
      placeLayer(L);
    });
  }

  // From the program, when the cursor's cell, colour or visibility changes (w 0: none).
  function cursor(x, y, w, h, rgb, origin, half) {
    var colour = colourOf(rgb);
    cursorLayer.at = w > 0 ? { x: x, y: y, w: w, h: h, origin: origin, half: half,
                               colour: colour, key: colour, off: false } : null;
    placeLayer(cursorLayer);
  }

  // From the program, when the blinking cells change: runs of x, y, w, h and the background's
  // colour of each (none: nothing blinks).
  function blink(runs, origin, half) {
    var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (var i = 0; i + 4 < runs.length; i += 5) {
      x0 = Math.min(x0, runs[i]);
      y0 = Math.min(y0, runs[i + 1]);
      x1 = Math.max(x1, runs[i] + runs[i + 2]);
      y1 = Math.max(y1, runs[i + 1] + runs[i + 3]);
    }
    var list = Array.prototype.slice.call(runs);
    blinkLayer.at = list.length ? { x: x0, y: y0, w: x1 - x0, h: y1 - y0, origin: origin,
                                    half: half, runs: list, key: list.join(), off: true } : null;
    placeLayer(blinkLayer);
  }

  // ---------------------------------------------------------------- the program

  // What the program's waits share with the page (see platform/web/web.cpp).
  // tick: the page's clock at which the program's wait ends on a blink tick (0: none).
  // ticks(t): whether the blink's repeating timer will end a wait put on its tick t.
  var q = { wake: null, timer: null, tick: 0, stop: false, show: show, cursor: cursor,
            blink: blink, ticks: ticksAt };
  var running = false;
  var afterStop = null; // what to do once a stopped program has ended
  var errors = [];
  var args = [];

  function urlArgs() {
    var p = new URLSearchParams(location.search);
    var a = [];
    ['seed', 'speed'].forEach(function (k) {
      var v = p.get(k);
      if (v !== null && /^[0-9]{1,20}$/.test(v)) a.push('--' + k, v);
    });
    if (solution) a.push('--stage', 'solucion.pas', '--colors', 'nlpa', '--seed', '1');
    else if (storedStage) {
      a.push('--stage', stages + '/' + storedStage);
      var c = p.get('colores');
      if (c !== null && /^[a-z]{1,4}$/.test(c)) a.push('--colors', c);
    }
    return a;
  }

  function cString(s) {
    var n = Module.lengthBytesUTF8(s) + 1;
    var p = Module._malloc(n);
    Module.stringToUTF8(s, p, n);
    return p;
  }

  function start() {
    q.stop = false;
    errors = [];
    ended.hidden = true;
    running = true;
    document.body.dataset.state = 'running';
    document.body.dataset.runs = String(Number(document.body.dataset.runs || 0) + 1);
    var words = [program].concat(urlArgs());
    var argv = Module._malloc(4 * (words.length + 1));
    args = words.map(cString);
    args.forEach(function (p, i) { Module.HEAP32[(argv >> 2) + i] = p; });
    Module.HEAP32[(argv >> 2) + words.length] = 0;
    args.push(argv);
    layout();
    Module.ccall('main', 'number', ['number', 'number'], [words.length, argv], { async: true })
      .then(finished, crashed);
    if (solution) typeScript(solution.guion);
  }

  function finished(code) {
    running = false;
    cursor(0, 0, 0, 0, 0, 0, 0);
    blink([], 0, 0);
    args.forEach(function (p) { Module._free(p); });
    args = [];
    if (afterStop) {
      var next = afterStop;
      afterStop = null;
      next();
      return;
    }
    var text = errors.length ? errors.join(' ')
      : code === 0 ? 'El programa terminó.' : 'El programa terminó (código ' + code + ').';
    if (ownCampaign && errors.length) brokenCampaign = true;
    $('ended-text').textContent = text;
    showChoices();
    ended.hidden = false;
    document.body.dataset.state = 'ended';
    layout();
    $('restart').focus();
  }

  function crashed(e) {
    running = false;
    cursor(0, 0, 0, 0, 0, 0, 0);
    blink([], 0, 0);
    $('ended-text').textContent = 'El programa se detuvo por un fallo: ' + e;
    ended.hidden = false;
    document.body.dataset.state = 'crashed';
  }

  // Ends the running program at its next wait, then does then().
  function stopThen(then) {
    if (!running) { then(); return; }
    afterStop = then;
    q.stop = true;
    if (q.wake) q.wake();
  }

  // An own campaign that cannot be played through is not started again unasked: the end
  // line's first choice goes back to the game's own campaign, the second retries it.
  var ownCampaign = null, brokenCampaign = false;
  function showChoices() {
    var back = !!(ownCampaign && brokenCampaign);
    $('restart').textContent = back ? 'Volver a la campaña incluida' : 'Empezar de nuevo';
    if ($('retry')) $('retry').hidden = !back;
    if ($('builtin')) $('builtin').hidden = !ownCampaign;
  }

  function playBuiltIn() {
    stopThen(function () {
      ownCampaign = null;
      brokenCampaign = false;
      showChoices();
      Module.FS.chdir(home);
      start();
    });
  }

  $('restart').addEventListener('click', function () {
    if (document.body.dataset.state === 'crashed') location.reload();
    else if (ownCampaign && brokenCampaign) playBuiltIn();
    else stopThen(start);
  });
  if ($('retry')) $('retry').addEventListener('click', function () { stopThen(start); });
  if ($('builtin')) $('builtin').addEventListener('click', playBuiltIn);

  // ---------------------------------------------------------------- keys

  var keyBuf = 0;
  window.addEventListener('keydown', function (e) {
    if (!running || e.isComposing || e.target === $('letters')) return;
    if (document.querySelector('dialog[open]')) return; // the page's question has the keys
    if (!keyBuf) keyBuf = Module._malloc(512);
    Module.stringToUTF8(String(e.code || ''), keyBuf, 128);
    Module.stringToUTF8(String(e.key || ''), keyBuf + 128, 384);
    var mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (e.metaKey ? 8 : 0);
    if (Module._qb_key_event(keyBuf, keyBuf + 128, mods)) e.preventDefault();
  });

  function sendKey(k) {
    if (running) Module._qb_key_code(k);
  }

  // A key script's keys (one-character keys and wait:MS; the checker's solutions hold no
  // other) typed at their times from now, while this run lasts.
  var typing = [];
  function typeScript(script) {
    typing.forEach(clearTimeout);
    typing = [];
    var t = 0, run = document.body.dataset.runs;
    script.split(/\s+/).forEach(function (w) {
      var m = /^wait:([0-9]{1,9})$/.exec(w);
      if (m) t += Number(m[1]);
      else if (w.length === 1 && w.charCodeAt(0) > 32 && w.charCodeAt(0) < 127)
        typing.push(setTimeout(function () {
          if (document.body.dataset.runs === run) sendKey(w.charCodeAt(0));
        }, t));
    });
  }

  // The on-screen keypad, shown on touch screens.
  var keypad = $('keypad');
  if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) keypad.hidden = false;
  keypad.querySelectorAll('button[data-key]').forEach(function (b) {
    b.addEventListener('pointerdown', function (e) {
      e.preventDefault();
      sendKey(Number(b.dataset.key));
    });
  });
  // Letters (the colour menu, the editor's cells) through the phone's own keyboard.
  var letters = $('letters');
  $('type-letters').addEventListener('click', function () { letters.focus(); });
  letters.addEventListener('input', function () {
    Array.from(letters.value).forEach(function (ch) {
      var c = ch.codePointAt(0);
      if (c >= 32 && c < 127) sendKey(c);
    });
    letters.value = '';
  });

  // Buttons give the keyboard back to the game once clicked.
  document.querySelectorAll('nav button').forEach(function (b) {
    b.addEventListener('click', function () { b.blur(); });
  });

  $('fullscreen').addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (game.requestFullscreen) game.requestFullscreen();
  });

  function download(name, bytes, type) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: type }));
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }

  function record() { return Module.UTF8ToString(Module._qb_record()); }

  $('save-run').addEventListener('click', function () {
    download(program + '-partida.keys', record(), 'text/plain');
  });

  // ---------------------------------------------------------------- files

  function plainName(n) {
    return typeof n === 'string' && n.length > 0 && n.length <= 255 && n !== '.' && n !== '..' &&
      n.indexOf('/') < 0 && n.indexOf('\\') < 0 && n.indexOf('\0') < 0;
  }

  // The files' names and bytes; files that cannot be stage files are refused with a message.
  function readFiles(files) {
    if (files.length > maxFiles) {
      say('Son ' + files.length + ' archivos; se abren como mucho ' + maxFiles + '.', true);
      return Promise.resolve([]);
    }
    var seen = {}, unreadable = {};
    var wanted = files.filter(function (f) {
      if (!plainName(f.name)) {
        say('«' + shown(f.name) + '»: ese nombre no sirve como archivo; no se abre.', true);
        return false;
      }
      if (f.size > maxFileBytes) {
        unreadable[f.name] = true;
        say('«' + shown(f.name) + '»: ' + f.size + ' bytes, más de ' + maxFileBytes +
            '; no es un archivo de etapa y no se abre.', true);
        return false;
      }
      if (seen[f.name]) {
        say('«' + shown(f.name) + '» aparece dos veces; se usa el primero.', true);
        return false;
      }
      seen[f.name] = true;
      return true;
    });
    return Promise.all(wanted.map(function (f) {
      return f.arrayBuffer().then(function (b) { return { name: f.name, data: new Uint8Array(b) }; },
        function () {
          unreadable[f.name] = true;
          say('«' + shown(f.name) + '»: no se pudo leer; no se abre.', true);
          return null;
        });
    })).then(function (read) {
      var list = read.filter(Boolean);
      list.unreadable = unreadable;
      return list;
    });
  }

  // Writes each file whole under its name (through a temporary name, so the program never
  // reads half of one).
  function writeInto(dir, list) {
    list.forEach(function (f) {
      var tmp = dir + '/.arriving';
      Module.FS.writeFile(tmp, f.data);
      Module.FS.rename(tmp, dir + '/' + f.name);
    });
  }

  var campaigns = 0;
  function openCampaign(list) {
    if (!list.length) return;
    var dir = '/campana-' + (++campaigns);
    Module.FS.mkdir(dir);
    writeInto(dir, list);
    var names = list.map(function (f) { return f.name; });
    say('Campaña abierta: ' + names.length + (names.length === 1 ? ' archivo.' : ' archivos.'));
    var files = {};
    list.forEach(function (f) { files[f.name] = f.data; });
    var problems = window.qbCampaign.problems(Module.FS, dir, files, list.unreadable || {},
                                              shownBytes);
    if (!problems) say('No trae «etapas.dat»: se juega la campaña incluida.');
    else problems.forEach(function (t) { say(t, true); });
    stopThen(function () {
      ownCampaign = problems ? dir : null;
      brokenCampaign = !!(problems && problems.length);
      showChoices();
      Module.FS.chdir(dir);
      start();
    });
  }

  function loadStages(list) {
    if (!list.length) return;
    writeInto(home, list);
    list.forEach(function (f) {
      var m = editorStage(f.name) && /^etapa(.*)\.pas$/.exec(f.name);
      say('«' + shown(f.name) + '» está en el navegador' +
          (m ? ': para editarla, Esc, 2 y el número ' + m[1] + '.'
             : ', pero el editor no la abre: sólo abre las etapas que se llaman etapaN.pas.'));
    });
    persist();
  }

  function take(files) {
    readFiles(files).then(editor ? loadStages : openCampaign);
  }

  var filesInput = $('files-input');
  $('open-files').addEventListener('click', function () { filesInput.click(); });
  filesInput.addEventListener('change', function () {
    take(Array.from(filesInput.files));
    filesInput.value = '';
  });
  var folderInput = $('folder-input');
  if (folderInput) {
    $('open-folder').addEventListener('click', function () { folderInput.click(); });
    folderInput.addEventListener('change', function () {
      // The folder's own files; those in its subfolders are not part of the campaign.
      take(Array.from(folderInput.files).filter(function (f) {
        return (f.webkitRelativePath || f.name).split('/').length <= 2;
      }));
      folderInput.value = '';
    });
  }

  // Dropped files, or a dropped folder's own files.
  function entryFiles(entry) {
    return new Promise(function (resolve) {
      if (entry.isFile) { entry.file(function (f) { resolve([f]); }, function () { resolve([]); }); return; }
      var reader = entry.createReader(), out = [];
      (function more() {
        reader.readEntries(function (batch) {
          if (!batch.length || out.length > maxFiles) { resolve(out); return; }
          batch.forEach(function (e) { if (e.isFile) out.push(e); });
          more();
        }, function () { resolve(out); });
      })();
    }).then(function (found) {
      if (entry.isFile) return found;
      return Promise.all(found.map(function (e) {
        return new Promise(function (res) { e.file(res, function () { res(null); }); });
      })).then(function (fs) { return fs.filter(Boolean); });
    });
  }
  document.addEventListener('dragover', function (e) { e.preventDefault(); });
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    var items = Array.from(e.dataTransfer.items || []);
    var entries = items.map(function (i) { return i.webkitGetAsEntry && i.webkitGetAsEntry(); })
      .filter(Boolean);
    if (!entries.length) { take(Array.from(e.dataTransfer.files || [])); return; }
    Promise.all(entries.map(entryFiles)).then(function (lists) {
      take([].concat.apply([], lists));
    });
  });

  // ---------------------------------------------------------------- the editor's storage

  // The stages live in IndexedDB. A save writes a temporary file and renames it over the
  // stage (platform/pc/files.cpp); only a rename is written through, in one transaction, so a
  // reload in the middle of a save finds the old stage.
  var syncing = false, again = false;
  function persist() {
    if (!editor) return;
    if (syncing) { again = true; return; }
    syncing = true;
    Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) say('No se pudo guardar en el navegador: ' + err, true);
      listStages();
      if (again) { again = false; persist(); }
    });
  }

  // Every stored file is listed, each with a download link and a way to delete it; the
  // stages the editor can open (etapaN.pas, N as typed after Esc and 2) apart from the rest.
  var stageUrls = [];
  function editorStage(n) {
    return /^etapa[\x20-\x7e]+\.pas$/.test(n) && n.indexOf('/') < 0;
  }
  function temporary(n) { return /^\.guardando-/.test(n) || n === '.llegando'; }

  function listStages() {
    var list = $('stage-list'), others = $('other-list');
    if (!list) return;
    stageUrls.forEach(URL.revokeObjectURL);
    stageUrls = [];
    list.textContent = '';
    others.textContent = '';
    var names = Module.FS.readdir(home).filter(function (n) {
      return n !== '.' && n !== '..' && !temporary(n);
    });
    names.sort(function (a, b) { return a.localeCompare(b, 'es', { numeric: true }); });
    var nStages = 0, nOthers = 0;
    names.forEach(function (n) {
      var bytes;
      try {
        if (!Module.FS.isFile(Module.FS.stat(home + '/' + n).mode)) return;
        bytes = Module.FS.readFile(home + '/' + n);
      } catch (e) {
        return; // not readable: not offered
      }
      var url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
      stageUrls.push(url);
      var li = document.createElement('li'), a = document.createElement('a');
      var del = document.createElement('button');
      a.href = url;
      a.download = n;
      a.textContent = shown(n);
      del.type = 'button';
      del.className = 'delete';
      del.textContent = 'Borrar';
      del.dataset.name = n;
      del.addEventListener('click', function () { askDelete(n); });
      li.appendChild(a);
      if (editorStage(n)) {
        var play = document.createElement('a');
        play.href = 'index.html?etapa=' + encodeURIComponent(n);
        play.className = 'play-stage';
        play.textContent = 'Jugar esta etapa';
        li.appendChild(document.createTextNode(' '));
        li.appendChild(play);
        li.appendChild(del);
        list.appendChild(li);
        nStages++;
      } else {
        li.appendChild(del);
        others.appendChild(li);
        nOthers++;
      }
    });
    if (!nStages) list.textContent = 'ninguna todavía';
    $('others').hidden = nOthers === 0;
  }

  // Deleting asks first, in the page's own dialog (the browser's would stop the editor).
  // The name asked about is the one deleted, whatever a closing dialog reports later.
  function askDelete(n) {
    $('delete-name').textContent = shown(n);
    $('delete-dialog').dataset.name = n;
    $('delete-dialog').showModal();
  }
  function deleteStored(n) {
    try {
      Module.FS.unlink(home + '/' + n);
      say('«' + shown(n) + '» se borró del navegador.');
    } catch (e) {
      say('No se pudo borrar «' + shown(n) + '».', true);
    }
    persist();
  }
  if ($('delete-dialog')) {
    $('delete-yes').addEventListener('click', function () {
      var d = $('delete-dialog');
      if (d.open && d.dataset.name) deleteStored(d.dataset.name);
      d.dataset.name = '';
    });
  }

  // ---------------------------------------------------------------- start

  window.Module = {
    qb: q,
    noInitialRun: true,
    print: function (t) { console.log(t); },
    printErr: function (t) {
      // The program's messages (a missing stage file, say) go on the page.
      errors.push(t);
      say(t, true);
    },
    preRun: [function () {
      var FS = Module.FS;
      FS.mkdir(home);
      if (editor) {
        FS.mount(FS.filesystems.IDBFS, {}, home);
        var rename = FS.rename;
        FS.rename = function (from, to) {
          rename.call(FS, from, to);
          setTimeout(persist, 0); // once the program gives the page its turn
        };
        Module.addRunDependency('etapas');
        FS.syncfs(true, function (err) {
          if (err) say('No se pudieron leer las etapas del navegador: ' + err, true);
          // A save cut short leaves its temporary file behind.
          FS.readdir(home).forEach(function (n) {
            if (/^\.saving-/.test(n) || n === '.arriving') FS.unlink(home + '/' + n);
          });
          Module.removeRunDependency('etapas');
        });
      }
      if (solution) FS.writeFile(home + '/solucion.pas', solution.etapa);
      if (storedStage) {
        FS.mkdir(stages);
        FS.mount(FS.filesystems.IDBFS, {}, stages);
        Module.addRunDependency('etapa');
        FS.syncfs(true, function (err) {
          if (err) say('No se pudieron leer las etapas del navegador: ' + err, true);
          Module.removeRunDependency('etapa');
        });
      }
      FS.chdir(home);
    }],
    onRuntimeInitialized: function () {
      if (editor) { listStages(); persist(); }
      start();
    },
  };

  // For tools that drive the page (the browser tests): what the screen reads and the keys so far.
  window.quimbaro = {
    text: function () { return Module.UTF8ToString(Module._qb_screen_text()); },
    record: record,
    cursor: function () { var c = Module._qb_cursor(); return [Math.floor(c / 1000), c % 1000]; },
    running: function () { return running; },
    // Whether the editor's storage still has changes to write.
    syncing: function () { return syncing || again; },
    attr: function (x, y) { return Module._qb_attr(x, y); },
    // The cursor over the screen as the program placed it (null: none), and its phase now.
    cursorBox: function () {
      var c = cursorLayer.at;
      return c && { x: c.x, y: c.y, w: c.w, h: c.h, colour: c.colour, origin: c.origin,
                    half: c.half, on: cursorLayer.on };
    },
    // The blinking text over the screen (null: none): its cells' runs as x, y, w, h and the
    // background's colour, and its phase now (on: the text shows).
    blinkBox: function () {
      var c = blinkLayer.at;
      return c && { runs: c.runs.slice(), origin: c.origin, half: c.half, on: blinkLayer.on };
    },
  };

  layout();
})();
