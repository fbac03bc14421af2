// The screen as the folders below it reach it. A folder shows a change by asking for a part of
// the screen by name; the folder that draws that part says how, once, while the page starts
// (start.js). So no folder calls up into the ones above it, and what each part does is written
// where it is drawn. A part asked for before it is registered (early in the start) shows nothing.
//
//   session     fn(parts): shows again what an edit changed (see RenderParts in
//               01-session/commit.js)
//   stage       fn(): redraws the stage
//   camera      fn(): the camera as the view holds it, for the stored record
//   selectionBar fn(show, kind, label): shows (true) the stage's selection bar for the
//               selected `kind` named `label`, or hides it
//   coordIdle   fn(): the coordinate read-out at rest, where it shows no item's read-out
//   stagePlotRows fn(): marks the selected chairs in the stage-plot tab's list
//   offlineNote fn(): the import dialog's offline note brought up to date
//   tab         fn(name): shows the side panel's tab `name`
//   stagePlot   fn(): builds the stage-plot tab's lists again
//   welcomeWaived fn(): a session arrived from outside, so the welcome is not shown
//   sidePanelDock fn(dock): docks the side panel down to its handle (true) or brings it up
//               (false; a panel that is up stays as it is)
//   unitsTick   fn(): the Settings' units tick shows the plan's units
//   selection   fn(): the selection changed (called by every change, often several times over
//               one; what shows it besides the stage follows once the change is over)
//   saveFile    fn(): saves the session to a file (the data backup), as ⬇ Save does
//   history     fn({ undo, redo }): the undo history changed: what Undo and Redo would do now,
//               each null or { what, steps } (the stage toolbar's buttons)
//   notice      fn(message, kind, ms, action): tells the user (as toast of toasts.js takes
//               it); gives the notice shown
//   noticeShowing fn(notice): whether a notice (as "notice" gave it) is still on screen
//   noticeGone  fn(notice): takes a notice off the screen
export const SCREEN_PARTS = Object.freeze(['session', 'stage', 'camera', 'selectionBar', 'coordIdle',
  'stagePlotRows', 'stagePlot', 'offlineNote', 'tab', 'welcomeWaived', 'sidePanelDock', 'selection', 'saveFile',
  'history', 'notice', 'noticeShowing', 'noticeGone', 'unitsTick']);
export const _screenParts = new Map();

/** Registers how the part `name` of the screen is shown. */
export function drawsScreenPart(name, fn) {
  if (!SCREEN_PARTS.includes(name)) throw new Error('no such part of the screen: ' + name);
  _screenParts.set(name, fn);
}

// A screen of its own in place of the page's parts (a session store made in Node records what it
// is asked), or null.
let _override = null;

/** Puts `fn(name, ...args)` in place of the page's parts, or the page's parts back (null). */
export function putScreen(fn) {
  _override = typeof fn === 'function' ? fn : null;
}

/** The screen put in place of the page's parts, or null. */
export function screenOverride() {
  return _override;
}

/** Shows the part `name` of the screen (arguments as the part takes them); returns its answer. */
export function toScreen(name, ...args) {
  if (!SCREEN_PARTS.includes(name)) throw new Error('no such part of the screen: ' + name);
  if (_override) return _override(name, ...args);
  const fn = _screenParts.get(name);
  return fn ? fn(...args) : undefined;
}

/**
 * Shows `text` in `el`, changing the text of its one text node in place: a node put in or taken
 * out has the engine check the style sheet's `:has()` rules against the whole page (some 12 ms a
 * key in a form beside 5000 cards), a text changed in place does not. Nothing is written when
 * the text is already there.
 */
export function putText(el, text) {
  if (el.textContent === text) return;
  const node = el.firstChild;
  if (node && node.nodeType === 3 && !node.nextSibling) node.data = text;     // 3: a text node
  else el.replaceChildren(document.createTextNode(text));
}

// A parser's template, kept for putMarkup (markup read into it is not in the page).
let _markupTemplate = null;

// Whether the nodes `a` (on the page) and `b` (freshly read) are the same element or text kind
// with the same attributes, and so may differ only in their texts.
function _sameShape(a, b) {
  if (a.nodeType !== b.nodeType) return false;
  if (a.nodeType === 3) return true;
  if (a.nodeType !== 1 || a.tagName !== b.tagName || a.attributes.length !== b.attributes.length) return false;
  for (const at of b.attributes) if (a.getAttribute(at.name) !== at.value) return false;
  if (a.childNodes.length !== b.childNodes.length) return false;
  for (let i = 0; i < a.childNodes.length; i++) if (!_sameShape(a.childNodes[i], b.childNodes[i])) return false;
  return true;
}

// Copies the texts of `b` into the like-shaped `a` in place.
function _copyTexts(a, b) {
  if (a.nodeType === 3) {
    if (a.data !== b.data) a.data = b.data;
    return;
  }
  for (let i = 0; i < a.childNodes.length; i++) _copyTexts(a.childNodes[i], b.childNodes[i]);
}

/**
 * Shows the markup `html` in `el` as putText shows a text: where the markup on show has the same
 * elements and attributes, only its texts change in place (a read-out rewritten at every move of
 * a drag puts in and takes out no node); otherwise the children are replaced.
 */
export function putMarkup(el, html) {
  if (!_markupTemplate) _markupTemplate = document.createElement('template');
  _markupTemplate.innerHTML = html;
  const got = _markupTemplate.content;
  const on = el.childNodes;
  let same = on.length === got.childNodes.length;
  for (let i = 0; same && i < on.length; i++) same = _sameShape(on[i], got.childNodes[i]);
  if (same) for (let i = 0; i < on.length; i++) _copyTexts(on[i], got.childNodes[i]);
  else el.replaceChildren(...got.childNodes);
}
