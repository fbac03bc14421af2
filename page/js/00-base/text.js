function escHtml(v) {
  if (v === null || v === undefined) return '';
  const s = _text(v);
  if (!/[&<>"']/.test(s)) return s;   // most texts need nothing: skip the five passes
  return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;').replace(/'/g, '&#39;');
}

// Text form of any value; an object whose conversion throws reads as the empty text.
function _text(v) {
  try { return String(v); } catch (e) { return ''; }
}
