// Device storage facade and toasts.

// Local storage when the engine allows it, else a map that lives as long as the page.
const _store = (function () {
  try {
    // The desktop host says so when its data folder cannot be written.
    if (window.QuorvelNative && window.QuorvelNative.storageMemoryOnly) throw new Error('storage lasts until exit');
    const ls = window.localStorage;
    ls.setItem('_test', '1');
    ls.removeItem('_test');
    return {
      persistent: true,
      get(k) { return ls.getItem(k); },
      set(k, v) { ls.setItem(k, String(v)); },
      del(k) { ls.removeItem(k); },
    };
  } catch (e) {
    const mem = new Map();
    return {
      persistent: false,
      get(k) { return mem.has(k) ? mem.get(k) : null; },
      set(k, v) { mem.set(k, String(v)); },
      del(k) { mem.delete(k); },
    };
  }
})();

const _TOAST_ICONS = { ok: '✓', err: '✕', info: 'ℹ' };

function _toastLeave(el) {
  if (el._leaving) return;
  el._leaving = true;
  el.style.animation = 'toastOut 0.25s ease forwards';
  setTimeout(() => { if (el.parentNode) el.parentNode.removeChild(el); }, 280);
}

function toast(message, kind = 'info', ms = 3000, action) {
  const box = document.getElementById('toast-container');
  if (!box) return;
  const el = document.createElement('div');
  el.className = 'toast toast-' + kind;
  el.innerHTML = '<span style="font-size:13px;flex-shrink:0">' + (_TOAST_ICONS[kind] || 'ℹ') + '</span>' +
    '<span>' + escHtml(message) + '</span>';
  if (action && action.label) {
    const b = document.createElement('button');
    b.className = 'btn';
    b.type = 'button';
    b.style.cssText = 'margin-left:8px;font-size:11px;padding:3px 9px;flex-shrink:0';
    b.textContent = action.label;
    b.addEventListener('click', (ev) => {
      ev.stopPropagation();
      try { if (typeof action.onClick === 'function') action.onClick(); } catch (e) { /* the notice closes anyway */ }
      if (el.parentNode) el.parentNode.removeChild(el);
    });
    el.appendChild(b);
    el.style.pointerEvents = 'auto';
  }
  const staying = Array.from(box.children).filter(c => !c._leaving);
  staying.slice(0, Math.max(0, staying.length - 2)).forEach(_toastLeave);
  box.appendChild(el);
  setTimeout(() => _toastLeave(el), ms);
}

// An "Undo" toast action that reverts exactly the entry it was made for: once any other
// entry has been recorded on top of it (or it was already undone), the button does nothing.
function _undoAction(entry, label = 'Undo') {
  return {
    label,
    onClick() {
      if (undoStack.length && undoStack[undoStack.length - 1] === entry) undo();
    },
  };
}
