// The editor page's panel beside the screen: the live verdict of the stage in the grid, the
// cursor's place and the layout check's notes, as the program sets them (its status line,
// title and details). Loaded after page.js, before the program.
'use strict';
(function () {
  var panel = document.getElementById('verdict');
  if (!panel || !window.Module || !Module.qb) return;
  var verdict = document.getElementById('verdict-text');
  var place = document.getElementById('verdict-place');
  var notes = document.getElementById('verdict-notes');
  var show = document.getElementById('show-solution');
  var view = document.getElementById('solution');
  var solution = null, views = 0; // the stage and the keys that win it, while it can be won

  // "Ver la solución": the game page, small, on the stage as it stands, typing the keys.
  show.addEventListener('click', function () {
    show.blur(); // the keyboard stays the editor's
    if (!solution) return;
    view.hidden = false;
    view.src = 'index.html?vista=' + (++views) + '#' + encodeURIComponent(JSON.stringify(solution));
  });
  Module.qb.status = function (line, title, details) {
    var first = panel.hidden;
    panel.hidden = !line && !title;
    panel.dataset.line = line; // the status line as a window's strip shows it
    var bar = line.indexOf(' | ');
    place.textContent = bar >= 0 ? line.slice(0, bar) : '';
    verdict.textContent = title || (bar >= 0 ? line.slice(bar + 3) : line);
    notes.textContent = '';
    var etapa = null, guion = null;
    details.split('\n').filter(function (n) {
      if (n.indexOf('Etapa: ') === 0) etapa = n.slice(7).split('/').join('\r\n');
      else if (n.indexOf('Solución: ') === 0) guion = n.slice(10);
      else return n !== '';
      return false;
    }).forEach(function (n) {
      var li = document.createElement('li');
      li.textContent = n;
      if (/^Error/.test(n)) li.className = 'error';
      notes.appendChild(li);
    });
    solution = etapa !== null && guion !== null ? { etapa: etapa, guion: guion } : null;
    show.hidden = !solution;
    // The screen makes room for the panel once it shows.
    if (first !== panel.hidden) window.dispatchEvent(new Event('resize'));
  };
})();
