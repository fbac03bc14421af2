// A plain Node script, as someone taking the code over would write one: two session stores side
// by side, made with what they need handed in, with the browser's names made to throw, driven
// through edits, undo, redo and the autosave. It prints what it saw as one JSON line.
for (const name of ['document', 'window', 'localStorage', 'sessionStorage', 'navigator', 'setTimeout', 'setInterval', 'requestAnimationFrame']) {
  Object.defineProperty(globalThis, name, { configurable: true, get() { throw new Error('the session reached the browser: ' + name); } });
}

const { createSessionStore } = await import('../../page/js/01-session/session-store.js');

function mapStorage() {
  const items = new Map();
  return {
    persistent: true,
    items,
    get: k => (items.has(k) ? items.get(k) : null),
    set: (k, v) => { items.set(k, String(v)); },
    del: k => { items.delete(k); },
  };
}

function steppedClock() {
  const due = new Map();
  let next = 1;
  return {
    later: fn => { due.set(next, fn); return next++; },
    cancel: h => { due.delete(h); },
    runAll() { for (const [h, fn] of [...due]) { due.delete(h); fn(); } },
  };
}

function recorder() {
  const notices = [];
  return { notices, screen: (name, ...args) => { if (name === 'notice') notices.push(String(args[0])); } };
}

const mic = (id, ch, x) => ({ id, ch, name: 'Mic ' + ch, model: 'Schoeps MK4', stand: 'Tall stand', preamp: '', gain: 40, height: 10, x, z: 5, color: '#5599dd', notes: '' });

const a = { storage: mapStorage(), clock: steppedClock(), shown: recorder() };
const b = { storage: mapStorage(), clock: steppedClock(), shown: recorder() };
b.storage.set('quorvel_metric', '1');   // this device writes in metres
const storeA = createSessionStore({ storage: a.storage, clock: a.clock, screen: a.shown.screen });
const storeB = createSessionStore({ storage: b.storage, clock: b.clock, screen: b.shown.screen });

for (const [i, s] of [storeA, storeB].entries()) {
  s.addMic(mic('a' + i, 1, 0));
  s.addMic(mic('b' + i, 2, 3));
  s.addMic(mic('c' + i, 3, -3));
}
storeA.moveMic('a0', 7, 8);
storeA.rename('Mahler 2');
storeB.rename('Mass in B minor');
storeA.undo();
storeA.undo();
storeA.redo();
storeB.undo();

a.clock.runAll();
b.clock.runAll();

const stored = st => JSON.parse(st.get('quorvel_autosave'));
const out = {
  a: { mics: storeA.mics.map(m => [m.id, m.x, m.z]), history: storeA.history, name: storeA.record().session, units: storeA.record().units },
  b: { mics: storeB.mics.map(m => [m.id, m.x, m.z]), history: storeB.history, name: storeB.record().session, units: storeB.record().units },
  storedA: { mics: stored(a.storage).mics.map(m => m.id), name: stored(a.storage).session },
  storedB: { mics: stored(b.storage).mics.map(m => m.id), name: stored(b.storage).session },
};

// A fault in the autosave's write that is not a full storage: told once, in words about what
// failed, and neither the plan nor its earlier versions are touched.
b.storage.set('quorvel_history', JSON.stringify([{ t: 1, at: 1, name: 'kept', n: 1, why: '', data: '{"mics":[{"id":"k"}]}' }]));
const set = b.storage.set;
b.storage.set = (k, v) => { if (k === 'quorvel_autosave') throw new TypeError('a bug in the write'); set(k, v); };
storeB.addMic(mic('d1', 4, 1));
b.clock.runAll();
out.fault = { notices: b.shown.notices.slice(), versions: storeB.versions().map(v => v.name), mics: storeB.mics.length };
process.stdout.write(JSON.stringify(out) + '\n');
