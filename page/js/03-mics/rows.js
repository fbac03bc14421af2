// Long lists re-rendered after every edit: only the rows whose markup changed are replaced. The
// container remembers the markup and the element of each row it wrote; when anything else has
// rewritten the container since (an empty state, another render), the whole list is written again.
// A row's markup itself is made again only when what it shows changed (_keptRowHtml), so that a
// re-render after one edit neither builds nor compares thousands of texts.

// Writes `html` (one markup text per row, `keys` naming each row) into `container`.
function _patchRows(container, keys, html) {
  const memo = container._rowMemo;
  const kids = container.children;
  let same = !!memo && memo.keys.length === keys.length && kids.length === keys.length;
  for (let i = 0; same && i < keys.length; i++) same = memo.keys[i] === keys[i] && memo.nodes[i] === kids[i];
  if (!same) {
    container.innerHTML = html.join('');
    container._rowMemo = { keys: keys.slice(), html: html.slice(), nodes: Array.from(container.children) };
    return;
  }
  let changed = 0;
  for (let i = 0; i < keys.length; i++) if (memo.html[i] !== html[i]) changed++;
  if (changed * 4 > keys.length) {
    // Most rows differ (a new delay reference, a units switch): one write is cheaper.
    container.innerHTML = html.join('');
    container._rowMemo = { keys: keys.slice(), html: html.slice(), nodes: Array.from(container.children) };
    return;
  }
  for (let i = 0; changed && i < keys.length; i++) {
    if (memo.html[i] === html[i]) continue;
    _morphRow(memo.nodes[i], html[i]);
    memo.html[i] = html[i];
    changed--;
  }
}

const _rowParser = document.createElement('template');

// Gives the row element `el` the attributes and content of the markup `html`, keeping the element
// and, where their kinds match, its children: removing and inserting a row would restyle every
// row after it (the striping counts positions), and new table cells make the table measure all
// its columns again.
function _morphRow(el, html) {
  _rowParser.innerHTML = html;
  const fresh = _rowParser.content.firstElementChild;
  if (!fresh || fresh.tagName !== el.tagName) el.outerHTML = html;
  else _morphInto(el, fresh);
  _rowParser.innerHTML = '';
}

function _syncAttributes(el, fresh) {
  for (let i = el.attributes.length - 1; i >= 0; i--) {
    const name = el.attributes[i].name;
    if (!fresh.hasAttribute(name)) el.removeAttribute(name);
  }
  for (const a of fresh.attributes) if (el.getAttribute(a.name) !== a.value) el.setAttribute(a.name, a.value);
}

function _morphInto(el, fresh) {
  _syncAttributes(el, fresh);
  const a = el.children, b = fresh.children;
  let alike = a.length === b.length && el.childNodes.length === a.length && fresh.childNodes.length === b.length;
  for (let i = 0; alike && i < a.length; i++) alike = a[i].tagName === b[i].tagName;
  if (!alike) { el.replaceChildren(...fresh.childNodes); return; }
  for (let i = 0; i < a.length; i++) {
    _syncAttributes(a[i], b[i]);
    if (a[i].innerHTML !== b[i].innerHTML) a[i].innerHTML = b[i].innerHTML;
  }
}

// Forgets what a container holds, so that its next render makes and writes every row.
function _forgetRows(container) {
  if (!container) return;
  container._rowMemo = null;
  container._rowMarkup = null;
}

// The markup of each row is made again only when what it shows changed: a container keeps, per
// record object, the record's values its row read and the markup made from them. `ctx` is one
// text for everything the rows read beyond their record (the delay reference, units, room);
// when it differs from the last render's, every row is made again. Returns the container's store.
function _rowMarkup(container, ctx) {
  const kept = container._rowMarkup;
  if (kept && kept.ctx === ctx) return kept.rows;
  const rows = new WeakMap();
  container._rowMarkup = { ctx: ctx, rows: rows };
  return rows;
}

// The markup of record `m` from `rows` (a store of _rowMarkup) while its `fields` and `extra` (a
// value read from elsewhere, such as whether it is selected) are what they were; else `make(m)`.
function _keptRowHtml(rows, m, fields, extra, make) {
  const kept = rows.get(m);
  if (kept && kept.extra === extra) {
    let i = 0;
    while (i < fields.length && kept.vals[i] === m[fields[i]]) i++;
    if (i === fields.length) return kept.html;
  }
  const vals = new Array(fields.length);
  for (let i = 0; i < fields.length; i++) vals[i] = m[fields[i]];
  const html = make(m);
  rows.set(m, { vals: vals, extra: extra, html: html });
  return html;
}

// What every row of the lists reads beyond its record, as one text (see _rowMarkup).
function _rowContext(ref) {
  const r = ref ? ref.x + ',' + ref.y + ',' + ref.z + ',' + ref.ids.join(' ') : '-';
  return r + '|' + DELAY.tempC + '|' + DELAY.rate + '|' + useMetric + '|' + VENUE + '|' + getStageW();
}
