// What the page finds out about an opened campaign before the game reads it: the stages its
// "etapas.dat" names and whether each one is there to be read, so that the player hears at
// once of a missing stage instead of when the campaign reaches it. The names are read as
// the game reads them (game/shell/campana.cpp).
'use strict';
window.qbCampaign = (function () {
  var maxStages = 100, nameLen = 30, ctrlZ = 26;

  // The names in a list's bytes: a line ends at LF, CR LF or CR, the file at its end or at a
  // Ctrl-Z; a name keeps its first 30 bytes; at most 100 names.
  function listedNames(bytes) {
    var out = [], i = 0, n = bytes.length;
    while (i < n && bytes[i] !== ctrlZ && out.length < maxStages) {
      var j = i;
      while (j < n && bytes[j] !== 10 && bytes[j] !== 13 && bytes[j] !== ctrlZ) j++;
      var name = bytes.subarray(i, Math.min(j, i + nameLen));
      name.cut = j - i > nameLen;
      out.push(name);
      if (j < n && bytes[j] === 13) {
        j++;
        if (j < n && bytes[j] === 10) j++;
      } else if (j < n && bytes[j] === 10) {
        j++;
      }
      i = j;
    }
    return out;
  }

  var utf8 = new TextDecoder('utf-8', { fatal: true });

  // Why the game could not read the file a name stands for in folder dir of FS, or '' when it
  // can: 'falta' (not there) or 'no se puede leer' (there, but no file the page could read).
  // unreadable: names of opened files the page refused or could not read.
  function trouble(FS, dir, bytes, unreadable) {
    var end = bytes.indexOf(0); // the system's file names end at a NUL
    if (end >= 0) bytes = bytes.subarray(0, end);
    if (!bytes.length) return 'falta';
    var name;
    try {
      name = utf8.decode(bytes); // opened files have Unicode names: no other can be there
    } catch (e) {
      return 'falta';
    }
    if (unreadable[name] && name.indexOf('/') < 0) return 'no se puede leer';
    var st;
    try {
      st = FS.stat(name.charAt(0) === '/' ? name : dir + '/' + name);
    } catch (e) {
      return 'falta';
    }
    return FS.isFile(st.mode) ? '' : 'no se puede leer';
  }

  // The campaign's problems as sentences for the player, none when it can be played; null
  // when the files hold no "etapas.dat" (the game then plays its own campaign).
  // files: {name: bytes} of the files written to dir; shown(bytes): a name as messages show it.
  function problems(FS, dir, files, unreadable, shown) {
    if (!Object.prototype.hasOwnProperty.call(files, 'etapas.dat')) return null;
    var out = [];
    if (!Object.prototype.hasOwnProperty.call(files, 'etapa1.dat'))
      out.push('Falta «etapa1.dat», que dice cuántas etapas se juegan.');
    var names = listedNames(files['etapas.dat']);
    if (!names.length) out.push('«etapas.dat» no nombra ninguna etapa.');
    var bad = [], seen = {};
    names.forEach(function (bytes, i) {
      var why = trouble(FS, dir, bytes, unreadable);
      var key = Array.prototype.join.call(bytes);
      if (!why || seen[key]) return;
      seen[key] = true;
      bad.push('«' + shown(bytes) + '» (línea ' + (i + 1) + ', ' + why +
               (bytes.cut ? '; la línea es más larga y el nombre se corta a ' + nameLen +
                            ' caracteres' : '') + ')');
    });
    if (bad.length) {
      var more = bad.length > 8 ? ' y ' + (bad.length - 8) + ' más' : '';
      out.push('«etapas.dat» nombra ' + (bad.length === 1 ? 'una etapa que no se puede jugar: '
                                                         : 'etapas que no se pueden jugar: ') +
               bad.slice(0, 8).join(', ') + more + '.');
    }
    return out;
  }

  return { listedNames: listedNames, problems: problems };
})();
