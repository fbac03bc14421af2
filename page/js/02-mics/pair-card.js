// The pair card of the Mic List tab (#pairCard), shown while the selection shows a stereo pair
// (selectedPair): which microphone feeds which channel, its spacing, axis, aims and patterns,
// what it records against the width the players take up as seen from it, a verdict in plain
// words, the stereo image strip (where each desk, section and the selected player will be heard
// between the loudspeakers) and the Fit actions.
// Drawn again after every edit (09-shell/show.js) and when the selection changes.

import { toast } from '../00-base/toasts.js';
import { ftIn, useMetric } from '../00-base/units.js';
import { commitEdit, undoAction } from '../01-session/commit.js';
import { editMicMembers } from '../01-session/edits.js';
import { liveHearingSeating } from '../01-session/live.js';
import { liveArrayOf, livePairAnalysis, livePairTarget, pairMics, selectedPair } from '../01-session/pairs.js';
import { INSTRUMENTS, INST_SECTIONS, sectionEntry, instColor } from '../01-session/sections.js';
import { ROOM, selectedId, selectedInstId } from '../01-session/state.js';
import { fitPairToHall } from '../model/hearing-fit.js';
import { pairAgainstHall, pairHeardText } from '../model/pair-target.js';
import { sourceOf } from '../model/paths.js';
import { aimLabel, micAim, micTilt, pairOpeningText, tiltLabel } from '../model/patterns.js';
import { STRING_SHADES } from '../model/sections.js';
import { fitPairAngle, fitPairDistance, fitPairSpacing, pairBar, tiltPair } from '../model/stereo-fit.js';
import { micLabel, ensembleSpan, stereoImager } from '../model/stereo.js';
import { escHtml } from '../model/text.js';
import { pairSpacingText } from '../model/units.js';
import { plural, num } from '../model/values.js';
import { MIC_STAND } from './state.js';

const _PAIR_FIT_MARGIN = 5;      // degrees: width and recording angle this close read as a fit
const _PAIR_FILLS = 0.85;        // how far toward its loudspeaker each outer desk is heard when the players fill the image
const _PAIR_NAMES_SHOWN = 6;     // players named in a note before "and N more"

let _pairCardKey = null;         // what the card shows: the pair and the selected player
let _pairCardQueued = false;     // a render after a selection change is on its way

// The selection the card follows, as a key: the pair's ids and the selected player's.
function _pairSelectionKey() {
  const p = selectedPair();
  return p ? p[0] + '\n' + p[1] + '\n' + (selectedInstId == null ? '' : selectedInstId) : '';
}

/** The selection changed: the card follows it once the change is over (several calls, one render). */
export function pairCardFollowSelection() {
  if (_pairCardQueued) return;
  _pairCardQueued = true;
  queueMicrotask(() => {
    _pairCardQueued = false;
    if (_pairSelectionKey() !== _pairCardKey) renderPairCard();
  });
}

export function _signedDeg(v) {
  const r = Math.round(v);
  return (r > 0 ? '+' : r < 0 ? '−' : '') + Math.abs(r) + '°';
}

// A pair of side angles as the card writes them: "48° left, 50° right".
function _sidesText(left, right) {
  return Math.round(left) + '° left, ' + Math.round(right) + '° right';
}

// An image position as the verdict writes it: "84% left", "100% right", "middle".
function _imagePercent(pos) {
  const pct = Math.round(Math.min(1, Math.abs(pos)) * 100);
  return pct === 0 ? 'middle' : pct + '% ' + (pos < 0 ? 'left' : 'right');
}

// Players that take more than 180° as seen from a pair, in words: behind it, or all round it.
function _pairSurrounded(span) {
  return Math.abs(span.centre) > 90 ? 'the players are behind the pair' : 'the players are all round the pair';
}

// The players a pair is judged against, as the verdict and the notices name them: the orchestra,
// or a pair's own players (`title` of pairTarget, "chorus"): { the, they, span } as a sentence
// starts ("The orchestra", "Its players (the chorus)"), within it ("the orchestra", "its players")
// and with what they span ("the orchestra spans", "its players (the chorus) span").
export function _pairPlayersWords(title = 'orchestra') {
  if (title === 'orchestra') return { The: 'The orchestra', the: 'the orchestra', is: 'is', sits: 'sits', spans: 'the orchestra spans' };
  return { The: 'Its players (the ' + title + ')', the: 'its players', is: 'are', sits: 'sit', spans: 'its players (the ' + title + ') span' };
}

/**
 * The verdict on a pair against the players: their width and what the pair records in one
 * sentence, then whether the outer desks will sit in the loudspeakers, the players fill only
 * the middle, or the two fit, with how far toward each loudspeaker the outer desks are heard
 * (`outer`, from pairImageSummary); the players are said to fill the image from loudspeaker to
 * loudspeaker only where the outer desks are heard so; a one-sided image is said as one-sided, a
 * mirrored one as mirrored. Players over more than 180° (behind the pair, or all round it) get
 * no width and no verdict on the fit. '' when the pair records nothing that can be judged, or the
 * model does not describe it (its notes say why). `title`: whom the pair is judged against
 * (pairTarget's, "orchestra" unless given).
 */
export function pairVerdict(a, span, outer, title) {
  if (a.problem || a.noImage || a.applies === false) return '';
  if (!span) return 'There are no players on the stage to judge the pair against.';
  const w = _pairPlayersWords(title);
  if (span.width > 180) {
    return Math.abs(span.centre) > 90
      ? w.The + ' ' + w.is + ' behind the pair: it faces away from the players and hears them in its rear, so no recording angle takes them in. Judge it for the hall, or turn it toward the players.'
      : 'Seen from the pair the players take more than 180°: it stands among them, and no pair records that wide. Move it out in front of them.';
  }
  const spans = w.spans.charAt(0).toUpperCase() + w.spans.slice(1) + ' ' + Math.round(span.width) + '°; ';
  const l = outer ? outer.left.image.position : null, r = outer ? outer.right.image.position : null;
  const at = outer ? 'at ' + _imagePercent(l) + ' and ' + _imagePercent(r) : '';
  const desks = outer ? ' (outer desks ' + at + ')' : '';
  const oneSide = outer && ((l > 0.05 && r > 0.05) || (l < -0.05 && r < -0.05)) ? (l > 0 ? 'right' : 'left') : null;
  const mirror = a.mirrored ? ' Mirrored: the players on the left are heard on the right, and those on the right on the left.' : '';
  const records = 'the pair records ' + (a.angle === null ? 'wider than 180°' : Math.round(a.angle) + '°') + (a.mirrored ? ', mirrored' : '');
  const lopsided = (head) => head + 'the image is one-sided, every player heard toward the ' + oneSide + ' loudspeaker' + desks + '.' + mirror;
  if (a.angle === null) {
    const both = a.left !== null && a.right !== null, none = a.left === null && a.right === null;
    // One side reaches a loudspeaker: its own, or the other one when mirrored.
    const side = a.left === null ? 'right' : 'left';
    const speaker = a.mirrored ? (side === 'left' ? 'right' : 'left') : side;
    const head = spans + (both || none ? records + ': ' : 'the pair reaches only the ' + speaker + ' loudspeaker: ');
    if (oneSide) return lopsided(head);
    if (both) {
      return head + 'a player reaches a loudspeaker only ' + Math.round(a.left) + '° left or ' + Math.round(a.right) +
        '° right of its axis, so ' + w.the + ' will fill only the middle of the stereo image' + desks + '.' + mirror;
    }
    if (none) return head + 'every player will sit toward the middle of the stereo image' + desks + '.';
    const far = side === 'left' ? r : l, near = side === 'left' ? l : r;
    return head + 'players on the ' + side + (Math.abs(near) >= 1 ? ' sit in it' : ' come toward it') +
      ', those on the other side no further than ' + _imagePercent(far) + desks + '.';
  }
  const head = spans + records + ': ';
  if (oneSide) return lopsided(head);
  const over = span.width - a.angle;
  // How far toward its own loudspeaker (the other one, mirrored) the nearer-reaching outer desk is heard.
  const sense = a.mirrored ? -1 : 1, reach = outer ? Math.min(-sense * l, sense * r) : 1;
  // Off the axis: the middle of the players against the middle of the recording angle.
  const off = (span.left + span.right) / 2 - (a.right - a.left) / 2, aside = Math.abs(off) > _PAIR_FIT_MARGIN;
  let text;
  if (over > _PAIR_FIT_MARGIN) text = head + 'the outer desks will sit in the loudspeakers' + (outer ? ' (' + at + ')' : '') + '.';
  else if (over < -_PAIR_FIT_MARGIN) text = head + w.the + ' will fill only the middle of the stereo image' + desks + '.';
  else if (reach >= _PAIR_FILLS) text = head + w.the + ' will fill the stereo image from loudspeaker to loudspeaker' + desks + '.';
  else {
    // The width is the recording angle, yet an outer desk falls short of its loudspeaker: the
    // players sit off the middle of the angle (said below), or the width runs to a chair's edge.
    text = head + 'the width matches the recording angle, but the outer desks are heard only ' + at +
      (aside ? '.' : ': the width runs to the outer edges of their chairs, while each player is heard from where it sits.');
  }
  if (aside) {
    text += ' ' + w.The + ' ' + w.sits + ' ' + Math.round(Math.abs(off)) + '° ' + (off < 0 ? 'left' : 'right') + ' of the middle of the pair’s angle.';
  }
  return text + mirror;
}

// The lane of the strip a player is shown in: a string player by its desk (Vln I, Vln II, Vla,
// Vc, Db), any other by its section.
function _stripLaneKey(p) {
  return p.section === 'strings' && Object.prototype.hasOwnProperty.call(STRING_SHADES, p.label) ? p.label : p.section;
}

/**
 * Where the players will be heard: for each lane (the string desks, then each section, in the
 * table's order) the mean, lowest and highest image positions of its players (−1 the left
 * loudspeaker … 1 the right), the selected player's image, the outer desks (the players furthest
 * left and right as seen from the pair, each { player, image }), and the players heard in a
 * loudspeaker, out of phase, or mirrored. `own` (optional): the players the pair is for (a
 * chorus pair's chorus), of whom alone the outer desks and those lists are taken. The pair must
 * be one the model can analyse (no `problem`).
 */
export function pairImageSummary(mL, mR, players, selectedPlayerId, own) {
  const image = stereoImager(mL, mR, own || players);
  const judged = own ? new Set(own) : null;
  const byLane = new Map();
  const inSpeaker = [], outOfPhase = [], mirrored = [];
  let selected = null, left = null, right = null;
  for (const p of players) {
    const src = sourceOf(p);
    const im = image(src.x, src.z, src.y);
    const key = _stripLaneKey(p);
    let s = byLane.get(key);
    if (!s) byLane.set(key, s = { key, section: p.section, sum: 0, n: 0, lo: Infinity, hi: -Infinity });
    s.sum += im.position; s.n++;
    if (im.position < s.lo) s.lo = im.position;
    if (im.position > s.hi) s.hi = im.position;
    if (p.id === selectedPlayerId) selected = { player: p, image: im };
    if (judged && !judged.has(p)) continue;
    if (im.inSpeaker) inSpeaker.push(p);
    if (im.outOfPhase) outOfPhase.push(p);
    if (im.mirrored) mirrored.push(p);
    if (!left || im.angle < left.image.angle) left = { player: p, image: im };
    if (!right || im.angle > right.image.angle) right = { player: p, image: im };
  }
  const order = Object.keys(STRING_SHADES).concat(Object.keys(INST_SECTIONS));
  const sections = order.filter(k => byLane.has(k))
    .concat(Array.from(byLane.keys()).filter(k => order.indexOf(k) < 0))
    .map(k => { const s = byLane.get(k); return { key: k, section: s.section, mean: s.sum / s.n, lo: s.lo, hi: s.hi, n: s.n }; });
  return { sections, selected, outer: left ? { left, right } : null, inSpeaker, outOfPhase, mirrored };
}

// Players by their labels, each with a count: "Db ×4, Harp 1", the first few and how many more.
function _playerNames(list) {
  const counts = new Map();
  for (const p of list) counts.set(p.label || 'player', (counts.get(p.label || 'player') || 0) + 1);
  const names = Array.from(counts, ([label, n]) => (n > 1 ? label + ' ×' + n : label));
  const more = names.length - _PAIR_NAMES_SHOWN;
  return names.slice(0, _PAIR_NAMES_SHOWN).join(', ') + (more > 0 ? ' and ' + more + ' more' : '');
}

// A place on the strip, as a share of its width: −1 → 0 %, 1 → 100 %.
function _stripPercent(pos) {
  return ((Math.max(-1, Math.min(1, pos)) + 1) * 50).toFixed(2) + '%';
}

function _stripLane(cls, label, color, track, title) {
  return '<div class="strip-lane ' + cls + '" title="' + escHtml(title) + '"><span class="strip-label">' + escHtml(label) + '</span>' +
    '<div class="strip-track" style="--lane-color:' + escHtml(color) + '">' + track + '</div></div>';
}

function _stripPositionWords(pos) {
  if (pos <= -1) return 'in the left loudspeaker';
  if (pos >= 1) return 'in the right loudspeaker';
  const pct = Math.round(Math.abs(pos) * 100);
  return pct === 0 ? 'in the middle' : pct + '% of the way to the ' + (pos < 0 ? 'left' : 'right') + ' loudspeaker';
}

// Where the selected player will be heard, in words: "Tuba: 62% of the way to the right loudspeaker".
function _selectedPlayerWords({ player, image }) {
  return (player.label || 'player') + ': ' + _stripPositionWords(image.position) + (image.outOfPhase ? ', out of phase' : '') +
    (image.mirrored ? ', mirrored (in both rear lobes)' : '') + '.';
}

// The stereo image strip: the loudspeaker base from L to R, a lane per section (its players'
// spread and the mean of their images) and one for the selected player.
function _stereoStripHtml(sum) {
  const lanes = [];
  if (sum.selected) {
    const { player, image } = sum.selected;
    lanes.push(_stripLane('strip-selected', player.label || 'player', instColor(player),
      '<span class="strip-dot strip-player' + (image.outOfPhase ? ' strip-phase' : '') + '" data-player="' + escHtml(player.id) +
      '" data-position="' + image.position.toFixed(3) + '" style="left:' + _stripPercent(image.position) + '"></span>',
      _selectedPlayerWords(sum.selected)));
  }
  for (const s of sum.sections) {
    const desk = Object.prototype.hasOwnProperty.call(STRING_SHADES, s.key) && s.section === 'strings';
    const sec = sectionEntry(s.key);
    const label = desk ? s.key : Object.prototype.hasOwnProperty.call(INST_SECTIONS, s.key) ? sec.label : s.key;
    lanes.push(_stripLane('', label, desk ? STRING_SHADES[s.key] : sec.color,
      '<span class="strip-spread" style="left:' + _stripPercent(s.lo) + ';right:' + _stripPercent(-s.hi) + '"></span>' +
      '<span class="strip-dot" data-section="' + escHtml(s.key) + '" data-position="' + s.mean.toFixed(3) + '" style="left:' +
      _stripPercent(s.mean) + '"></span>',
      label + ' (' + plural(s.n, 'player') + '): ' + _stripPositionWords(s.mean)));
  }
  return '<div class="strip-lane strip-base"><span class="strip-label"></span><div class="strip-track">' +
    '<span class="strip-speaker" style="left:0%">L</span><span class="strip-speaker" style="left:100%">R</span></div></div>' +
    lanes.join('');
}

function _pairFigure(key, label, value) {
  return '<div class="pair-fig" data-fig="' + key + '"><span>' + escHtml(label) + '</span><b>' + escHtml(value) + '</b></div>';
}

/** Shows the card of the selected pair, or hides it when the selection shows none. */
export function renderPairCard() {
  const card = document.getElementById('pairCard');
  _pairCardKey = _pairSelectionKey();
  if (!card) return;
  const two = pairMics(selectedPair());
  card.hidden = !two;
  if (!two) return;
  const [L, R] = two;
  // Judged against its own players: the orchestra, or a chorus pair's chorus.
  const target = livePairTarget(L, R);
  const a = livePairAnalysis(L, R, target);
  const span = ensembleSpan(L, R, target.players);
  const name = m => m.name || 'mic';
  const set = (id, html) => { const el = document.getElementById(id); if (el) el.innerHTML = html; };
  set('pairCardTitle', escHtml('Stereo pair — ' + name(L) + ' / ' + name(R)));
  const figs = [_pairFigure('channels', 'Channels', 'L ' + name(L) + ' · R ' + name(R))];
  if (!a.problem) {
    const aims = micAim(L) === micAim(R) ? aimLabel(micAim(L)) + ' both'
      : aimLabel(micAim(L)) + ' / ' + aimLabel(micAim(R)) + ' (' + pairOpeningText(L, R) + ' apart)';
    figs.push(_pairFigure('spacing', 'Spacing', pairSpacingText(a.spacing, { metric: useMetric })),
      _pairFigure('axis', 'Axis', _signedDeg(a.axis)),
      _pairFigure('aims', 'Aims', aims));
    if (micTilt(L) || micTilt(R)) {
      figs.push(_pairFigure('tilt', 'Tilt', micTilt(L) === micTilt(R) ? tiltLabel(L) + ' both' : tiltLabel(L) + ' / ' + tiltLabel(R)));
    }
    figs.push(_pairFigure('patterns', 'Patterns', a.patterns[0] === a.patterns[1] ? a.patterns[0] : a.patterns.join(' / ')));
  }
  figs.push(_pairFigure('angle', 'Recording angle', a.angle === null ? a.sentence
    : Math.round(a.angle) + '° ' + (a.mirrored ? 'mirrored ' : '') + '(' + _sidesText(a.left, a.right) + ')'));
  if (!a.problem && a.sourcesText) figs.push(_pairFigure('sources', 'Sources at', a.sourcesText));
  if (!a.problem) {
    figs.push(_pairFigure('width', target.orchestra ? 'Orchestra’s width' : 'Width of its players (the ' + target.title + ')', !span ? 'no players'
      : span.width > 180 ? 'more than 180°: ' + _pairSurrounded(span)
        : Math.round(span.width) + '° (' + _sidesText(-span.left, span.right) + ')'));
  }
  if (!a.problem && ROOM) {
    const hall = pairAgainstHall(L, R, ROOM, liveHearingSeating().seating, target);
    figs.push(_pairFigure('hall', 'Against the hall', hall.problem || hall.sentence));
  }
  set('pairFigures', figs.join(''));
  const hallFit = document.getElementById('pairHallFit');
  if (hallFit) hallFit.hidden = !ROOM || !!a.problem;
  // The tilt field shows the pair's tilt as a bar, unless the user is typing in it.
  const tilt = document.getElementById('pairTilt');
  if (tilt && document.activeElement !== tilt) {
    const bar = pairBar(L, R);
    tilt.value = bar.problem ? '' : String(Math.round(bar.tilt * 10) / 10);
  }
  // Where the model does not describe the pair, its notes take the verdict's place: what it does
  // not know and what to judge instead; no image of the players.
  const judged = !a.problem && !a.noImage && a.applies !== false;
  const sum = judged ? pairImageSummary(L, R, INSTRUMENTS, selectedInstId, target.orchestra ? null : target.players) : null;
  set('pairVerdict', escHtml(judged ? pairVerdict(a, span, sum.outer, target.title) : a.notes.join(' ')));
  const strip = document.getElementById('stereoStrip');
  if (strip) {
    strip.hidden = !sum || (!sum.sections.length && !sum.selected);
    strip.innerHTML = strip.hidden ? '' : _stereoStripHtml(sum);
  }
  // The selected player in words, then the players the image puts in a loudspeaker, out of phase
  // or mirrored, then what the capsules' heights or the pair's wiring do.
  const notes = [];
  const warn = (what, list) => {
    if (list.length) notes.push('<span class="pair-warn">' + escHtml(what + ': ' + plural(list.length, 'player') + ' (' + _playerNames(list) + ').') + '</span>');
  };
  if (sum && sum.selected) notes.push('<span>' + escHtml(_selectedPlayerWords(sum.selected)) + '</span>');
  if (sum) {
    warn('In the loudspeakers', sum.inSpeaker);
    warn('Out of phase', sum.outOfPhase);
    warn('Mirrored (in both rear lobes: in phase, left and right exchanged)', sum.mirrored);
    for (const n of a.notes) notes.push('<span class="pair-warn">' + escHtml(n) + '</span>');
  }
  set('pairNotes', notes.join(''));
}

// What a pair records, as a fit's notice says it: degrees, or why there is no angle.
function _fitAngleWords(angle) {
  return Number.isFinite(angle) ? 'the pair records ' + Math.round(angle) + '°' : 'the pair records wider than 180°';
}

// What a fit changed, in words.
function _fitChange(kind, fit) {
  if (kind === 'angle') return 'Aims set ' + Math.round(fit.opening) + '° apart (were ' + Math.round(fit.was) + '°)';
  if (kind === 'spacing') return 'Spacing set to ' + pairSpacingText(fit.spacing, { metric: useMetric }) + ' (was ' + pairSpacingText(fit.was, { metric: useMetric }) + ')';
  return 'Pair moved ' + ftIn(Math.abs(fit.move)) + (fit.move >= 0 ? ' forward' : ' back') + ' along its axis';
}

// What a fit or a tilt changes of a microphone `m`, given the record as it would be: its place, aim
// and tilt, each left out (undefined) when it reads as the record's own already.
function _pairChanges(m, to) {
  const same = (a, b, read) => read(a) === read(b);
  return {
    x: same(m, to, r => num(r.x, 0)) ? undefined : to.x, z: same(m, to, r => num(r.z, 0)) ? undefined : to.z,
    aim: same(m, to, micAim) ? undefined : to.aim, tilt: same(m, to, micTilt) ? undefined : to.tilt,
  };
}

// Records the edit `entry` of the microphones `list` (the open form shows its microphone again)
// and says what it did, with its undo.
function _commitPairEdit(list, entry, said) {
  const shown = list.some(m => m.id === selectedId) ? selectedId : null;
  commitEdit(entry, shown ? { mics: true, refill: shown } : { mics: true });
  toast(said, 'ok', 5000, undoAction(entry));
}

const _PAIR_FITS = Object.freeze({ distance: fitPairDistance, angle: fitPairAngle, spacing: fitPairSpacing });

/**
 * Fits the selected pair to the players by `kind` ("distance", "angle" or "spacing"): one undoable
 * edit of both microphones and a notice of what changed, or a notice of why nothing fits.
 */
export function fitSelectedPair(kind) {
  const two = pairMics(selectedPair());
  const solve = Object.prototype.hasOwnProperty.call(_PAIR_FITS, kind) ? _PAIR_FITS[kind] : null;
  if (!two || !solve) { toast('Select a stereo pair to fit it to the orchestra.', 'info', 3000); return; }
  // Fitted to its own players: the orchestra, or a chorus pair's chorus.
  const target = livePairTarget(two[0], two[1]);
  const a = livePairAnalysis(two[0], two[1], target);
  if (!a.problem && !a.noImage && a.applies === false) {
    toast(a.notes[0] + ' Fitting its recording angle to the orchestra would not mean what it says.', 'info', 8000);
    return;
  }
  // A pair moves only where the form would let each microphone stand.
  const fit = solve(two[0], two[1], target.players, MIC_STAND, { metric: useMetric });
  if (fit.problem) { toast(fit.problem, 'info', 6000); return; }
  const result = _fitAngleWords(fit.angle) + ', ' + _pairPlayersWords(target.title).spans + ' ' + Math.round(fit.width) + '°.';
  const { entry } = editMicMembers(two.map((m, i) => [m.id, _pairChanges(m, fit.mics[i])]), 'fit the pair’s ' + kind);
  if (!entry) { toast('The pair already fits: ' + result, 'info', 4000); return; }
  _commitPairEdit(two, entry, _fitChange(kind, fit) + ': ' + result);
}

/** Moves the selected pair along its axis to the direct to reverberant chosen beside the button: one undoable edit, or a notice of why not. */
export function fitSelectedPairToHall() {
  const two = pairMics(selectedPair());
  if (!two) { toast('Select a stereo pair to fit it to the hall.', 'info', 3000); return; }
  const pick = document.getElementById('pairHallDr');
  const want = pick ? Number(pick.value) : 3;
  // The microphones rigged with the pair (a Decca tree's centre) move with it.
  const more = liveArrayOf(two[0], two[1]), all = two.concat(more);
  const fit = fitPairToHall(two[0], two[1], ROOM, Number.isFinite(want) ? want : 3, MIC_STAND, liveHearingSeating().seating, more);
  if (fit.problem) { toast(fit.problem, 'info', 6000); return; }
  const { entry } = editMicMembers(all.map((m, i) => [m.id, { x: fit.mics[i].x, z: fit.mics[i].z }]), 'fit the pair to the hall');
  const result = pairHeardText(fit.db, fit.target) + '.';
  if (!entry) { toast('The pair already fits: ' + result, 'info', 4000); return; }
  _commitPairEdit(all, entry, 'Pair moved ' + ftIn(Math.abs(fit.move)) + (fit.move >= 0 ? ' forward' : ' back') + ' along its axis' +
    (more.length ? ', with ' + more.map(micLabel).join(' and ') : '') + ': ' + result);
}

/**
 * Tilts the selected pair as one bar (both microphones about the line across the pair) to the
 * angle below level typed beside the button: one undoable edit and a notice of the aims and
 * tilts it gave, or a notice of why not.
 */
export function tiltSelectedPair() {
  const two = pairMics(selectedPair());
  if (!two) { toast('Select a stereo pair to tilt it.', 'info', 3000); return; }
  const field = document.getElementById('pairTilt');
  const want = field && field.value.trim() !== '' ? Number(field.value) : NaN;
  if (!Number.isFinite(want) || Math.abs(want) > 90) {
    toast('Type how far below level the pair should point, in degrees from −90 (straight up) to 90 (straight down).', 'info', 5000);
    return;
  }
  const t = tiltPair(two[0], two[1], want);
  if (t.problem) { toast(t.problem, 'info', 6000); return; }
  const [L, R] = t.mics;
  const result = 'aims ' + aimLabel(L.aim) + ' / ' + aimLabel(R.aim) + ', capsules ' +
    (L.tilt === R.tilt ? tiltLabel(L) + ' both' : tiltLabel(L) + ' / ' + tiltLabel(R)) + ' (' + pairOpeningText(L, R) + ' apart).';
  const { entry } = editMicMembers(two.map((m, i) => [m.id, _pairChanges(m, t.mics[i])]), 'tilt the pair');
  if (!entry) { toast('The pair is already tilted so: ' + result, 'info', 4000); return; }
  _commitPairEdit(two, entry, (t.tilt ? 'Pair tilted ' + tiltLabel({ tilt: t.tilt }) : 'Pair set level') + ' as a bar: ' + result);
}
