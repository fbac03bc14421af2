// A reader of REAPER's state chunk format as its users document it, for the tests of the
// recording session's REAPER files.
'use strict';
const assert = require('node:assert/strict');

// REAPER's state chunks: "<NAME values" opens a chunk and ">" on its own line closes it; a line
// that starts with "|" is free text of the chunk it stands in; any other line is a keyword and
// its values. Values are separated by blanks; one that starts with ", ' or ` runs to the next
// mark of the same kind, which must end the value.
function rppTokens(line) {
  const out = [];
  let i = 0;
  while (i < line.length) {
    while (i < line.length && /\s/.test(line[i])) i++;
    if (i >= line.length) break;
    const q = line[i];
    if (q === '"' || q === "'" || q === '`') {
      const end = line.indexOf(q, i + 1);
      if (end < 0) throw new Error('an unclosed ' + q + ' in: ' + line);
      out.push(line.slice(i + 1, end));
      i = end + 1;
      if (i < line.length && !/\s/.test(line[i])) throw new Error('text after a quoted value in: ' + line);
    } else {
      let j = i;
      while (j < line.length && !/\s/.test(line[j])) j++;
      out.push(line.slice(i, j));
      i = j;
    }
  }
  return out;
}

// The chunks of a file: [{ name, values, lines: [{ key, values }], chunks, text }].
function readRpp(text) {
  const root = { chunks: [] };
  const stack = [root];
  for (const raw of text.split('\n')) {
    const line = raw.replace(/^\s+/, '');
    if (!line.trim()) continue;
    const top = stack[stack.length - 1];
    if (line[0] === '|') {
      if (top === root) throw new Error('free text outside a chunk');
      top.text.push(line.slice(1));
    } else if (line[0] === '<') {
      const [name, ...values] = rppTokens(line.slice(1));
      const chunk = { name, values, lines: [], chunks: [], text: [] };
      top.chunks.push(chunk);
      stack.push(chunk);
    } else if (line.trim() === '>') {
      if (top === root) throw new Error('a ">" that closes nothing');
      stack.pop();
    } else {
      if (top === root) throw new Error('a line outside a chunk: ' + line);
      const [key, ...values] = rppTokens(line);
      top.lines.push({ key, values });
    }
  }
  if (stack.length !== 1) throw new Error('a chunk left open');
  return root.chunks;
}

const valuesOf = (chunk, key) => {
  const found = chunk.lines.filter(l => l.key === key);
  assert.equal(found.length, 1, chunk.name + ' has one ' + key);
  return found[0].values;
};

// The tracks as REAPER lays them out from their folder values (ISBUS): [[folder, [track names]]],
// checking that every folder closes where it should.
function folders(tracks) {
  const out = [];
  let open = null, depth = 0;
  for (const t of tracks) {
    const [state, step] = valuesOf(t, 'ISBUS').map(Number);
    const name = valuesOf(t, 'NAME')[0];
    if (state === 1) {
      assert.equal(open, null, 'no folder inside a folder');
      assert.equal(step, 1);
      open = [name, []];
      out.push(open);
      depth++;
    } else {
      assert.ok(open, name + ' stands in a folder');
      open[1].push(name);
      if (state === 2) { depth += step; open = null; } else assert.deepEqual([state, step], [0, 0]);
    }
  }
  assert.equal(depth, 0, 'every folder is closed');
  return out;
}

module.exports = { readRpp, valuesOf, folders };
