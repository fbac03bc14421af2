// The spill table of the Mic List tab: with the hall's acoustics set, each microphone's target,
// the direct to reverberant of its target, its loudest neighbour and what that means, sortable by
// any column (a second click on a heading turns the order round).

// The column the table is sorted by and its direction (1 up, -1 down); the markup it shows.
let _spillSort = { key: 'mic', dir: 1 };
let _spillHtml = '';

const _SPILL_COLUMNS = Object.freeze([
  { key: 'mic', head: 'Mic', title: 'The microphone' },
  { key: 'target', head: 'Target', title: 'What it is there for: the part its name names or the nearest, or the orchestra for the mains' },
  { key: 'dr', head: 'D/R', title: 'Direct to reverberant at the microphone for its target, dB (above 0: the players are louder than the hall)' },
  { key: 'neighbour', head: 'Loudest neighbour', title: 'The loudest other part the spot hears, against its target' },
]);

// A row's value to sort by under `key`: texts compared as texts, figures as numbers; rows with
// a problem go last.
function _spillSortValue(row, key) {
  if (key === 'mic') return row.name.toLowerCase();
  if (key === 'target') return row.target;
  if (key === 'dr') return row.dr === null ? -Infinity : row.dr;
  return row.neighbour ? row.neighbour.db : -Infinity;
}

/** The rows in the table's order: by the sort column, then by name; rows with a problem last. */
function _sortedSpillRows(rows, sort) {
  return rows.slice().sort((a, b) => {
    if (!!a.problem !== !!b.problem) return a.problem ? 1 : -1;
    const va = _spillSortValue(a, sort.key), vb = _spillSortValue(b, sort.key);
    const c = va < vb ? -1 : va > vb ? 1 : 0;
    return c * sort.dir || a.name.localeCompare(b.name);
  });
}

/** Sorts the spill table by `key` (again: the other way round). */
function sortSpillTable(key) {
  if (!_SPILL_COLUMNS.some(c => c.key === key)) return;
  _spillSort = { key, dir: _spillSort.key === key ? -_spillSort.dir : (key === 'mic' || key === 'target' ? 1 : -1) };
  renderSpillTable();
}

// "+4 dB" with a true minus sign; "—" for none.
function _spillDb(db) {
  return db === null || db === undefined ? '—' : _dbText(db);
}

/** Shows the spill table, or hides it without a room (no acoustics). */
function renderSpillTable() {
  const box = document.getElementById('spillTable');
  if (!box) return;
  box.hidden = !ROOM || !mics.length;
  if (box.hidden) { box.innerHTML = ''; _spillHtml = ''; return; }
  const problem = roomProblem(ROOM);
  const rows = _sortedSpillRows(hearingTable(ROOM), _spillSort);
  const byId = new Map(mics.map(m => [m.id, m]));
  const head = _SPILL_COLUMNS.map(c => {
    const on = c.key === _spillSort.key;
    return '<th scope="col" aria-sort="' + (on ? (_spillSort.dir > 0 ? 'ascending' : 'descending') : 'none') + '">' +
      '<button type="button" class="spill-sort" data-command="sortSpillTable" data-arg="' + c.key + '" title="' + escHtml(c.title) + '">' +
      escHtml(c.head) + (on ? (_spillSort.dir > 0 ? ' ↑' : ' ↓') : '') + '</button></th>';
  }).join('');
  const body = rows.map(r => {
    const name = escHtml(r.name || 'Mic');
    if (r.problem) return '<tr data-mic="' + escHtml(r.id) + '"><td>' + name + '</td><td colspan="3" class="spill-problem">' + escHtml(r.problem) + '</td></tr>';
    const n = r.neighbour ? escHtml(r.neighbour.abbr + ' ' + _spillDb(r.neighbour.db)) : '—';
    const fit = r.neighbour && nullAngle(micPattern(byId.get(r.id))) !== null
      ? '<button type="button" class="btn spill-fit" data-command="aimNullAtNeighbour" data-arg="' + escHtml(r.id) + '">Aim the null at ' + escHtml(r.neighbour.abbr) + '</button>' : '';
    return '<tr data-mic="' + escHtml(r.id) + '"><td>' + name + '</td><td>' + escHtml(r.target) + '</td><td class="num">' + _spillDb(r.dr) +
      '</td><td title="' + escHtml(r.sentence) + '">' + n + (r.sentence ? '<div class="spill-says">' + escHtml(r.sentence) + '</div>' : '') + fit + '</td></tr>';
  }).join('');
  const html = '<h3>What each mic hears</h3>' + (problem ? '<p class="spill-problem">' + escHtml(problem) + '</p>' : '') +
    '<table class="spill"><thead><tr>' + head + '</tr></thead><tbody>' + body + '</tbody></table>';
  // An edit that changes none of the figures (a note, a colour) leaves the table as it stands: the
  // side panel is not laid out again.
  if (html !== _spillHtml) { box.innerHTML = html; _spillHtml = html; }
}

/**
 * Turns spot `micId` so that its null points at its loudest neighbour with its target within 3 dB
 * of on-axis: one undoable edit and a notice of what it did, or a notice of why it cannot.
 */
function aimNullAtNeighbour(micId) {
  const fit = fitNullToNeighbour(micId);
  if (fit.problem) { toast(fit.problem, 'info', 6000); return; }
  const m = _micById(micId);
  const { entry } = _editMicMembers([[micId, { aim: _wrapDegrees(fit.aim) }]], 'aim the null at the ' + fit.neighbour.many);
  const said = fit.neighbour.abbr + ' now ' + _dbText(fit.after) + ' against the ' + fit.target + ' (was ' + _dbText(fit.before) + ')';
  if (!entry) { toast('“' + (m.name || 'Mic') + '” already points its null at the ' + fit.neighbour.many + ': ' + said + '.', 'info', 4000); return; }
  _commitEdit(entry, micId === editingId ? { mics: true, refill: micId } : { mics: true });
  toast('“' + (m.name || 'Mic') + '” aimed ' + _signedDeg(fit.aim) + ' (was ' + _signedDeg(fit.was) + '): ' + said + '.', 'ok', 5000, _undoAction(entry));
}
