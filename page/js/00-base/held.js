// The screen shows what is in view first: the lists of a side-panel tab that is not open are made
// when it shows (`_releaseHeld`), from the records as they are then, so that the edits made while
// it was hidden are in them; a card far down a long list (the spill table below thousands of
// microphones) is made when it comes into view (`_renderWhenSeen`); what the first screen does
// not show at all (a closed form's choices) is made once the load event has passed
// (`_holdPastLoad`). `_finishStartup` ends every hold at once, and none is made from then on (the
// tests' page, which reads every list).

import { reportFault } from './faults.js';

const _heldRenders = new Map();     // pane id → the renders held for it
const _unseenRenders = new Map();   // element → the render held until it comes into view
let _seenObserver = null;
let _holdEnded = false;
const _pastLoad = [];               // [what, make] held until the load event has passed

/** Runs `render` now, or holds it until the pane `paneId` shows when that pane is not open. */
export function renderUnlessHeld(render, paneId) {
  if (!_holdEnded) {
    const pane = document.getElementById(paneId);
    if (pane && !pane.classList.contains('active')) {
      if (!_heldRenders.has(paneId)) _heldRenders.set(paneId, new Set());
      _heldRenders.get(paneId).add(render);
      return;
    }
  }
  render();
}

function _runHeld(render) {
  try {
    render();
  } catch (e) {
    reportFault('drawing a list of the side panel', e);
  }
}

/** Runs the renders held for the pane `paneId`, which has just shown; returns them. */
export function releaseHeld(paneId) {
  const held = Array.from(_heldRenders.get(paneId) || []);
  _heldRenders.delete(paneId);
  held.forEach(_runHeld);
  return held;
}

/**
 * Runs `render` once the element `el` comes into view (at once when it is in view, after the
 * layout that shows it; at once without holds or where the engine cannot tell). A later render
 * for the same element takes the place of one still held.
 */
export function renderWhenSeen(render, el) {
  if (_holdEnded || !el || typeof IntersectionObserver !== 'function') {
    render();
    return;
  }
  if (!_seenObserver) {
    _seenObserver = new IntersectionObserver(entries => {
      for (const e of entries) {
        if (!e.isIntersecting || !_unseenRenders.has(e.target)) continue;
        const held = _unseenRenders.get(e.target);
        _unseenRenders.delete(e.target);
        _seenObserver.unobserve(e.target);
        _runHeld(held);
      }
    }, { rootMargin: '200px' });
  }
  _unseenRenders.set(el, render);
  // Observed afresh, so that where it stands after this change is what is told.
  _seenObserver.unobserve(el);
  _seenObserver.observe(el);
}

/**
 * Holds `make`, work of the start that the first screen does not show (a closed form's choices),
 * until the load event has passed and the frame after it is drawn (the stage's first), so that
 * the start ends without it; `what` names it in a fault ("filling the mic form's choices"). A
 * caller that needs what it makes sooner runs `make` itself: `make` makes it once, however often
 * it is run.
 */
export function holdPastLoad(what, make) {
  if (_holdEnded) {
    _runPastLoad(what, make);
    return;
  }
  _pastLoad.push([what, make]);
  if (_pastLoad.length > 1) return;
  const release = () => requestAnimationFrame(() => setTimeout(_releasePastLoad, 0));
  if (document.readyState === 'complete') release();
  else window.addEventListener('load', release, { once: true });
}

function _runPastLoad(what, make) {
  try {
    make();
  } catch (e) {
    reportFault(what, e);
  }
}

function _releasePastLoad() {
  for (const [what, make] of _pastLoad.splice(0)) _runPastLoad(what, make);
}

/** Runs every render held so far and holds none from now on. */
export function _finishStartup() {
  _holdEnded = true;
  _releasePastLoad();
  for (const paneId of Array.from(_heldRenders.keys())) releaseHeld(paneId);
  const unseen = Array.from(_unseenRenders);
  _unseenRenders.clear();
  for (const [el, render] of unseen) {
    _seenObserver.unobserve(el);
    _runHeld(render);
  }
}
