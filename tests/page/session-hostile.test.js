// Hostile sessions through every way one reaches the page: a file picked with ⬆ Load, a saved
// page file, a view link, a hall link, the stored autosave read at start and a model reply. For
// each: no page error, every number in its range, no record with an inherited or unknown member,
// a session that can still be saved, and, when the input is refused, the plot left as it was and
// the user told.
//
// To add a case, add one entry to CASES: a name, the session's parts and what to expect.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const zlib = require('node:zlib');
const { setup, sessionFacts, runUntil } = require('./harness');
const { ANSWER_LIMIT } = require('../time-limit');
const { standinFor, openAi, settle } = require('./ai-support');
const { okReply } = require('../standin/model-service');
const { HOSTILE_TEXTS } = require('../hostile-sessions');

const { openPage, filePage } = setup();
const standin = standinFor();

// A part of a session given as JSON text rather than as a value (nesting too deep for
// JSON.stringify, or an own "__proto__" member).
const raw = text => ({ raw: text });
const nested = (depth, open, close, inner) => open.repeat(depth) + inner + close.repeat(depth);
const json = v => (Array.isArray(v) ? '[' + v.map(json).join(',') + ']'
  : v && typeof v === 'object' && typeof v.raw === 'string' ? v.raw : JSON.stringify(v));
const record = parts => '{' + Object.keys(parts).map(k => JSON.stringify(k) + ':' + json(parts[k])).join(',') + '}';

/**
 * The cases. `session`: the session's members (values or raw(text)), or raw(text) for the whole
 * session. `expect` (all optional):
 *   refused   the input is no session: the plot stays as it was and the user is told
 *   mics      the ids of the microphones on the plot afterwards
 *   players   ids that must be among the players afterwards
 *   sections  [section key, colour] pairs the section table holds afterwards
 *   sectionOf [player id, section key] pairs: the section each player keeps
 *   pairs     the stereo pairs afterwards
 *   notice    a pattern a notice shown matches (not for the model's replies)
 *   print     the mic plot and the stage plot are built from it
 *   answered  the page answers within ANSWER_LIMIT of being given the file
 *   ways      the ways in the case applies to (default: all)
 */
const CASES = [
  {
    // A spot's pick of players: kept as safe ids, each once and at most as many as a seating holds.
    name: 'a pick of players with hostile and repeated ids, and too many of them',
    session: {
      mics: [{ id: 'm1', name: 'Chorus', x: 0, z: 28, players: ['__proto__', 'ch1', 7, null, {}, ['ch1'], 'x'.repeat(81), 'ch1', '<b>', 'constructor']
        .concat(Array.from({ length: 2500 }, (_, i) => 'p' + i)) }],
      instruments: [{ id: 'ch1', label: 'S', section: 'strings', x: 2, z: 30 }],
    },
    expect: { mics: ['m1'], players: ['ch1'] },
  },
  {
    name: 'a custom section and its colour',
    session: {
      mics: [{ id: 'm1', x: 0, z: 5 }],
      sections: [{ key: 'choir', label: 'Choir', color: '#ff00aa' }],
      instruments: [{ id: 'ch1', label: 'Choir', section: 'choir', x: 2, z: 30 }, { id: 'ch2', label: 'Vc', section: 'strings', x: 4, z: 12 }],
    },
    expect: { mics: ['m1'], players: ['ch1', 'ch2'], sections: [['choir', '#ff00aa']], sectionOf: [['ch1', 'choir'], ['ch2', 'strings']], ways: ['file', 'pageFile', 'view', 'hall', 'autosave'] },
  },
  {
    name: 'a section only a player names, and hostile section entries',
    session: {
      mics: [{ id: 'm1', x: 0, z: 5 }],
      sections: [{ key: 'strings', label: 'Mine', color: '#000000' }, { key: '__proto__', label: 'P', color: 'red' }, 7, ['x'],
        { key: 'x'.repeat(61), label: 'Long', color: '#111111' }],
      instruments: [{ id: 'e1', label: 'Synth', section: 'electronics', x: 0, z: 20 }, { id: 'e2', label: 'Pr', section: '__proto__', x: 1, z: 20 }],
    },
    expect: { players: ['e1', 'e2'], sections: [['strings', '#d4894a'], ['__proto__', '#a0c878']], sectionOf: [['e1', 'strings'], ['e2', '__proto__']], ways: ['file', 'pageFile', 'view', 'hall', 'autosave'] },
  },
  {
    // 70 sections of the user's own: the first 64 are kept, the players of the other six stand in
    // Strings and the notice names them.
    name: 'more sections of the user\'s own than a session keeps',
    session: {
      mics: [{ id: 'm1', x: 0, z: 5 }],
      sections: Array.from({ length: 70 }, (_, i) => ({ key: 's' + i, label: 'S' + i, color: '#102030' })),
      instruments: Array.from({ length: 70 }, (_, i) => ({ id: 'p' + i, label: 'P' + i, section: 's' + i, x: i / 10, z: 20 }))
        .concat([{ id: 'q1', label: 'P65', section: 's65', x: 9, z: 22 }]),
    },
    expect: { players: ['p0', 'p63', 'p64', 'p69'], sections: [['s0', '#102030'], ['s63', '#102030'], ['s64', undefined]],
      sectionOf: [['p63', 's63'], ['p64', 'strings'], ['q1', 'strings']],
      notice: /· 6 sections of your own left out \(limit 64\); their 7 players are now in Strings: P65 ×2, P64, P66 and 3 more/,
      ways: ['file', 'pageFile', 'view', 'hall', 'autosave'] },
  },
  {
    name: 'a member nested 20,000 levels deep',
    session: { mics: [raw('{"id":"deep","name":"Deep","x":1,"z":2,"extra":' + nested(20000, '{"a":', '}', '1') + ',"notes":' + nested(20000, '[', ']', '"n"') + '}')] },
    expect: { mics: ['deep'] },
  },
  {
    // Twice the depth that overflows a recursive walk, a structured copy or Array.flat in the browser.
    name: 'microphones as an array 20,000 levels deep',
    session: { session: 'Deep list', mics: raw(nested(20000, '[', ']', '{"id":"x"}')), instruments: raw(nested(20000, '[', ']', '1')) },
    expect: { mics: [] },
  },
  {
    name: 'positions and sizes far out of range',
    session: {
      mics: [{ id: 'far', x: 1e9, z: -1e9, height: 1e9, ch: 1e12, gain: -1e9, aim: 1e9, pattern: 'x'.repeat(500) },
        { id: 'near', x: -1e5, z: 1e5, height: -1e5, aim: 'NaN', pattern: { card: 1 } }],
      pairs: [['far', 'near'], ['near', 'ghost'], 'far', [['far']], ['near', 'far']],
      instruments: [{ id: 'wide', x: 1e9, z: -1e9, ww: 1e7, wd: -1, riser: { h: 1e9, w: 1e9, d: -1e9, a: 1e9 } },
        { id: 'neg', x: -5, z: 10, ww: -1, wd: -1, facing: 1e9 }],
      panels: [{ x: 1e9, z: -1e9, w: 1e9, d: -1, a: 1e9, h: 1e9 }],
      room: { volume: 1e300, rt60: 1e-300, extra: 1 },
      balance: { brass: 1e9, strings: -1e9, woodwind: 'loud' },
      stage: { w: 1e300, d: -1e300, extra: 1 },
    },
    // The file does not say its pairs are ordered: the pair is read left (the lower x) first.
    expect: { mics: ['far', 'near'], players: ['wide', 'neg'], pairs: [['near', 'far']], print: true },
  },
  {
    name: 'a "__proto__" member on records',
    session: {
      mics: [raw('{"id":"pm","x":1,"z":2,"__proto__":{"notes":"' + 'n'.repeat(50000) + '","ch":{"a":1},"gain":[1,2],"color":"#123456"}}')],
      room: raw('{"__proto__":{"volume":15000,"rt60":2}}'),
      balance: raw('{"__proto__":{"brass":-6},"harp":2}'),
      instruments: [raw('{"id":"pp","x":1,"z":12,"__proto__":{"riser":{"h":100,"w":1000000},"facing":9999,"label":{"a":1}}}')],
    },
    expect: { mics: ['pm'], players: ['pp'], print: true },
  },
  {
    name: 'arrays where records belong',
    session: { mics: [[1, 2], raw('["id","x"]'), { id: 'ok', x: 1, z: 2 }], instruments: [['x'], { id: 'okp', x: 0, z: 12 }] },
    expect: { mics: ['ok'], players: ['okp'] },
  },
  // Texts made to cost the reader far more than their size.
  ...HOSTILE_TEXTS.map(({ name, session }) => ({ name, session, expect: { refused: true, answered: true, ways: ['file'] } })),
  {
    name: 'a session that is a list',
    session: raw('[{"session":"List","mics":[{"id":"l1"}]}]'),
    expect: { refused: true },
  },
];

// The session's JSON text, and the hall made of the same parts.
const sessionText = c => (c.session.raw ? c.session.raw : record(Object.assign({ _v: 4 }, c.session)));
const hallText = c => (c.session.raw ? c.session.raw : record(Object.assign({ name: 'Hostile hall' }, c.session)));
// A link body as the page packs it: raw DEFLATE, base64url.
const packed = text => 'z' + zlib.deflateRawSync(Buffer.from(text)).toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

// The notices shown since the page came to the way in hand (see WAYS.file).
const toastsShown = page => page.evaluate(() => [...document.querySelectorAll('#toast-container .toast:not([data-earlier])')]
  .map(t => ({ kind: t.className.replace(/.*toast-/, ''), text: t.textContent })));
const plot = page => page.evaluate(() => JSON.stringify([_sessionRecord({ savedAt: false, camera: false }), Object.keys(INST_SECTIONS)]));

// Each way in: a page that received the case's session. `before` is the plot of a page that
// received nothing (for the ways read at start) or of the page before it received it (for the
// others). A file is picked on a running page: the page the model's replies went to, where the
// case has that way (`on`, its dialog closed and its notices marked as earlier), else the file's
// one page, brought back to its start.
const WAYS = {
  async file(c, on) {
    const page = on || await filePage({ clock: true });
    if (on) {
      await page.evaluate(() => {
        closePhotoModal();
        for (const t of document.querySelectorAll('#toast-container .toast')) t.dataset.earlier = '';
      });
    }
    const before = await plot(page);
    const chooser = page.waitForEvent('filechooser');
    await page.evaluate(() => loadSession());
    await (await chooser).setFiles({ name: 'hostile.json', mimeType: 'application/json', buffer: Buffer.from(sessionText(c)) });
    const given = Date.now();
    // Loaded (a notice of what the caps left out is an information), or refused; the clock steps
    // on while a large file's notice is painted.
    await runUntil(page, () => [...document.querySelectorAll('#toast-container .toast:not([data-earlier])')]
      .some(t => /toast-(ok|err)/.test(t.className) || t.textContent.includes('Session loaded')));
    return { page, before, ms: Date.now() - given };
  },
  async pageFile(c) {
    return { page: await openPage({ clock: true, embed: sessionText(c) }), before: await freshPlot() };
  },
  async view(c) {
    const page = await openPage({ clock: true, hash: '#view=' + packed(sessionText(c)) });
    await page.waitForFunction(() => /· \d+ mics?\./.test(document.getElementById('viewBannerText').textContent) ||
      document.querySelector('#toast-container .toast-err'));
    return { page, before: await freshPlot() };
  },
  async hall(c) {
    const page = await openPage({ clock: true, hash: '#hall=' + packed('{"hall":' + hallText(c) + ',"_v":4}') });
    const before = await plot(page);
    await page.clock.runFor(400);
    await page.waitForFunction(() => document.querySelector('#toast-container .toast'));
    if (await page.$('#toast-container .toast-err')) return { page, before };
    // The link's notice, which the next ones replace.
    const seen = await toastsShown(page);
    await page.click('#toast-container button:text("Add to my halls")');
    await page.click('#toast-container button:text("Load it now")');
    return { page, before, seen };
  },
  async autosave(c) {
    return { page: await openPage({ clock: true, storage: { quorvel_autosave: sessionText(c) } }), before: await freshPlot() };
  },
  // The model's reply lists the session's microphones, then its players (the photo analyses).
  async model(c) {
    const page = await openAi(openPage, standin);
    const before = await plot(page);
    await page.evaluate(() => {
      openPhotoModal('mics');
      mediaItems.push({ id: ++_itemIdCounter, name: 'a.jpg', type: 'image', frames: [{ base64: 'F', mimeType: 'image/jpeg', thumb: 'data:,', label: 'a' }], videoURL: null, videoEl: null });
      renderMediaLibrary();
    });
    const parts = c.session.raw ? {} : c.session;
    const replyOf = text => ({ json: okReply(text) });
    const list = (k, fallback) => (parts[k] === undefined ? fallback : json(parts[k]));
    standin.server.plan(replyOf(c.session.raw || '{"mics":' + list('mics', '[]') + '}'));
    standin.server.plan(replyOf('{"sections":[]}'), replyOf(c.session.raw || '{"positions":' + list('instruments', '[]') + '}'));
    for (const tab of ['mics', 'layout']) {
      await page.evaluate(t => { setVisionMode(t); runAnalysis(); }, tab);
      await settle(page, t => /^(Found|Read|Analysis|Nothing)/.test(document.getElementById('aiStatusText-' + t).textContent) &&
        !document.getElementById('aiStatus-' + t).classList.contains('thinking'), tab);
      await page.evaluate(t => { if (!document.getElementById('btnImport-' + t).disabled) importResults(); }, tab);
    }
    return { page, before };
  },
};

let fresh;   // the plot of a page that received nothing
async function freshPlot() {
  if (!fresh) fresh = await plot(await filePage({ clock: true }));
  return fresh;
}

for (const c of CASES) {
  test('hostile session: ' + c.name, async () => {
    const e = c.expect;
    const ways = e.ways || Object.keys(WAYS);
    // The file last, on the model's page when there is one.
    const order = ways.filter(w => w !== 'file').concat(ways.includes('file') ? ['file'] : []);
    let last = null;
    for (const [k, way] of order.entries()) {
      const { page, before, seen = [], ms } = await WAYS[way](c, last && last.way === 'model' ? last.page : undefined);
      const label = c.name + ' — ' + way;
      if (e.answered) assert.ok(ms < ANSWER_LIMIT, label + ': answered in ' + ms + ' ms');
      const got = await sessionFacts(page);
      assert.deepEqual(page.errors.map(String), [], label);
      assert.deepEqual(got.problems, [], label);
      assert.equal(got.saved, true, label + ': the session saves');
      if (e.refused) {
        assert.equal(await plot(page), before, label + ': the plot is as it was');
        if (way === 'file' || way === 'view' || way === 'hall') {
          assert.ok((await toastsShown(page)).some(t => t.kind === 'err'), label + ': the user is told');
        }
      } else if (way !== 'model') {
        if (e.mics && way !== 'hall') assert.deepEqual(got.micIds, e.mics, label);
        if (e.pairs && way !== 'hall') assert.deepEqual(got.pairs, e.pairs, label);
        for (const id of e.players || []) assert.ok(got.playerIds.includes(id), label + ': player ' + id);
        const sections = new Map(got.sections), sectionOf = new Map(got.sectionOf);
        for (const [k, colour] of e.sections || []) assert.equal(sections.get(k), colour, label + ': section ' + k);
        for (const [id, key] of e.sectionOf || []) assert.equal(sectionOf.get(id), key, label + ': section of ' + id);
        if (e.notice) {
          const shown = seen.concat(await toastsShown(page));
          assert.ok(shown.some(t => e.notice.test(t.text)), label + ': ' + JSON.stringify(shown));
        }
      }
      if (e.print) {
        const printed = await page.evaluate(() => {
          const doc = _plotDocument(_plotScene(), true);
          const svg = _stagePlotSvg(_stagePlotScene()).svg;
          return { doc: doc.length > 0, negative: /(width|height)="-/.test(doc + svg) };
        });
        assert.deepEqual(printed, { doc: true, negative: false }, label + ': printed');
      }
      if (way !== 'model' || order[k + 1] !== 'file') await page.context().close();
      last = { way, page };
    }
  });
}

test('a section the user made survives every way a session is kept or handed on', async () => {
  const page = await filePage({ clock: true });
  await page.evaluate(() => {
    document.getElementById('addInstLabel').value = 'Choir';
    document.getElementById('addInstSection').value = '__custom__';
    document.getElementById('addInstCustomSection').value = 'Choir';
    document.getElementById('addInstCustomColor').value = '#ff00aa';
    confirmAddInstrument();
    autosaveNow();
  });
  const kept = await page.evaluate(async () => ({
    autosave: localStorage.getItem('quorvel_autosave'),
    backup: JSON.stringify(_backupRecord(), null, 2),
    pageFile: JSON.stringify(_pageFileRecord()),
    current: currentSessionJson(),
    link: await packSession(viewPayload()),
    hall: JSON.stringify(_hallFromStage('Choir hall', { mics: 'all' })),
  }));
  await page.context().close();
  // Ways that put the session on a running page: the file's page, brought back to its start.
  const onFresh = (fn, arg) => async () => {
    const p = await filePage({ clock: true });
    await p.evaluate(fn, arg);
    return p;
  };
  const ways = [
    ['reload', () => openPage({ clock: true, storage: { quorvel_autosave: kept.autosave } })],
    ['data backup', onFresh(t => _openSessionText(t), kept.backup)],
    ['page file', () => openPage({ clock: true, embed: kept.pageFile })],
    ['earlier version', onFresh(t => { _historySnapshot('', t); restoreHistory(0); }, kept.current)],
    ['view link', onFresh(l => _openSharedView(l), kept.link)],
    ['saved hall', onFresh(h => applyHall(JSON.parse(h)), kept.hall)],
  ];
  for (const [way, open] of ways) {
    const p = await open();
    const got = await p.evaluate(() => {
      const choir = INSTRUMENTS.find(c => c.label === 'Choir');
      return { section: choir && choir.section, entry: INST_SECTIONS.choir };
    });
    assert.deepEqual(got, { section: 'choir', entry: { color: '#ff00aa', label: 'Choir' } }, way);
    assert.deepEqual(p.errors.map(String), [], way);
    await p.context().close();
  }
});
