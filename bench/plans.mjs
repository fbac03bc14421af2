// The plans the benches time: what an engineer's large session holds, not a list of bare
// microphones. A full orchestra with chorus, organ, soloists and offstage brass in a hall with its
// acoustics, grown to `players` chairs by more desks of each section behind the rest; a Decca tree,
// outriggers, a chorus pair and ambience pairs, then spots on the players up to `mics`, each with a
// model, stand, preamp, gain, channel, input, and a note of a sentence or two as engineers write
// them (300–900 characters), and 60 gobos. A session record as a file holds it (lengths in
// feet), which the page reads with its own session reader.
import { mahler2, CONCERTGEBOUW } from '../tests/model/sessions.mjs';

const MODELS = [['Schoeps MK4', 'cardioid'], ['DPA 4011A', 'cardioid'], ['Neumann KM184', 'cardioid'], ['DPA 4006A', 'omni'],
  ['Schoeps MK21', 'wide cardioid'], ['Neumann TLM170', 'cardioid']];
const STANDS = ['Short Boom', 'Tall Boom', 'Straight', 'Clamp'];
const PREAMPS = ['Neve 1073', 'Grace m802', 'RME Micstasy', 'Millennia HV-3D'];
const NOTE = 'Second desk, outside player; check the clip before the downbeat and keep the cable clear of the riser step. ';

/** A realistic plan of `mics` microphones over `players` chairs (at least the orchestra's 216). */
export function benchPlan({ mics = 500, players = 2000, gobos = 60, room = true, name = 'Bench' } = {}) {
  const s = mahler2();
  const seats = s.instruments;
  // More desks of the sections there are, further back and wider, until there are enough chairs.
  const base = seats.slice();
  for (let k = 0; seats.length < players; k++) {
    const p = base[k % base.length], row = Math.floor(k / base.length) + 1;
    seats.push(Object.assign({}, p, { id: 'more' + k, x: p.x + (row % 2 ? 1.5 : -1.5), z: p.z + 3 * row, riser: undefined }));
  }
  const list = [];
  const mic = (m) => list.push(Object.assign({ id: 'm' + list.length, ch: list.length + 1, stand: STANDS[list.length % STANDS.length],
    preamp: PREAMPS[list.length % PREAMPS.length], gain: 24 + (list.length % 30), input: 'SB' + (1 + Math.floor(list.length / 16)) + '-' + (1 + list.length % 16),
    phantom: true, hpf: list.length % 3 ? 80 : '', notes: NOTE.repeat(3 + list.length % 6).trim() }, m));
  const main = (label, x, z, height, model, pattern, aim, more) => mic(Object.assign({ name: label, x, z, height, model, pattern, aim }, more));
  main('Tree L', -3.5, 6, 11, 'Schoeps MK2S', 'omni', 0); main('Tree C', 0, 7.5, 11, 'Schoeps MK2S', 'omni', 0);
  main('Tree R', 3.5, 6, 11, 'Schoeps MK2S', 'omni', 0);
  main('Out L', -22, 8, 11, 'Schoeps MK2H', 'omni', 0); main('Out R', 22, 8, 11, 'Schoeps MK2H', 'omni', 0);
  main('Chorus L', -0.28, 40, 14, 'Schoeps MK4', 'cardioid', -55, { tilt: 30 }); main('Chorus R', 0.28, 40, 14, 'Schoeps MK4', 'cardioid', 55, { tilt: 30 });
  main('Amb L', -12, -40, 14, 'Schoeps MK21', 'wide cardioid', 180); main('Amb R', 12, -40, 14, 'Schoeps MK21', 'wide cardioid', 180);
  const pairs = [['m0', 'm2'], ['m3', 'm4'], ['m5', 'm6'], ['m7', 'm8']];
  for (let i = 0; list.length < mics; i++) {
    const p = seats[i % seats.length], round = Math.floor(i / seats.length);
    const [model, pattern] = MODELS[i % MODELS.length];
    mic({ name: p.label + ' ' + (i + 1), x: p.x + 1 + round * 0.5, z: p.z - 2, height: 4 + (i % 5), model, pattern, aim: 0, tilt: 35 });
  }
  list.length = Math.min(list.length, mics);
  const panels = Array.from({ length: gobos }, (_, i) => ({ x: (i % 20) * 3 - 30, z: 34 + Math.floor(i / 20) * 2, w: 4, d: 0.5, a: (i % 4) * 15, h: 6, label: 'G' + (i + 1) }));
  return Object.assign(s, {
    session: name, mics: list, pairs: pairs.filter(([a, b]) => list.some(m => m.id === a) && list.some(m => m.id === b)),
    instruments: seats, panels, room: room ? CONCERTGEBOUW : undefined, venue: room ? 'hall' : undefined,
    format: { rate: 96000, bits: 24 },
  });
}
