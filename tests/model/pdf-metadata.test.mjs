// A PDF's metadata blanked before it leaves the device: the information dictionary's values and
// the XMP packet, each in place, every other byte where it was.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pdfWithoutMetadata } from '../../page/js/model/pdf-metadata.js';

// A small PDF whose information dictionary and XMP stream name their author; `info` is the
// dictionary's text.
const pdf = info => [
  '%PDF-1.7\n%\xe2\xe3\xcf\xd3\n',
  '1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>\nendobj\n',
  '2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n',
  `3 0 obj\n${info}\nendobj\n`,
  '4 0 obj\n<< /Type /Metadata /Subtype /XML /Length 120 >>\nstream\n<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>',
  '<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF><rdf:Description pdf:Producer="Ink 4"><dc:creator>Jane Example</dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>',
  '<?xpacket end="w"?>\nendstream\nendobj\n',
  '5 0 obj\n<< /Length 30 >>\nstream\nBT (Author: printed on the page) Tj ET\nendstream\nendobj\n',
  'trailer\n<< /Root 1 0 R /Info 3 0 R >>\n%%EOF\n',
].join('');

test('who wrote a PDF, with what and under which title is blanked in place; the rest of the file stays byte for byte', () => {
  const rows = [
    // [case, information dictionary, what must not be left, what it becomes]
    ['literal texts', '<< /Author (Jane Example) /Creator (Writer 7) /Producer (Ink 4) /Title (Spring tour) >>',
      ['Jane Example', 'Writer 7', 'Ink 4', 'Spring tour'], '<< /Author (            ) /Creator (        ) /Producer (     ) /Title (           ) >>'],
    ['brackets nested and escaped', '<< /Author (Jane (J.) \\) Example) /Subject(plot) >>',
      ['Jane', 'plot'], '<< /Author (' + ' '.repeat(20) + ') /Subject(    ) >>'],
    ['a hex text', '<< /Author <4A616E65> /Keywords <FEFF004A> >>', ['4A616E65', 'FEFF004A'], '<< /Author <00000000> /Keywords <00000000> >>'],
    ['an empty value and a dictionary', '<< /Author () /Creator <</Sub 1>> >>', [], '<< /Author () /Creator <</Sub 1>> >>'],
  ];
  for (const [label, info, gone, becomes] of rows) {
    const before = pdf(info);
    const after = pdfWithoutMetadata(before);
    assert.equal(after.length, before.length, label);
    for (const text of gone) assert.ok(!after.includes(text), `${label}: ${text}`);
    assert.ok(after.includes(`3 0 obj\n${becomes}\nendobj\n`), label);
    // The XMP packet is spaces between its packet marks; the page's own text is untouched.
    assert.ok(!/xmpmeta|Jane Example|pdf:Producer/.test(after), label);
    assert.match(after, /<\?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"\?> +<\?xpacket end="w"\?>/, label);
    assert.ok(after.includes('BT (Author: printed on the page) Tj ET'), label);
    // Every byte outside the blanked values is where it was.
    for (let i = 0; i < before.length; i++) {
      if (after[i] !== before[i]) assert.match(after[i], /[ 0]/, `${label}: byte ${i}`);
    }
  }
  // A file without metadata is given back as it is; a literal the file never closes is left.
  for (const plain of ['%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n', '%PDF-1.4\n<< /Author (cut off']) {
    assert.equal(pdfWithoutMetadata(plain), plain);
  }
});
