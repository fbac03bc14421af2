// The two prompts that read an existing input list and mic plot. The list is to come back cell
// by cell as printed (the page resolves ditto marks, heights and makers itself); the plot in the
// session's own frame and units, so that the draft builder takes it over as it stands.

import { isObj } from '../model/values.js';
import { _docResolveDitto, _docText } from './docs-normalise.js';

export const _DOC_LIST_PROMPT = [
  'This is a microphone INPUT LIST for a recording session (orchestra, chamber music, studio or live — any venue).',
  '',
  'Copy the table faithfully. For EVERY numbered row, top to bottom, return one entry:',
  '- "ch": the channel number',
  '- "source": the source / instrument name exactly as written ("MainA L", "Vln L", "Height R", "Surr L")',
  '- "mic", "stand", "preamp", "fader", "gain", "height", "comments": the cell text EXACTLY as printed',
  '',
  'RULES:',
  '1. VERBATIM. Do not correct spellings, convert units, or tidy anything — keep "7\'4\\"", "34.5", "-25", "MKH 800", "4006-TL/balls" exactly.',
  '2. DITTO MARKS: keep them exactly as printed ("//", "\\"", "〃", "ditto", "do."), including any text after them ("// AEA ST Bar"). Do NOT resolve them — the app does that.',
  '3. Rows that only have a channel number and a preamp (spares) MUST still be returned, with empty strings for the blank cells.',
  '4. Empty cell → "". Columns that do not exist in this document → "".',
  '5. "header": the title line(s) — title, date(s), venue, people (producer / engineers), recording format (sample rate, bit depth, file type). "" when absent.',
  '6. "extras": anything printed below or beside the table (who brings which mics, notes, revision) as one line.',
].join('\n');

const _DOC_PLOT_FIRST = 'This is a MIC PLOT / STAGE PLOT — a top-down drawing of a recording setup (concert stage, studio, scoring stage or other room).';
const _DOC_PLOT_LIST_HEAD = 'The session\'s input list (channel · source · mic · stand · height):';
const _DOC_PLOT_REST = [
  'OUTPUT FRAME (feet):',
  '- x: left/right. 0 = the setup\'s centre line (a drawn centre line if there is one, else the midpoint between the outermost performers). Negative = LEFT side of the drawing as seen with the performers at the top and the listening / control-room side at the bottom (= stage left in concert terms).',
  '- z: depth. 0 = the FRONT REFERENCE LINE — a drawn line such as a "white line", tape mark or stage lip; if none is drawn, the front edge of the performers. Positive = toward the performers / back wall, negative = in front of it (toward the listening side).',
  '- If the drawing is oriented differently, rotate mentally so this frame holds, and say how in "orientation".',
  '',
  'READING RULES:',
  '1. WRITTEN MEASUREMENTS ARE GROUND TRUTH. Plots are rarely to scale: calibrate every position against the dimension arrows and numbers (5\'9", 3\'4", 17\', 15\', 20", 9.5" …), and interpolate unlabelled positions proportionally between calibrated ones.',
  '2. Map EVERY input-list channel that appears on the drawing to a "placement". One symbol can carry several channels — e.g. a symbol labelled "Surr L / height Rear L" carries the Surr L AND RHeight L channels; a main-array symbol labelled "L" carries MainA L, MainB L and a "height front L" channel if that label points at it. Put all of their channel numbers in "channels".',
  '3. Stereo pairs / bars (two channels on one stand, e.g. "Cello L" + "Cello R", stated width like 9.5"): give each channel its own placement, split left/right by half the stated width.',
  '4. "height": only when a height is written next to that symbol on the drawing, else null.',
  '5. "performers": every player / instrument drawn (violin, cello, piano, a section block…), with its centre position and how many players it represents. If the player stands or sits on a RISER / platform (a box drawn around the instrument, or a note like "RiserHeight = 10""), give riser_height_in (inches), the riser\'s drawn size riser_w_ft × riser_d_ft (feet, from measurements or proportion; null if unknown) and riser_angle_deg if the box is drawn rotated, else null for all four.',
  '   ANGLES — players are often turned in toward each other (a rotated instrument symbol or rectangle inside its riser, a rotated riser box). Measure them; don\'t round them away. "facing_deg" = how far the PLAYER is turned from facing straight at the front reference line; "riser_angle_deg" = how far the riser box is turned from square. Same sign for both: POSITIVE when the front of the player / riser swings toward −x (the drawing\'s left when the players are drawn at the top), NEGATIVE toward +x. Example: violin on the left and cello on the right turned in toward each other ≈ violin −40, cello +40. null when drawn square.',
  '5b. "panels": every gobo, baffle, diffuser, absorber, flat or acoustic screen drawn (solid / dark rectangles that are not a mic, a player or a riser — e.g. an arc of panels behind the players, a flat beside a side mic). One entry per rectangle: centre x/z, its long side w_ft and thickness d_ft (feet, by proportion against the measured distances), angle_deg = how far the rectangle is turned from lying parallel to the front line, positive = clockwise as drawn with the players at the top (an upright flat is 90). Label it as written, else "gobo". Do not include the room\'s walls or wall treatment drawn along the page edges. [] if none.',
  '6. "setting": "studio" for a studio, scoring stage or live room (walls, gobos/baffles, risers, no audience seating); "concert_stage" when a stage lip and audience/hall are drawn; else "other".',
  '7. "reference": one line saying what you used as z = 0 and as x = 0.',
  '8. "notes": riser heights, ceiling / room settings, gobos, anything an engineer would want to keep; plus which channels you could NOT find on the drawing.',
  '9. Never invent mics that are not drawn.',
].join('\n');

export function _docPlotPrompt(listText) {
  const lt = _docText(listText);
  const head = lt ? [_DOC_PLOT_FIRST, '', _DOC_PLOT_LIST_HEAD, lt, ''] : [_DOC_PLOT_FIRST, ''];
  return head.join('\n') + '\n' + _DOC_PLOT_REST;
}

// The input list as the plot prompt lists it: one line per row with a source, dittos resolved.
export function _docListContext(list) {
  if (!list || !Array.isArray(list.channels)) return '';
  return _docResolveDitto(list.channels.filter(isObj))
    .filter(r => _docText(r.source).trim() !== '')
    .map(r => {
      const dash = v => (v === '' ? '—' : v);
      const ch = r.ch === null || r.ch === undefined ? 'null' : _docText(r.ch);
      return '  ' + [ch, _docText(r.source), dash(r.mic), dash(r.stand), dash(r.height)].join(' · ');
    })
    .join('\n');
}
