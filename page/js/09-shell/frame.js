// Behaviour of the page frame: the session-name field.

function _wireSessionName() {
  const el = document.getElementById('sessionName');
  if (!el) return;
  let clickedIn = false;
  el.addEventListener('focus', () => { try { el.select(); } catch (e) { /* selection only */ } });
  el.addEventListener('mouseup', (ev) => {
    if (!clickedIn) { clickedIn = true; ev.preventDefault(); }
  });
  el.addEventListener('blur', () => { clickedIn = false; });
}
