// Drafting a set-up from a few written lines: one model request returns a channel list, a
// seating template and the room kind; the draft is placed on the stage and reviewed, then it
// replaces the microphones or is added after them.

import { toast } from '../00-base/toasts.js';
import { ftIn } from '../00-base/units.js';
import { changeMics } from '../01-session/edits.js';
import { INSTRUMENTS } from '../01-session/sections.js';
import { readLiveSessionRecord } from '../01-session/session-record.js';
import { VENUE, getStageD, getStageW, mics } from '../01-session/state.js';
import { ENSEMBLE_TEMPLATES } from '../04-ensemble/templates.js';
import { askModel } from '../06-ai/request.js';
import { SCHEMA_BRIEF } from '../06-ai/schemas.js';
import { showAnalysing, showDone, showError } from '../06-ai/status.js';
import { largestInstrumentation, readInstrumentation } from '../model/instrumentation.js';
import { SESSION_CAPS, readNote } from '../model/session-record.js';
import { escHtml } from '../model/text.js';
import { isObj, hasOwn, plural, num } from '../model/values.js';
import { _BRIEF_MIN, briefChanged, _briefRunning, _briefText, _setBriefRunning } from './brief-field.js';
import { _docBuildSession, _finiteOrNaN } from './docs-draft.js';
import { _chairPart } from './docs-names.js';
import { _docText } from './docs-normalise.js';
import { _partsChairs } from './docs-scan.js';
import { _commitDraft, _draftLayout, _draftMicCopy, _finishDraftCommit, _renderDocPreview } from './docs-review.js';
import { _entries, parseJsonRobust } from './reader.js';
import { _ctxStage } from './state.js';

const _BRIEF_ENSEMBLES = ['american', 'philly', 'chamber', 'strings'];
const _BRIEF_SYSTEM = 'You are a senior classical recording engineer drafting a session setup for a colleague. Be practical and conventional; follow the brief over your own taste. Respond ONLY with the JSON requested.';

// The prompt's lines; «…» marks the places filled in by _briefPrompt.
const _BRIEF_LINES = [
  'You are drafting a microphone setup for a professional orchestral / classical recording engineer, from this brief:',
  '',
  '<brief>',
  '«brief»',
  '</brief>',
  '',
  'CONTEXT',
  '- Stage: «width» ft wide × «depth» ft deep, «room».',
  '- Seating currently on the plot: «seating».',
  '- Mics currently on the plot: «mic lines».',
  '- Units: feet and inches for heights.',
  '',
  'Return ONLY JSON with:',
  '- "summary": one sentence saying what you drafted and why (mains choice, channel count).',
  '- "ensemble": the seating that fits the brief — "american" (full symphony, standard), "philly" (antiphonal violins), "chamber" (~33 players), "strings" (string orchestra) or "none" (keep whatever is on the plot).',
  '- "venue": "hall" or "studio".',
  '- "channels": the input list in channel order, one entry per channel, each with',
  '  - "ch": channel number (integer, starting at 1 unless the brief says to keep existing channels)',
  '  - "source": a short name the way engineers write it — "Main L", "Main C", "Main R", "Out L", "Out R", "Vln I", "Vln II", "Vla", "Vc", "Db", "Fl", "Ob", "Cl", "Bn", "Hn", "Tp", "Tb", "Tba", "Timp", "Perc", "Harp", "Pno", "Cel", "Choir L", "Choir C", "Choir R", "Solo S", "Hall L", "Hall R" — sides as the AUDIENCE sees them (L = house left). Use "Main L/C/R" for a Decca tree, "Main L/R" for a pair, "Out L/R" for outriggers.',
  '  - "mic": a real, sensible microphone model for the job (omnis or wide cardioids for mains and outriggers, small-diaphragm cardioids/supercardioids for spots, e.g. Schoeps MK2H, MK22, MK4, MK41, DPA 4006, 4011, Neumann KM184, KM133, Sennheiser MKH 8020/8040, AKG C414). If the brief names a brand or preference, follow it.',
  '  - "stand": one of "Suspended / Flown", "Tall boom", "Regular boom", "Short boom", "Hanger".',
  '  - "preamp": "" unless the brief names one.',
  '  - "gain": "" unless the brief names it.',
  '  - "height": capsule height above the stage floor in feet-inches, e.g. "12\'" for mains, "8\'6\\"" for string spots, "9\'" for winds and brass, "5\'" for basses/cellos/harp, "11\'" for choir mics.',
  '  - "comments": a few words on the role/placement ("tree L", "choir front row, angled down", "principal only").',
  '- "notes": 2–5 short practical notes for the crew (rigging, what to listen for, what to move first). Plain sentences.',
  '',
  'GUIDELINES',
  '- Standard orchestral practice: a main array over/just behind the podium (Decca tree L/C/R at ~11–12 ft or a spaced pair), outriggers wide on the downstage line, section spots on the strings, a pair or spots on the woodwinds, spots on brass, percussion/timpani, harp, keyboards; a hall/ambience pair when asked. Choir mics in a line across the front of the risers; soloist spots downstage of the podium.',
  '- If the brief says to keep the current mains or mics, return those channels unchanged (same source names, models, stands, heights) and add the rest.',
  '- Match the forces in the brief: a chamber orchestra needs fewer spots; a minimal brief gets a minimal list.',
  '- Never invent exotic gear or more than 64 channels.',
];

// The pending brief draft: {built, ensemble, summary}, or null.
export let briefResult = null;
// Runs of the brief drafting; only the latest may leave its draft, and only one runs at a time
// (_briefRunning).
let _briefRun = 0;

function _briefMicLines(list) {
  if (!list.length) return 'none';
  const order = list.map((m, i) => ({ m, i, ch: Number.isFinite(_finiteOrNaN(m.ch)) ? _finiteOrNaN(m.ch) : null }));
  order.sort((a, b) => (a.ch === null) - (b.ch === null) || (a.ch === null ? 0 : a.ch - b.ch) || a.i - b.i);
  return '\n' + order.slice(0, 60).map(({ m, ch }) => {
    let s = '  ' + (ch === null ? '?' : String(ch)) + ' ' + _docText(m.name);
    if (m.model) s += ' · ' + m.model;
    if (m.stand) s += ' · ' + m.stand;
    if (num(m.height, 0) !== 0) s += ' · ' + ftIn(m.height, { of: 'height' });
    return s;
  }).join('\n');
}

function _briefSeatingText() {
  const seen = [];
  for (const c of INSTRUMENTS) {
    const p = _chairPart(c.label).trim();
    if (p && !seen.includes(p)) seen.push(p);
  }
  return seen.length ? seen.join(', ') : 'none';
}

function _briefPrompt(brief) {
  const b = _docText(brief).trim().slice(0, 2000);
  const stage = _ctxStage({ W: getStageW(), D: getStageD() });
  const fill = {
    '«brief»': b,
    '«width»': String(stage.W),
    '«depth»': String(stage.D),
    '«room»': VENUE === 'studio' ? 'studio / scoring stage' : 'concert hall stage',
    '«seating»': _briefSeatingText(),
    '«mic lines»': _briefMicLines(mics),
  };
  return _BRIEF_LINES.map(l => l.replace(/«[a-z ]+»/g, k => (hasOwn(fill, k) ? fill[k] : k))).join('\n');
}

function _briefCut(v, n) { return _docText(v).slice(0, n); }

// The reply's channels as an input list.
function _briefList(reply) {
  const entries = _entries(reply.channels).slice(0, 64);
  return {
    header: { title: '', date: '', venue: '', people: '', format: '' },
    extras: '',
    channels: entries.map((e, i) => {
      const n = _finiteOrNaN(e.ch);
      return {
        ch: Number.isFinite(n) ? n : i + 1,
        source: _briefCut(e.source, 60), mic: _briefCut(e.mic, 60),
        stand: _briefCut(e.stand, 40), preamp: _briefCut(e.preamp, 40),
        gain: _briefCut(e.gain, 12), height: _briefCut(e.height, 12),
        comments: _briefCut(e.comments, 200), fader: '',
      };
    }),
  };
}

// The instrumentations the brief writes, one a line: [{ line, reading }].
function _briefWorks(brief) {
  return _docText(brief).split('\n').slice(0, 200).map((text, k) => ({ line: k + 1, reading: readInstrumentation(text) })).filter(w => w.reading);
}

// The seating of the orchestra the brief's instrumentations name (the most each part needs), what
// the draft says of it, and the guessed string counts it asks about.
function _briefOrchestra(works) {
  const parts = largestInstrumentation(works.map(w => w.reading));
  const seating = _partsChairs(parts, { w: getStageW(), d: getStageD() });
  const notes = ['Seated from the instrumentation in the brief: ' + parts.map(p => p.players + ' ' + p.label + (p.guessed ? ' ≈' : '')).join(', ')
    + ', ' + plural(seating.length, 'player') + '.'];
  for (const w of works) for (const u of w.reading.unread) notes.push('Could not read “' + u.text + '” in the ' + u.where + ' (line ' + w.line + ' of the brief): no chairs for it.');
  const guessed = parts.filter(p => p.guessed);
  const asks = guessed.length ? [{ key: 'strings', confirmed: false, text: 'The strings are named without their counts: seated as '
    + guessed.map(p => p.players + ' ' + p.label).join(', ') + ', a guess (marked ≈).' }] : [];
  return { seating, notes, asks };
}

// Builds the draft with the chosen template's seating (or the orchestra the brief's instrumentation
// names) in place of the live one, so that the spots land on the new seating; the live session is
// only read.
function _briefBuild(reply, ensemble, works = []) {
  const list = _briefList(reply);
  const venue = reply.venue === 'studio' ? 'studio' : 'hall';
  let draft;
  const orchestra = works.length ? _briefOrchestra(works) : null;
  if (orchestra) {
    draft = _docBuildSession(list, null, { venue, keepStand: true, seating: orchestra.seating });
    draft.instruments = orchestra.seating.map(c => Object.assign({}, c));
  } else if (ensemble) {
    const seating = ENSEMBLE_TEMPLATES[ensemble].gen();
    draft = _docBuildSession(list, null, { venue, keepStand: true, seating });
    draft.instruments = seating.map(c => Object.assign({}, c));
  } else {
    draft = _docBuildSession(list, null, { venue, keepStand: true });
  }
  draft.notes = Array.isArray(reply.notes) ? reply.notes.filter(n => typeof n === 'string').slice(0, 6).map(n => n.slice(0, 240)) : [];
  if (orchestra) draft.notes = orchestra.notes.concat(draft.notes);
  draft.asks = orchestra ? orchestra.asks : [];
  draft.session = '';
  return draft;
}

function _briefTemplateName(key) {
  return ENSEMBLE_TEMPLATES[key].name.replace(/\s*\([^)]*\)$/, '');
}

export async function analyseFromBrief() {
  if (_briefRunning) return;
  const brief = _briefText().trim();
  if (brief.length < _BRIEF_MIN) {
    showError('Describe the session first — a few lines are enough.', 'brief');
    briefChanged();
    return;
  }
  const aiRun = showAnalysing('Drafting the setup…', 'Channel list, models, stands, heights and seating from your brief', false, 'brief');
  briefResult = null;
  const run = ++_briefRun;
  _setBriefRunning(true);
  try {
    const text = await askModel([{ type: 'text', text: _briefPrompt(brief) }], _BRIEF_SYSTEM, { schema: SCHEMA_BRIEF, run: aiRun });
    const reply = parseJsonRobust(text);
    if (!isObj(reply) || !_entries(reply.channels).length) {
      throw new Error('The draft came back empty — try a fuller description (ensemble, hall, mains).');
    }
    const box = document.getElementById('briefSeating');
    const seat = !!(box && box.checked);
    // An instrumentation written in the brief seats its players, in place of a template.
    const works = seat ? _briefWorks(brief) : [];
    const ensemble = !works.length && _BRIEF_ENSEMBLES.includes(reply.ensemble) && seat ? reply.ensemble : null;
    const built = _briefBuild(reply, ensemble, works);
    if (run !== _briefRun) return;
    const summary = _docText(reply.summary).slice(0, 300);
    briefResult = { built, ensemble, summary };
    _renderDocPreview(built, 'brief');
    const area = document.getElementById('aiResults-brief');
    if (area && summary) {
      area.insertAdjacentHTML('afterbegin', '<div class="brief-summary" style="font-size:11px;color:var(--text2);line-height:1.5;margin-bottom:8px">' + escHtml(summary) + '</div>');
    }
    if (area && built.asks.length) area.insertAdjacentHTML('afterbegin', built.asks.map(_briefAskHtml).join(''));
    _syncBriefImport();
    const u = built.unplaced.length;
    showDone(plural(built.mics.length, 'channel') + ' drafted' + (ensemble ? ' · ' + _briefTemplateName(ensemble) : works.length ? ' · ' + plural(built.instruments.length, 'player') + ' from the instrumentation' : ''),
      (u ? plural(u, 'mic') + (u === 1 ? ' goes' : ' go') + ' in a row at the front for you to place. ' : '')
      + 'Review below, then Use this draft — drag anything afterwards.', 'brief');
  } catch (err) {
    if (run === _briefRun) showError(err && err.name === 'CancelledError' ? 'Cancelled' : 'Draft: ' + (err && err.message ? err.message : String(err)), 'brief');
  } finally {
    if (run === _briefRun) _setBriefRunning(false);
    briefChanged();
  }
}

// A guess of the brief's draft to confirm before it is imported.
function _briefAskHtml(a) {
  return '<label class="table-ask" style="display:block;font-size:10.5px;color:var(--muted);margin-bottom:6px"><input type="checkbox" data-change="confirmBriefAsk" data-ask="'
    + escHtml(a.key) + '"> ' + escHtml(a.text) + ' Import as read</label>';
}

// Whether a guess of the brief's draft is not confirmed yet.
const _briefUnconfirmed = () => (briefResult.built.asks || []).some(a => !a.confirmed);

// The brief's Import waits for each guess of its draft to be confirmed.
function _syncBriefImport() {
  const btn = document.getElementById('btnImport-brief');
  if (btn) btn.disabled = !briefResult || _briefUnconfirmed();
}

/** Confirms (true) or takes back a guess of the brief's draft. */
export function confirmBriefAsk(key, on) {
  if (!briefResult) return;
  for (const a of briefResult.built.asks || []) if (a.key === key) a.confirmed = !!on;
  _syncBriefImport();
}

function _briefMode() {
  const el = document.querySelector('input[name="briefMode"]:checked');
  return el ? el.value : 'replace';
}

export function importBriefResults() {
  if (!briefResult || _briefUnconfirmed()) return;
  const draft = briefResult.built;
  if (_briefMode() !== 'add' || !mics.length) { _commitDraft(draft); return; }
  const h = Math.max(0, ...mics.map(m => num(m.ch, 0) || 0));
  const used = new Set(mics.map(m => m.id));
  const added = draft.mics.map((m, i) => {
    const c = _draftMicCopy(m);
    const own = num(c.ch, 0);
    c.ch = own ? h + own : h + i + 1;
    if (used.has(c.id)) c.id = 'b' + Date.now() + '_' + i;
    return c;
  });
  // The session's microphone cap counts the microphones already there; they always stay.
  const room = Math.max(0, SESSION_CAPS.mics - mics.length);
  const rec = readLiveSessionRecord({ mics: added.slice(0, room), instruments: draft.instruments.length ? draft.instruments : undefined },
    { caps: { instruments: SESSION_CAPS.instruments }, source: 'reply' });
  rec.omitted.mics = added.length - rec.mics.length;
  const n = rec.mics.length;
  const entries = [changeMics('session draft', mics.concat(rec.mics), null, true)];
  if (rec.seated) entries.push(_draftLayout(rec.instruments, null));
  _finishDraftCommit('session draft', entries, rec.seated, false, draft.venue);
  toast(plural(n, 'channel') + ' added from the draft' + (rec.seated ? ' · seating set' : '') + readNote(rec), rec.clamped.length ? 'info' : 'ok', rec.clamped.length ? 12000 : 4000);
}
