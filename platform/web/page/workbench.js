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
  Module.qb.status = function (line, title, details) {
    var first = panel.hidden;
    panel.hidden = !line && !title;
    panel.dataset.line = line; // the status line as a window's strip shows it
    var bar = line.indexOf(' | ');
    place.textContent = bar >= 0 ? line.slice(0, bar) : '';
    verdict.textContent = title || (bar >= 0 ? line.slice(bar + 3) : line);
    notes.textContent = '';
    details.split('\n').filter(Boolean).forEach(function (n) {
      var li = document.createElement('li');
      li.textContent = n;
      if (/^Error/.test(n)) li.className = 'error';
      notes.appendChild(li);
    });
    // The screen makes room for the panel once it shows.
    if (first !== panel.hidden) window.dispatchEvent(new Event('resize'));
  };
})();
