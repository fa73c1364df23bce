/* A side-by-side line difference: $('#id').mergely(options) prepares the
   view, .mergely('lhs', text) and .mergely('rhs', text) set the two sides;
   lines only on the left are red, lines only on the right green. */
(function ($) {
  function esc(s) {
    return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }
  // Longest common subsequence of two line lists, as aligned rows.
  function align(a, b) {
    var n = a.length, m = b.length, i, j, t = [];
    for (i = 0; i <= n; i++) { t.push(new Array(m + 1).fill(0)); }
    for (i = n - 1; i >= 0; i--)
      for (j = m - 1; j >= 0; j--)
        t[i][j] = a[i] === b[j] ? t[i + 1][j + 1] + 1 : Math.max(t[i + 1][j], t[i][j + 1]);
    var rows = [];
    i = 0; j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[i] === b[j]) { rows.push([a[i], b[j], 'same']); i++; j++; }
      else if (j >= m || (i < n && t[i + 1][j] >= t[i][j + 1])) { rows.push([a[i], '', 'del']); i++; }
      else { rows.push(['', b[j], 'add']); j++; }
    }
    return rows;
  }
  function draw(el) {
    var st = el.mergelyState, rows = align(st.lhs.split('\n'), st.rhs.split('\n'));
    var html = '<table class="mergely-table"><tr><th>Original</th><th>Current</th></tr>';
    for (var k = 0; k < rows.length; k++) {
      var c = rows[k][2];
      html += '<tr><td class="mergely-column ' + (c === 'del' ? 'mergely-del' : 'mergely-same') + '"><pre>' +
              esc(rows[k][0]) + '</pre></td><td class="mergely-column ' + (c === 'add' ? 'mergely-add' : 'mergely-same') +
              '"><pre>' + esc(rows[k][1]) + '</pre></td></tr>';
    }
    el.innerHTML = html + '</table>';
  }
  $.fn.mergely = function (what, text) {
    var el = this.el;
    if (!el) return this;
    if (!el.mergelyState) el.mergelyState = { lhs: '', rhs: '' };
    if (what === 'lhs' || what === 'rhs') { el.mergelyState[what] = String(text); draw(el); }
    else draw(el);
    return this;
  };
})(window.jQuery);
