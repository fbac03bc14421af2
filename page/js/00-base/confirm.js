// Two-press confirmation of destructive controls: the first press arms it, and the control shows
// its warning text in the warning look until the time runs out; a second press while armed (for
// the same thing) confirms. Clearing all microphones, clearing the stage plot and the form's
// Delete use it.

/** A two-press confirmation that stays armed for `ms` and shows `armedText` meanwhile. */
export function twoPress(ms, armedText) {
  return { ms, armedText, timer: null, about: undefined, shown: [] };
}

/**
 * One press of a control of the confirmation `c`. Returns true when this press confirms: `c` was
 * armed for the same `about` and has not run out. Otherwise `c` is armed for `about` (a press
 * about something else starts over) and false is returned.
 */
export function confirmPress(c, el, about) {
  if (c.timer && c.about === about) {
    disarmPress(c);
    return true;
  }
  disarmPress(c);
  c.about = about;
  if (el) {
    const s = el.style;
    c.shown.push({ el, text: el.textContent, background: s.background, borderColor: s.borderColor, color: s.color });
    el.textContent = c.armedText;
    s.background = 'var(--accent3)';
    s.borderColor = 'var(--accent3)';
    s.color = '#0a0c0f';
  }
  c.timer = setTimeout(() => disarmPress(c), c.ms);
  return false;
}

/** Ends the armed state of `c`: the controls it changed look as they did before. */
export function disarmPress(c) {
  if (c.timer) clearTimeout(c.timer);
  c.timer = null;
  c.about = undefined;
  for (const { el, text, background, borderColor, color } of c.shown) {
    el.textContent = text;
    Object.assign(el.style, { background, borderColor, color });
  }
  c.shown = [];
}
