// Every module of the model folder loads in plain Node, where no page, storage or timer of the
// browser's is defined, and exports what it declares.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const dir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../page/js/model');

test('each model module imports in Node with no browser names defined', async () => {
  for (const name of ['window', 'document', 'localStorage', 'navigator', 'requestAnimationFrame']) {
    assert.equal(typeof globalThis[name], 'undefined', name + ' is not defined here');
  }
  const files = fs.readdirSync(dir).filter(f => f.endsWith('.js')).sort();
  assert.ok(files.length > 5, 'the model folder holds its modules');
  for (const f of files) {
    const m = await import(path.join(dir, f));
    assert.ok(Object.keys(m).length > 0, f + ' exports its names');
  }
});
