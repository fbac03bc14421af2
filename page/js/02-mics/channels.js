// The input list's channel table, as the exports write it.

// A member as the channel list writes it: a text member as text, a number member as a number
// where it holds one (else its text, as it is).
function _memberText(v) {
  return v === undefined || v === null ? '' : String(v);
}

function _memberNumber(v) {
  return typeof v === 'number' && Number.isFinite(v) ? v : _memberText(v);
}

// The channel list as a table: the header, one row per microphone in channel order, and for each
// column how a number in it is written: `decimals` (absent: as the number is) and, for the depth,
// the word the CSV puts after a number below 0 (`below`) and what that means (`belowNote`). A cell
// is a number or a text; the CSV and the .xlsx export write the same table. `ref` is the time
// alignment's reference (or null) and `rate` the sample rate; positions are always in feet.
function _channelTable(list, ref, rate) {
  const half = STAGE_W / 2;
  const columns = [
    { head: 'Channel' }, { head: 'Source' }, { head: 'Mic Model' }, { head: 'Preamp' }, { head: 'Gain (dB)' },
    { head: 'Stand Type' }, { head: 'Height (ft)' },
    { head: 'From Left Edge (ft; audience view)', decimals: 1 }, { head: 'From Right Edge (ft; audience view)', decimals: 1 },
    { head: 'Depth Onstage (ft)', decimals: 1, below: 'audience', belowNote: 'In the hall: on the audience side of the stage edge' },
    { head: 'Notes' }, { head: 'Delay (ms)', decimals: 2 }, { head: 'Delay (samples @ ' + (rate / 1000) + 'k)' },
  ];
  const rows = [];
  for (const m of _sortByChannel(list, 999)) {
    const x = num(m.x, 0), z = num(m.z, 0);
    const d = ref ? micDelay(m, ref) : null;
    rows.push([_memberNumber(m.ch), _memberText(m.name), _memberText(m.model), _memberText(m.preamp),
      _memberNumber(m.gain), _memberText(m.stand), _memberNumber(m.height), half + x, half - x, z,
      _memberText(m.notes), d ? d.ms : 'ref', d ? d.samples : 'ref']);
  }
  return { head: columns.map(c => c.head), columns, rows };
}
