// The one rule every field reads a typed figure with: a decimal comma or point, a whole number
// where the field counts, a figure held within the field's range or refused, and the words that
// say what was kept, in its unit.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { figureNote, typedFigure } from '../../page/js/model/values.js';

test('a typed figure: what is kept and what the field says of it', () => {
  const count = { whole: true, range: [1, 200] };
  const metres = { shown: v => v.toFixed(2) + ' m', range: [-76.2, 76.2], kept: 'kept 1.00 m' };
  const cases = [
    // [text, rule, value kept (NaN: nothing), notice's words, what the notice names and shows]
    ['21,5', {}, 21.5, ''],
    ['21.5', {}, 21.5, ''],
    [' −3,25 ', {}, -3.25, ''],
    ['1.234,5', {}, NaN, 'x “1.234,5” is not a number', {}],
    ['66; DROP', {}, NaN, 'x “66; DROP” is not a number — kept 1.00 m', metres],
    ['', count, NaN, ''],
    ['3', count, 3, ''],
    ['0', count, 1, 'x 0 held at 1 (1 to 200)', { range: [1, 200] }],
    ['−3', count, 1, 'x −3 held at 1 (1 to 200)', { range: [1, 200] }],
    ['2.7', count, 3, 'x 2.7 taken as 3', { range: [1, 200] }],
    ['2,4', count, 2, 'x 2,4 taken as 2', { range: [1, 200] }],
    ['500', count, 200, 'x 500 held at 200 (1 to 200)', { range: [1, 200] }],
    ['400', { range: [-76.2, 76.2] }, 76.2, 'x 400 held at 76.20 m (−76.20 m to 76.20 m)', metres],
    ['-400', { range: [-76.2, 76.2] }, -76.2, 'x -400 held at −76.20 m (−76.20 m to 76.20 m)', metres],
    ['90', { range: [20, 80], outside: 'refuse' }, NaN, 'x 90 refused: a gain is +20 to +80 dB — left blank',
      { words: 'a gain is +20 to +80 dB', kept: 'left blank' }],
    ['52 dB', { units: ['db'], range: [20, 80], outside: 'refuse' }, 52, ''],
  ];
  for (const [text, rule, value, words, note = {}] of cases) {
    const reading = typedFigure(text, rule);
    assert.ok(Object.is(reading.value, value) || reading.value === value, text + ': ' + reading.value);
    assert.equal(figureNote('x', reading, note), words, text);
  }
});

// One separator and three digits after it: in thousands or a decimal, as the field's plausible
// values take it, and the reading said; a reading both or neither take is the field's own.
test('a figure like 18.000 is read by what the field plausibly holds, and says how', () => {
  const volume = { range: [10, 500000], plausible: [100, 300000] };
  const m3 = { shown: v => v.toLocaleString('en-US') + ' m³' };
  const cases = [
    ['18.000', volume, 18000, 'x 18.000 read as 18,000 m³'],
    ['18,000', volume, 18000, 'x 18,000 read as 18,000 m³'],
    ['250.000', volume, 250, 'x 250.000 read as 250 m³'],
    ['2.000', { range: [0.1, 15] }, 2, 'x 2.000 read as 2 m³'],
    ['1,500', { whole: true, range: [1, 200] }, 2, 'x 1,500 taken as 2 m³'],
    ['18.5', volume, 18.5, ''],
    ['18.0000', volume, 18, ''],
    ['1.000.000', volume, NaN, 'x “1.000.000” is not a number'],
  ];
  for (const [text, rule, value, words] of cases) {
    const reading = typedFigure(text, rule);
    assert.ok(Object.is(reading.value, value) || reading.value === value, text + ': ' + reading.value);
    assert.equal(figureNote('x', reading, m3), words, text);
  }
});
