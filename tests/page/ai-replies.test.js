// The structured-output schemas and the demo replies: every schema is well formed and sent as
// the constant itself, every canned reply fits its schema, and the canned values scale with the
// stage size.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup } = require('./harness');
const { okReply } = require('../standin/model-service');
const { standinFor, openAi, startCall, finishCall } = require('./ai-support');

const { openPage } = setup();
const standin = standinFor();
const NAMES = ['SCHEMA_MIC_OBS', 'SCHEMA_MIC_FINAL', 'SCHEMA_SKETCH', 'SCHEMA_DOC_LIST', 'SCHEMA_DOC_PLOT', 'SCHEMA_BRIEF'];

// A small JSON-schema check of the parts these schemas use; returns the faults found.
function check(schema, value, path = '$') {
  const types = [].concat(schema.type);
  const kind = value === null ? 'null' : Array.isArray(value) ? 'array' : typeof value;
  if (!types.includes(kind)) return [`${path}: ${kind} is not ${types.join('|')}`];
  if (schema.enum && !schema.enum.includes(value)) return [`${path}: ${value} not in enum`];
  const faults = [];
  if (kind === 'object') {
    for (const k of schema.required) if (!(k in value)) faults.push(`${path}.${k}: missing`);
    for (const k of Object.keys(value)) {
      if (!(k in schema.properties)) faults.push(`${path}.${k}: not allowed`);
      else faults.push(...check(schema.properties[k], value[k], `${path}.${k}`));
    }
  }
  if (kind === 'array') value.forEach((v, i) => faults.push(...check(schema.items, v, `${path}[${i}]`)));
  return faults;
}

// What a reply may leave out of a microphone: its aim, its tilt and its pattern.
const OPTIONAL = ['aim', 'tilt', 'pattern'];

// Every object of a schema: the four keys in order, all properties required but a microphone's
// optional ones (listed, each as "path: names", in `optional`), none other allowed.
function objectFaults(schema, path = '$', optional = []) {
  const faults = [];
  if (schema.type === 'object') {
    if (JSON.stringify(Object.keys(schema)) !== '["type","additionalProperties","required","properties"]') faults.push(path + ': key order');
    if (schema.additionalProperties !== false) faults.push(path + ': extra properties allowed');
    const keys = Object.keys(schema.properties);
    const left = keys.filter(k => !schema.required.includes(k));
    if (JSON.stringify(schema.required) !== JSON.stringify(keys.filter(k => !OPTIONAL.includes(k))) ||
      (left.length && JSON.stringify(left) !== JSON.stringify(OPTIONAL))) faults.push(path + ': required list');
    if (left.length) optional.push(path + ': ' + left.join(', '));
    for (const [k, v] of Object.entries(schema.properties)) faults.push(...objectFaults(v, path + '.' + k, optional));
  }
  if (schema.type === 'array') faults.push(...objectFaults(schema.items, path + '[]', optional));
  return faults;
}

test('each schema is well formed, frozen, and sent as the constant itself', async () => {
  for (let k = 0; k < NAMES.length; k++) standin.server.plan({ json: okReply('{}') });
  const page = await openAi(openPage, standin);
  const optional = [];
  for (const name of NAMES) {
    const schema = await page.evaluate(n => ({ SCHEMA_MIC_OBS, SCHEMA_MIC_FINAL, SCHEMA_SKETCH, SCHEMA_DOC_LIST, SCHEMA_DOC_PLOT, SCHEMA_BRIEF })[n], name);
    assert.deepEqual(objectFaults(schema, name, optional), [], name);
    await startCall(page, { schema: name });
    await finishCall(page);
    assert.deepEqual(standin.server.requests.at(-1).body.output_config, { format: { type: 'json_schema', schema } }, name);
  }
  assert.deepEqual(Object.keys(standin.server.requests[0].body.output_config.format.schema).slice(0, 4),
    ['type', 'additionalProperties', 'required', 'properties']);
  assert.equal(await page.evaluate(() => { try { SCHEMA_SKETCH.properties.stage.required.push('x'); } catch (e) { return 'frozen'; } return 'changed'; }), 'frozen');
  // Only a microphone with a place may come with an aim, a tilt and a pattern.
  assert.deepEqual(optional, ['SCHEMA_MIC_OBS.mics[]: aim, tilt, pattern', 'SCHEMA_MIC_FINAL.mics[]: aim, tilt, pattern',
    'SCHEMA_SKETCH.mics[]: aim, tilt, pattern', 'SCHEMA_DOC_PLOT.placements[]: aim, tilt, pattern']);
});

test('demo mode answers after 700 ms without sending anything, with a reply that fits each schema', async () => {
  const page = await openAi(openPage, standin, { storage: { quorvel_ai_mode: 'demo' } });
  const schemas = await page.evaluate(() => ({ SCHEMA_MIC_OBS, SCHEMA_MIC_FINAL, SCHEMA_SKETCH, SCHEMA_DOC_LIST, SCHEMA_DOC_PLOT, SCHEMA_BRIEF }));
  await startCall(page, { images: 10, schema: 'SCHEMA_MIC_OBS' });
  await page.waitForFunction(() => window.__sleeping === 1);
  await page.clock.runFor(699);
  assert.equal(await page.evaluate(() => window.__call.done), false);
  await page.clock.runFor(1);
  await page.waitForFunction(() => window.__call.done);
  for (const name of NAMES) {
    if (name !== 'SCHEMA_MIC_OBS') { await startCall(page, { schema: name }); await finishCall(page); }
    const reply = JSON.parse(await page.evaluate(() => window.__call.value));
    assert.deepEqual(check(schemas[name], reply), [], name);
  }
  assert.equal(await page.evaluate(() => window.__fetches.length), 0);
  assert.equal(standin.server.requests.length, 0);
});

test('the canned readings scale with the stage fields and hold the sample rows', async () => {
  const page = await openPage({ storage: { quorvel_ai_mode: 'demo' } });
  const read = (w, d, schema) => page.evaluate(([w, d, schema]) => {
    document.getElementById('ctx_w').value = w;
    document.getElementById('ctx_d').value = d;
    const s = { SCHEMA_MIC_OBS, SCHEMA_MIC_FINAL, SCHEMA_SKETCH, SCHEMA_DOC_LIST, SCHEMA_DOC_PLOT, SCHEMA_BRIEF }[schema];
    return JSON.parse(_demoResponse([], s ? { schema: s } : {}));
  }, [w, d, schema]);
  const at = (r, name) => { const m = r.mics.find(x => x.name === name); return [m.x_estimate_ft, m.z_estimate_ft]; };
  const stages = [
    ['66', '46', { 'Main L': [-3.3, 6], 'Horns': [-9.9, 29], 'Out R': [19.8, 6.9], 'WW': [0, 22.1] }],
    ['80', '50', { 'Main L': [-4, 6.5] }],
    ['', '50', { 'Main L': [-3.3, 6.5] }],
    ['0', 'abc', { 'Main L': [-3.3, 6] }],
  ];
  for (const [w, d, want] of stages) {
    const r = await read(w, d, 'SCHEMA_MIC_OBS');
    for (const [name, xz] of Object.entries(want)) assert.deepEqual(at(r, name), xz, `${w}×${d} ${name}`);
  }
  const final = await read('66', '46', 'SCHEMA_MIC_FINAL');
  assert.deepEqual(final.mics.map(m => [m.ch, m.stand]).slice(4, 7), [[5, 'Suspended / Flown'], [6, 'Regular Boom'], [7, 'Regular Boom']]);
  const sketch = await read('80', '50', 'SCHEMA_SKETCH');
  assert.deepEqual(sketch.stage, { width: 80, depth: 50 });
  assert.deepEqual(sketch.sections.map(s => [s.label, s.x, s.z, s.spanW, s.spanD]), [['Vln I', -16, 12.5, 20, 15], ['Vc', 16, 12.5, 16, 12.5]]);
  const brief = await read('66', '46', 'SCHEMA_BRIEF');
  assert.equal(brief.channels.length, 22);
  assert.deepEqual([brief.channels[1].height, brief.channels[13].height, brief.channels[0].height], ['12\'6"', '9\'6"', "12'"]);
  const list = await read('66', '46', 'SCHEMA_DOC_LIST');
  assert.deepEqual(list.channels[7], { ch: 8, source: '', mic: '', stand: '', preamp: 'Pre-8', fader: '', gain: '', height: '', comments: '' });
  assert.equal(list.channels[4].stand, '// stereo bar');
  const plot = await read('66', '46', 'SCHEMA_DOC_PLOT');
  assert.equal(plot.placements.length, 9);
  assert.ok(!plot.placements.some(p => p.channels.includes(8)));
  assert.deepEqual(await read('66', '46', null), { description: 'DEMO — sample result', confidence: 'medium', mics: [], instruments: [], layout: [], channels: [] });
});

test('section labels: the table, underscores turned to spaces, and empty keys', async () => {
  const page = await openPage();
  const labels = await page.evaluate(() => ['violin_I', 'main_array', 'outrigger', 'front_fill_pair', '', null, 'toString'].map(k => demoSectionLabel(k)));
  assert.deepEqual(labels, ['Violins I', 'Main array', 'outrigger', 'front fill pair', '', '', 'toString']);
});
