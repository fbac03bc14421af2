// The instruments and voices the page knows: each one's sound power at pp and ff, where that
// figure comes from, how it radiates, the floor it takes on the stage, the section it sits in and
// the words that name it. The hearing model plays each player at its row's power, the spots find
// their players by the words, the section words of the recording session are made from them, and
// the Stage Plot's "＋ Add" offers the chairs. Pure data and lookups.
//
// One kind of figure throughout: the sound power of playing, as J. Meyer measured it for the
// orchestra's instruments (rapid scales, every note sounded, at pp and at ff; "levels of
// playing"), in dB re 1 pW. Rows of another kind are brought to it or estimated, and say so:
//   kind 'scales'     Meyer's own levels of playing: J. Meyer, "Acoustics and the Performance of
//                     Music", 5th ed., Springer 2009, chapter 3, the instrument's section (as a
//                     public transcription of the chapter gives them, not read in the book)
//   kind 'converted'  single-note extremes (the softest note at pp, the loudest at ff) brought to
//                     levels of playing by the offsets that the twelve instruments with both kinds
//                     give: a scale at pp lies about 17 dB above Weinzierl's softest note and 14 dB
//                     above Meyer's, at ff about 7 dB under Weinzierl's loudest and 6 dB under
//                     Meyer's (medians; spread about ±8 dB at pp, ±4 dB at ff)
//   kind 'estimate'   no published figure was found: the row's `why` gives the reasoning
// `from` is the kind of figure the source itself gives (SOURCE_KINDS): a sound power of scales,
// sound powers of single notes, a sound pressure level read as power unconverted (marked), a
// pressure level converted to power (the row's `why` states the conversion and its assumption),
// peak powers, a range of single strokes, or another row of this table.
// `src` names the source and its table or section; `why` the reasoning of a converted or estimated
// row. mf is published by neither source: soundPowerLevel puts it three fifths of the way from pp
// to ff.
//
//   key       the instrument; `abbr` its short label; `one`/`many` how a sentence names it
//   section   the built-in section it sits in; null for the voices, which stand in a section of
//             the user's own (`own`: [key, label, colour] of the one the Stage Plot's "＋ Add" makes)
//   radiates  its directivity family (DIRECTIVITY)
//   size      its footprint on the stage, [across, deep] in feet
//   continuo  a keyboard that plays the continuo: the first one added stands by the podium and the cellos
//   chairs    what "＋ Add" offers of it: [label, the menu's text] (default: its abbreviation)
//   words     the words of a name or a player's label that name it (lower case; two-word phrases kept)

const MEYER = 'Meyer 2009, ';
const WEINZIERL = 'Weinzierl et al. 2018, Table I';

const _rows = [
  // Strings.
  { key: 'violin', section: 'strings', abbr: 'Vln', one: 'violin', many: 'violins', lw: [74, 94], kind: 'scales', from: 'scales', src: MEYER + '§3.3.1.2',
    radiates: 'violin', size: [2, 2], chairs: [['Vln I', 'Violin I'], ['Vln II', 'Violin II']], words: ['violin', 'violins', 'vln', 'vn', 'vl'] },
  { key: 'viola', section: 'strings', abbr: 'Vla', one: 'viola', many: 'violas', lw: [73, 91], kind: 'scales', from: 'scales', src: MEYER + '§3.3.2.2',
    radiates: 'violin', size: [2, 2], words: ['viola', 'violas', 'vla', 'va'] },
  { key: 'cello', section: 'strings', abbr: 'Vc', one: 'cello', many: 'cellos', lw: [74, 96], kind: 'scales', from: 'scales', src: MEYER + '§3.3.3.2',
    radiates: 'lowstring', size: [2.2, 2.2], words: ['cello', 'cellos', 'celli', 'violoncello', 'vc', 'vcl'] },
  { key: 'bass', section: 'strings', abbr: 'Db', one: 'double bass', many: 'double basses', lw: [79, 96], kind: 'scales', from: 'scales', src: MEYER + '§3.3.4.2',
    radiates: 'lowstring', size: [2.4, 2.6], words: ['db', 'cb', 'kb', 'contrabass', 'bass', 'basses', 'double bass'] },
  { key: 'violone', section: 'strings', abbr: 'Vne', one: 'violone', many: 'violoni', lw: [75, 91], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'the double bass\'s scales (Meyer §3.3.4.2, 79/96) less 4–5 dB: gut strings, an underhand viol bow, a lighter build',
    radiates: 'lowstring', size: [2.4, 2.6], chairs: [['Violone', 'Violone']], words: ['violone', 'violoni', 'vne'] },
  { key: 'gamba', section: 'strings', abbr: 'Gamba', one: 'viola da gamba', many: 'viole da gamba', lw: [70, 88], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'the cello\'s scales (Meyer §3.3.3.2, 74/96) less 4–8 dB: a lighter build and tension, an underhand bow',
    radiates: 'lowstring', size: [2.2, 2.2], chairs: [['Gamba', 'Viola da gamba']], words: ['gamba', 'viola da', 'viol', 'viols', 'bass viol', 'vdg'] },
  { key: 'theorbo', section: 'strings', abbr: 'Thb', one: 'theorbo', many: 'theorbos', lw: [62, 84], kind: 'estimate', from: 'pressureAt', src: 'estimate',
    why: 'from the classical guitar, about 70–80 dB SPL at 1 m at mf–f (a figure from memory, not found in print), so 81–91 dB of power at f; its long open basses add a little',
    radiates: 'harp', size: [2.6, 2.6], chairs: [['Theorbo', 'Theorbo']], words: ['theorbo', 'theorbos', 'tiorba', 'chitarrone', 'archlute', 'thb'] },
  { key: 'lute', section: 'strings', abbr: 'Lute', one: 'lute', many: 'lutes', lw: [58, 80], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'quieter than the guitar: a light soundboard, gut strings plucked with the flesh of the fingers',
    radiates: 'harp', size: [2.2, 2.2], chairs: [['Lute', 'Lute']], words: ['lute', 'lutes'] },
  // Woodwinds.
  { key: 'flute', section: 'woodwind', abbr: 'Fl', one: 'flute', many: 'flutes', lw: [82, 94], kind: 'scales', from: 'scales', src: MEYER + '§3.2.1.2',
    radiates: 'wind', size: [1.8, 1.8], words: ['flute', 'flutes', 'fl', 'alto flute', 'alto fl', 'bass flute', 'bass fl'] },
  { key: 'piccolo', section: 'woodwind', abbr: 'Picc', one: 'piccolo', many: 'piccolos', lw: [84, 98], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'the flute\'s scales (Meyer §3.2.1.2, 82/94) and 2 dB more at pp, 4 at ff: Meyer §3.2.1.4 gives only its range (about 15 dB); peak powers 0.08 W against the flute\'s 0.06 W (Everest, Master Handbook of Acoustics, Table 5-1)',
    radiates: 'wind', size: [1.8, 1.8], words: ['piccolo', 'piccolos', 'picc'] },
  { key: 'recorder', section: 'woodwind', abbr: 'Rec', one: 'recorder', many: 'recorders', lw: [76, 86], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'a range of about 10 dB (its pitch rises with the breath) and an ff under the flute\'s 94: a narrow bore and no embouchure to shape the tone',
    radiates: 'wind', size: [1.8, 1.8], chairs: [['Recorder', 'Recorder']], words: ['recorder', 'recorders', 'rec', 'blockflote', 'blockflöte', 'flauto dolce'] },
  { key: 'oboe', section: 'woodwind', abbr: 'Ob', one: 'oboe', many: 'oboes', lw: [83, 95], kind: 'scales', from: 'scales', src: MEYER + '§3.2.2.2',
    radiates: 'wind', size: [1.8, 1.8], words: ['oboe', 'oboes', 'ob'] },
  { key: 'englishhorn', section: 'woodwind', abbr: 'EH', one: 'cor anglais', many: 'cors anglais', lw: [82, 95], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'Meyer §3.2.2.4 gives only single-note limits (79/94), and Weinzierl\'s extremes (79/101) match the oboe\'s (80/101) within 1 dB: the oboe\'s scales (Meyer §3.2.2.2, 83/95), 1 dB softer at pp',
    radiates: 'wind', size: [1.8, 1.8], chairs: [['Eh', 'Cor anglais']], words: ['eh', 'cor anglais', 'english horn', 'e horn', 'ca'] },
  { key: 'clarinet', section: 'woodwind', abbr: 'Cl', one: 'clarinet', many: 'clarinets', lw: [77, 97], kind: 'scales', from: 'scales', src: MEYER + '§3.2.3.2',
    radiates: 'wind', size: [1.8, 1.8], words: ['clarinet', 'clarinets', 'clar', 'cl'] },
  { key: 'bassclarinet', section: 'woodwind', abbr: 'BCl', one: 'bass clarinet', many: 'bass clarinets', lw: [76, 96], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'the clarinet\'s scales (Meyer §3.2.3.2, 77/97) less 1 dB: Meyer §3.2.3.4 gives single notes only (pp 59 low, ff about 97), and four forte sources put the bass clarinet 1 dB under to 0.5 dB over the clarinet',
    radiates: 'wind', size: [1.8, 1.8], chairs: [['BCl', 'Bass clarinet']], words: ['bcl', 'bass clarinet', 'bass clar', 'bass cl'] },
  { key: 'saxophone', section: 'woodwind', abbr: 'Sax', one: 'saxophone', many: 'saxophones', lw: [78, 102], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'between the clarinet and the trumpet: neither Meyer nor Weinzierl measured it; levels at 3 m of 75–110 dB against the clarinet\'s 68–82 and the trumpet\'s 88–108 (HSE, Sound Advice, note 12); a bass saxophone\'s peak power equals the trumpet\'s (Everest, Table 5-1)',
    radiates: 'wind', size: [1.8, 1.8], chairs: [['Sax', 'Saxophone']], words: ['saxophone', 'saxophones', 'sax', 'alto sax', 'tenor sax', 'bass sax'] },
  { key: 'bassoon', section: 'woodwind', abbr: 'Bn', one: 'bassoon', many: 'bassoons', lw: [81, 96], kind: 'scales', from: 'scales', src: MEYER + '§3.2.4.2',
    radiates: 'wind', size: [1.8, 1.8], words: ['bassoon', 'bassoons', 'bn', 'bsn', 'fagotto'] },
  { key: 'contrabassoon', section: 'woodwind', abbr: 'CBn', one: 'contrabassoon', many: 'contrabassoons', lw: [86, 96], kind: 'scales', from: 'scales', src: MEYER + '§3.2.4.6',
    radiates: 'wind', size: [1.8, 1.8], words: ['contrabassoon', 'cbn', 'cbsn'] },
  // Brass.
  { key: 'horn', section: 'brass', abbr: 'Hn', one: 'horn', many: 'horns', lw: [86, 107], kind: 'scales', from: 'scales', src: MEYER + '§3.1.1.2',
    radiates: 'horn', size: [2, 2], chairs: [['Hn', 'French horn']], words: ['horn', 'horns', 'hn', 'hns', 'french horn', 'wagner tuba'] },
  { key: 'trumpet', section: 'brass', abbr: 'Tp', one: 'trumpet', many: 'trumpets', lw: [89, 104], kind: 'scales', from: 'pressure', src: MEYER + '§3.1.2.2',
    why: 'the transcription calls these figures a "sound pressure level" and names no distance; they stand as power beside the trombone\'s (89/105) and the horn\'s (86/107) of the same chapter, and are read so, unconverted. Were they a level at 1 m on the bell\'s axis, the power would be Lp + 11 − 7.4 dB (the bell\'s directivity index) ≈ 93/108; were they one at the 3 m or so of an orchestra seat, some 10 dB more: unchecked against the book, the row is marked',
    radiates: 'bell', size: [2, 2], words: ['trumpet', 'trumpets', 'tpt', 'tp', 'trp', 'cornet', 'cornets'] },
  { key: 'naturaltrumpet', section: 'brass', abbr: 'Nat Tp', one: 'natural trumpet', many: 'natural trumpets', lw: [87, 102], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'the modern trumpet\'s scales (Meyer §3.1.2.2, 89/104) less 2 dB',
    radiates: 'bell', size: [2, 2], chairs: [['Nat Tp', 'Natural trumpet']], words: ['natural trumpet', 'natural tp', 'nat tp', 'nat tpt', 'baroque trumpet', 'clarino'] },
  { key: 'trombone', section: 'brass', abbr: 'Tb', one: 'trombone', many: 'trombones', lw: [89, 105], kind: 'scales', from: 'scales', src: MEYER + '§3.1.3.2',
    radiates: 'bell', size: [2, 2], chairs: [['Tb', 'Trombone'], ['BTb', 'Bass trombone']],
    words: ['trombone', 'trombones', 'tbn', 'tb', 'trb', 'tenor trombone', 'bass trombone', 'bass tb', 'bass trb', 'bass tbn', 'btb', 'sackbut', 'sackbuts'] },
  { key: 'tuba', section: 'brass', abbr: 'Tuba', one: 'tuba', many: 'tubas', lw: [93, 108], kind: 'scales', from: 'scales', src: MEYER + '§3.1.4.2',
    radiates: 'tuba', size: [2.6, 2.6], words: ['tuba', 'tubas', 'tba', 'bass tuba', 'cimbasso'] },
  // Percussion.
  { key: 'timpani', section: 'percussion', abbr: 'Timp', one: 'timpani', many: 'timpani', lw: [78, 103], kind: 'converted', from: 'notes',
    src: WEINZIERL + ' (extremes 58/108); ' + MEYER + '§3.7.1 (single strokes 67–70/115)',
    why: 'the offsets turn Weinzierl\'s extremes into 75/101 and Meyer\'s single strokes into 81–84/109; the middle is taken, ±5 dB',
    radiates: 'drum', size: [8, 5], words: ['timpani', 'timp', 'tymp', 'timps', 'pauken'] },
  { key: 'bassdrum', section: 'percussion', abbr: 'BD', one: 'bass drum', many: 'bass drums', lw: [75, 106], kind: 'estimate', from: 'peak', src: 'estimate',
    why: 'the timpani\'s and 3 dB more at ff: peak powers 25 W against the snare drum\'s 12 W (Everest, Table 5-1) and the timpani\'s about 12 W; it can be played softer than the timpani',
    radiates: 'drum', size: [3, 3], words: ['bd', 'bass drum', 'gran cassa'] },
  { key: 'snare', section: 'percussion', abbr: 'SD', one: 'snare drum', many: 'snare drums', lw: [75, 103], kind: 'estimate', from: 'peak', src: 'estimate',
    why: 'at ff the timpani\'s (a peak power of 12 W, as the timpani\'s, Everest Table 5-1); at pp a soft roll',
    radiates: 'drum', size: [2, 2], chairs: [['Snare', 'Snare drum']], words: ['snare', 'sd', 'snare drum', 'side drum'] },
  { key: 'cymbals', section: 'percussion', abbr: 'Cym', one: 'cymbals', many: 'cymbals', lw: [70, 102], kind: 'estimate', from: 'peak', src: 'estimate',
    why: 'a peak power of 10 W, 1 dB under the snare drum\'s (Everest, Table 5-1); at pp a soft roll on a suspended cymbal',
    radiates: 'drum', size: [2, 2], words: ['cymbal', 'cymbals', 'cym', 'susp cym', 'piatti'] },
  { key: 'triangle', section: 'percussion', abbr: 'Tri', one: 'triangle', many: 'triangles', lw: [58, 80], kind: 'estimate', from: 'peak', src: 'estimate',
    why: '24 dB under the snare drum: peak powers 0.05 W against 12 W (Everest, Table 5-1, after Sivian, Dunn and White 1931)',
    radiates: 'drum', size: [1.8, 1.8], chairs: [['Triangle', 'Triangle']], words: ['triangle', 'triangles', 'tri', 'trgl'] },
  { key: 'glockenspiel', section: 'percussion', abbr: 'Glk', one: 'glockenspiel', many: 'glockenspiels', lw: [65, 92], kind: 'estimate', from: 'span', src: 'estimate',
    why: 'single strokes span about 29 dB from pp to ff (University of Iowa samples); no absolute level found',
    radiates: 'drum', size: [3, 2], chairs: [['Glock', 'Glockenspiel']], words: ['glockenspiel', 'glock', 'glk'] },
  { key: 'xylophone', section: 'percussion', abbr: 'Xyl', one: 'xylophone', many: 'xylophones', lw: [70, 97], kind: 'estimate', from: 'span', src: 'estimate',
    why: 'single strokes span 25–26 dB from pp to ff (University of Iowa samples); hard mallets carry over a tutti',
    radiates: 'drum', size: [5, 2.5], words: ['xylophone', 'xylophones', 'xylo', 'xyl'] },
  { key: 'marimba', section: 'percussion', abbr: 'Mar', one: 'marimba', many: 'marimbas', lw: [65, 94], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'no figure found: the xylophone\'s less 3–5 dB, for wooden bars struck with soft yarn mallets',
    radiates: 'drum', size: [7, 3], words: ['marimba', 'marimbas', 'mar'] },
  { key: 'vibraphone', section: 'percussion', abbr: 'Vib', one: 'vibraphone', many: 'vibraphones', lw: [65, 92], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'no figure found: the glockenspiel\'s, for metal bars struck with soft mallets',
    radiates: 'drum', size: [4.5, 2.5], words: ['vibraphone', 'vibraphones', 'vibes', 'vib'] },
  // Harp and keyboards.
  { key: 'harp', section: 'harp', abbr: 'Hp', one: 'harp', many: 'harps', lw: [72, 86], kind: 'converted', from: 'notes', src: WEINZIERL + ' (extremes 54/91)',
    why: 'the offsets give 71/84; ff 2 dB more for chords on several strings; one instrument measured, ±5 dB',
    radiates: 'harp', size: [3, 4], chairs: [['Harp', 'Harp']], words: ['harp', 'harps', 'hp'] },
  { key: 'piano', section: 'keyboard', abbr: 'Pno', one: 'piano', many: 'pianos', lw: [88, 104], kind: 'scales', from: 'scales', src: MEYER + '§3.4.2',
    why: 'two-voice scales with the lid open: a single line is some 3 dB softer',
    radiates: 'piano', size: [9, 5], chairs: [['Piano', 'Grand piano']], words: ['piano', 'pianos', 'pno', 'pf', 'grand piano', 'pianoforte'] },
  { key: 'fortepiano', section: 'keyboard', abbr: 'Fp', one: 'fortepiano', many: 'fortepianos', lw: [80, 96], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'the modern grand\'s ff less 8 dB (a lighter frame, leather hammers, lower tension), its range kept near the grand\'s 16 dB',
    radiates: 'piano', size: [4, 7.5], chairs: [['Fortepiano', 'Fortepiano']], words: ['fortepiano', 'fortepianos', 'fp'] },
  { key: 'harpsichord', section: 'keyboard', abbr: 'Hpsd', one: 'harpsichord', many: 'harpsichords', lw: [78, 88], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'no touch dynamics: "pp" one 8′ stop, "ff" 8′ 8′ 4′ coupled, about 5 dB more; some 15 dB under the grand piano\'s ff',
    radiates: 'piano', size: [3.2, 7.5], continuo: true, chairs: [['Hpsd', 'Harpsichord']], words: ['harpsichord', 'harpsichords', 'hpsd', 'cembalo', 'clavecin'] },
  { key: 'positive', section: 'keyboard', abbr: 'Pos', one: 'positive organ', many: 'positive organs', lw: [70, 92], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'four to six stops: pp an 8′ Gedackt alone, ff the plenum 8-4-2 with a mixture; each added stop of like power adds up to 3 dB; a chamber organ\'s plenum about as loud as a brass player at f; ±6 dB',
    radiates: 'omni', size: [4, 3], continuo: true, chairs: [['Positive', 'Positive organ']],
    words: ['positive organ', 'positive', 'positiv', 'chamber organ', 'continuo organ', 'box organ'] },
  { key: 'organ', section: 'keyboard', abbr: 'Org', one: 'organ', many: 'organs', lw: [72, 115], kind: 'estimate', from: 'pressureAt', src: 'estimate',
    why: 'ff from levels reported in churches (80–86 dB in the nave at a recital, 95–100 at a tutti; Lw = Lp + 21 for 10,000 m³ and 3 s), under the peak power of 13 W (131 dB; Everest, Table 5-1); pp one soft 8′ stop in a closed swell box; ±6 dB at ff',
    radiates: 'omni', size: [5, 4], chairs: [['Org', 'Organ']], words: ['organ', 'organs', 'org', 'grand organ', 'pipe organ', 'orgue'] },
  { key: 'celesta', section: 'keyboard', abbr: 'Cel', one: 'celesta', many: 'celestas', lw: [62, 82], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'small hammers on steel bars over resonators: under the harp; ±6 dB',
    radiates: 'omni', size: [4, 2.5], words: ['celesta', 'celestas', 'celeste', 'cel'] },
  // Voices. No published sound power of a singer was found: from levels at 1 m in front of the
  // mouth, Lw ≈ Lp(1 m) + 11 − 3…4 dB of the voice's forward directivity; 90–95 dB at 1 m at ff.
  { key: 'soprano', section: null, own: ['soloists', 'Soloists', '#c890b8'], abbr: 'Sop', one: 'soprano', many: 'sopranos', lw: [70, 100], kind: 'estimate', from: 'pressureAt', src: 'estimate',
    why: 'some singers keep above 90 dB(A) at 1 m on axis: Lw ≈ Lp(1 m) + 11 − 3…4 dB (a point source, less the voice\'s forward directivity) ≈ 98–102 at ff; pp about 30 dB under (the width of a voice range profile)',
    radiates: 'voice', size: [2, 2], chairs: [['Soprano', 'Soprano']], words: ['soprano', 'sopranos', 'sopr', 'sop', 'treble'] },
  { key: 'alto', section: null, own: ['soloists', 'Soloists', '#c890b8'], abbr: 'Alto', one: 'alto', many: 'altos', lw: [68, 96], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'as the soprano, less for the lower voice\'s weaker singer\'s formant',
    radiates: 'voice', size: [2, 2], chairs: [['Alto', 'Alto / mezzo']], words: ['alto', 'altos', 'alt', 'contralto', 'mezzo', 'mezzo soprano', 'countertenor'] },
  { key: 'tenor', section: null, own: ['soloists', 'Soloists', '#c890b8'], abbr: 'Ten', one: 'tenor', many: 'tenors', lw: [70, 100], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'as the soprano: levels at 1 m of the same order, and a strong singer\'s formant',
    radiates: 'voice', size: [2, 2], chairs: [['Tenor', 'Tenor']], words: ['tenor', 'tenors', 'ten'] },
  { key: 'bassvoice', section: null, own: ['soloists', 'Soloists', '#c890b8'], abbr: 'Basso', one: 'bass', many: 'basses', lw: [68, 97], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'as the alto: a lower voice, with less power in the singer\'s formant band',
    radiates: 'voice', size: [2, 2], chairs: [['Baritone', 'Baritone / bass']],
    words: ['baritone', 'baritones', 'bar', 'bari', 'basso', 'bass baritone', 'bass voice', 'bass solo', 'bass singer', 'bass soloist'] },
  { key: 'voice', section: null, own: ['soloists', 'Soloists', '#c890b8'], abbr: 'Voice', one: 'singer', many: 'singers', lw: [69, 98], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'a soloist not named by the voice: the middle of the four voices',
    radiates: 'voice', size: [2, 2], chairs: [['Voice', 'Solo voice']], words: ['voice', 'voices', 'vocal', 'vocals', 'singer', 'singers', 'soloist', 'soloists'] },
  // A chorus: each of its players one singer, so that a chorus of N is N such voices (+10·log10 N
  // dB, sources that do not sound together).
  { key: 'chorus', section: null, own: ['chorus', 'Chorus', '#aa88cc'], abbr: 'Chor', one: 'chorus', many: 'chorus', lw: [65, 88], kind: 'estimate', from: 'row', src: 'estimate',
    why: 'one choir singer, well under a soloist (choir singers match their level to what they hear: Rossing, Sundberg and Ternström 1986); "choir 86" and "singer 70–85 dB at 3 m" (HSE, Sound Advice, note 12)',
    radiates: 'voice', size: [1.8, 1.8], chairs: [['Chorus', 'Chorus singer']], words: ['chorus', 'choir', 'chor', 'choirs', 'choral'] },
];

/** The kinds of figure a row's source gives (a row's `from`), as a sentence names them. */
export const SOURCE_KINDS = Object.freeze({
  scales: 'sound power of scales (levels of playing)',
  notes: 'sound powers of single notes, the softest and the loudest',
  pressure: 'a sound pressure level read as power, unconverted (marked)',
  pressureAt: 'sound pressure levels at a stated distance, converted to power',
  peak: 'peak sound powers',
  span: 'the span of single strokes, with no absolute level',
  row: 'another row of this table',
});
/** The kinds of a row's figure (a row's `kind`): a sound power of playing as the source gives it, converted to one, or estimated. */
export const POWER_KINDS = Object.freeze(['scales', 'converted', 'estimate']);

// The abbreviations and names of German, Italian, French, Spanish and Dutch parts and scores, by
// instrument, read as the English words of its row are (a block of its own: the rows keep the
// English). An oboe d'amore ("Oba", "Ob d'am") has no row of its own and plays at the oboe's figure.
const _EUROPEAN_WORDS = Object.freeze({
  violin: ['violine', 'violinen', 'geige', 'geigen', 'violino', 'violini', 'vni', 'violon', 'violons', 'violín', 'violines', 'viool', 'violen'],
  viola: ['br', 'bratsche', 'bratschen', 'viole', 'vle', 'altviool', 'altviolen'],
  cello: ['vlc', 'violoncelli', 'violoncelle', 'violoncelles', 'violonchelo', 'violonchelos'],
  bass: ['kontrabass', 'kontrabässe', 'contrabbasso', 'contrabbassi', 'contrebasse', 'contrebasses', 'contrabajo', 'contrabajos', 'contrabas', 'cbs'],
  flute: ['flöte', 'flöten', 'flote', 'floten', 'gr fl', 'flauto', 'flauti', 'fl gr', 'flûte', 'flûtes', 'flauta', 'flautas', 'fluit', 'fluiten'],
  piccolo: ['kl fl', 'kleine flöte', 'ottavino', 'ott', 'petite flûte', 'pte fl', 'flautín'],
  oboe: ['oba', 'ob d', 'oboe d', 'oboen', 'oboi', 'hautbois', 'htb', 'hobo', 'hobos'],
  englishhorn: ['englischhorn', 'engl hn', 'corno inglese', 'c ingl', 'cor ingl', 'corno ingl', 'corno ing'],
  clarinet: ['kl', 'klar', 'klarinette', 'klarinetten', 'clarinetto', 'clarinetti', 'clarinette', 'clarinettes', 'clarinete', 'clarinetes', 'klarinet'],
  bassclarinet: ['bkl', 'bassklarinette', 'clarinetto basso', 'clarinette basse', 'clarinete bajo', 'basklarinet'],
  bassoon: ['fg', 'fag', 'fagott', 'fagotte', 'fagotti', 'basson', 'bassons', 'fagot', 'fagotten', 'fagotes'],
  contrabassoon: ['kfg', 'kontrafagott', 'contrafagotto', 'cfg', 'contrebasson', 'contrafagot'],
  horn: ['hr', 'hörner', 'horner', 'corno', 'corni', 'cor', 'cors', 'trompa', 'trompas', 'hoorn', 'hoorns'],
  trumpet: ['tr', 'trompete', 'trompeten', 'tromba', 'trombe', 'trba', 'trompette', 'trompettes', 'trompeta', 'trompetas', 'trompet', 'trompetten'],
  trombone: ['pos', 'posaune', 'posaunen', 'tromboni', 'trombón', 'trombonen', 'tbni'],
  timpani: ['pk', 'pauke', 'timpano', 'timbales', 'timbal', 'timbalen', 'tímpanos'],
  bassdrum: ['gr tr', 'gr trommel', 'große trommel', 'grosse trommel', 'grosse caisse', 'bombo'],
  snare: ['kl tr', 'kl trommel', 'kleine trommel', 'caisse claire', 'tamburo'],
  cymbals: ['becken', 'bck', 'cymbales', 'platillos', 'bekkens'],
  triangle: ['triangel', 'triangolo', 'triángulo'],
  glockenspiel: ['glsp', 'campanelli', 'klokkenspel'],
  harp: ['hf', 'harfe', 'harfen', 'arpa', 'arpe', 'harpe', 'harpes'],
  harpsichord: ['hpd', 'cemb', 'cem', 'clavicembalo', 'clavecín', 'klavecimbel', 'cembali'],
  positive: ['org pos', 'orgpos', 'positief', 'orgue positif', 'organo positivo', 'continuo org', 'truhenorgel', 'kistorgel', 'orgelpositiv'],
  organ: ['orgel', 'organo', 'órgano'],
  celesta: ['célesta'],
  soprano: ['sopran', 'soprane', 'soprani'],
  tenor: ['tenöre', 'tenori', 'ténor'],
});

// A word read otherwise in a chair of one section: "Pos" is a trombone (Posaune), and in the
// keyboards a positive organ.
export const _WORDS_IN_SECTION = Object.freeze({ keyboard: Object.freeze(new Map([['pos', 'positive']])) });

export const INSTRUMENT_POWER = Object.freeze(_rows.map(e => Object.freeze(Object.assign(e, {
  lw: Object.freeze(e.lw), size: Object.freeze(e.size),
  words: Object.freeze(e.words.concat((_EUROPEAN_WORDS[e.key] || []).filter(w => !e.words.includes(w)))),
  chairs: Object.freeze((e.chairs || [[e.abbr, e.one.charAt(0).toUpperCase() + e.one.slice(1)]]).map(Object.freeze)),
}))));

// The dynamics the model plays at: pp and ff as the table gives them, mf between them.
export const DYNAMICS = Object.freeze(['pp', 'mf', 'ff']);
// The dynamic a session plays at unless it says another.
export const DEFAULT_DYNAMIC = 'ff';

/** A dynamic as a session keeps it: one of DYNAMICS, else the default. */
export function sanitizeDynamic(v) {
  return DYNAMICS.includes(v) ? v : DEFAULT_DYNAMIC;
}

/**
 * An instrument's sound power level in dB re 1 pW at `dynamic` (pp, mf or ff). mf stands where
 * the markings pp p mp mf f ff, in equal steps of dB, put it: three fifths of the way from pp to ff.
 */
export function soundPowerLevel(entry, dynamic) {
  const [pp, ff] = entry.lw;
  const d = sanitizeDynamic(dynamic);
  return d === 'pp' ? pp : d === 'ff' ? ff : pp + 0.6 * (ff - pp);
}

export const _POWER_BY_KEY = new Map(INSTRUMENT_POWER.map(e => [e.key, e]));
// Each word of the table with the first instrument that claims it.
export const _POWER_WORDS = (() => {
  const out = new Map();
  for (const e of INSTRUMENT_POWER) for (const w of e.words) if (!out.has(w)) out.set(w, e);
  return out;
})();

// A player whose chair names no instrument and whose label reads as none plays at its section's
// figure, and is marked so wherever it shows ("read as its section's figure"): the violin's for
// the strings, the oboe's for the woodwinds (in the middle of their figures), the horn's for the
// brass, the snare drum's for the percussion (the middle of the drums and cymbals), the harp's,
// the piano's for the keyboards. A section of the user's own that does not sing has no
// instrument of its own: its figure is _UNREAD_POWER, the middle of the table, radiating alike
// all round, and names no instrument.
export const _SECTION_INSTRUMENT = Object.freeze({ strings: 'violin', woodwind: 'oboe', brass: 'horn', percussion: 'snare', harp: 'harp', keyboard: 'piano' });

// The figure of a player in a section of the user's own read as no instrument: the median pp and
// the median ff of the instruments' rows (the voices left out), alike all round.
export const _UNREAD_POWER = (() => {
  const rows = _rows.filter(e => e.section);
  const median = i => { const v = rows.map(e => e.lw[i]).sort((a, b) => a - b), h = v.length >> 1; return v.length % 2 ? v[h] : (v[h - 1] + v[h]) / 2; };
  return Object.freeze({ key: 'unread', abbr: '?', one: 'unread player', many: 'unread players', lw: Object.freeze([median(0), median(1)]),
    kind: 'estimate', src: 'the middle of the table', radiates: 'omni', size: Object.freeze([2, 2]), words: Object.freeze([]) });
})();

// The words engineers write for a voice in a section that sings (the soloists' or a chorus's), read
// before the instrument words there: the letters S, A, T, B (with a number, "S1", "A 2"), and
// "Bass", a voice in such a section and a double bass elsewhere. Sop, Alt, Ten and Bar name their
// voice anywhere (the table's words).
export const _SINGING_VOICE_WORDS = Object.freeze(new Map([
  ['s', 'soprano'], ['a', 'alto'], ['t', 'tenor'], ['b', 'bassvoice'], ['ms', 'alto'], ['mez', 'alto'], ['ct', 'alto'],
  ['bass', 'bassvoice'], ['basses', 'bassvoice'], ['bs', 'bassvoice'],
]));

// The words of a section's name (its label or key) that make it a chorus, each of its players one
// singer of it (the chorus row's words, and the names engineers give a choir); and those that make
// it a section of solo voices, whose players' labels are read by the voice words first.
export const _CHORUS_SECTION_WORDS = Object.freeze(new Set(['chorus', 'choir', 'choirs', 'chor', 'choral', 'chorale', 'singers', 'voices',
  'vocal ensemble', 'coro', 'chœur', 'choeur', 'kantorei', 'cantoria']));
export const _SOLO_SECTION_WORDS = Object.freeze(new Set(['soloists', 'soloist', 'soli', 'solisten', 'solistes', 'voice', 'vocal', 'vocals',
  'singer', 'vocal soloists']));

// The words that name a section without naming an instrument in it, by section.
const _SECTION_ONLY_WORDS = Object.freeze({
  strings: ['string', 'strings', 'str', 'streicher', 'cordes', 'archi', 'cuerdas', 'strijkers'],
  woodwind: ['woodwind', 'woodwinds', 'ww', 'wind', 'winds'],
  brass: ['brass'],
  percussion: ['percussion', 'perc', 'drum', 'drums', 'gong', 'tam', 'tam tam', 'mallets', 'schlagzeug', 'schlgz', 'schlz', 'schlagwerk', 'percussions', 'percussioni', 'percusión', 'slagwerk'],
  harp: [],
  keyboard: ['keyboard', 'keyboards', 'keys', 'kbd', 'continuo'],
});

/** The words that name each built-in section, in groups: its own words, then those of each instrument in it. */
export const SECTION_WORD_GROUPS = Object.freeze(Object.fromEntries(Object.keys(_SECTION_ONLY_WORDS).map(k => [k, Object.freeze(
  [_SECTION_ONLY_WORDS[k]].concat(INSTRUMENT_POWER.filter(e => e.section === k).map(e => e.words)))])));


// Words that say a player or a microphone is offstage: "Offstage", "Off-stage", "Off stage".
export function _offstageWordsAt(words, i) {
  if (words[i] === 'offstage' || words[i] === 'offstg') return 1;
  return words[i] === 'off' && words[i + 1] === 'stage' ? 2 : 0;
}

// Directivity: how each family radiates, as gains in dB against its main direction at 0°, 45°,
// 90°, 135° and 180° from it (mid band, 1–2 kHz), and that direction against the player's facing
// (`az` degrees toward the player's right, `up` degrees above level). Shaped to J. Meyer's
// statistical directivity factors (strings about 2–3 in their main direction at upper
// frequencies, woodwinds a little lower, brass above 4; strings, bassoons, horns and trombones
// strongly toward the side walls) and to J. Pätynen and T. Lokki, "Directivities of symphony
// orchestra instruments", Acta Acustica united with Acustica 96 (2010): brass radiate along the
// bell, the dynamic does not change the directivity. Estimates, not read off a measured figure.
export const DIRECTIVITY = Object.freeze({
  violin: { gains: [0, -2, -4, -6, -7], az: 45, up: 45, main: 'up and to the player\'s right, off the top plate' },
  lowstring: { gains: [0, -1, -3, -5, -6], az: 0, up: 0, main: 'forward, off the top plate' },
  wind: { gains: [0, -1, -3, -4, -5], az: 0, up: 0, main: 'forward, along the bore and its tone holes' },
  bell: { gains: [0, -4, -10, -15, -18], az: 0, up: 0, main: 'forward, along the bell' },
  tuba: { gains: [0, -3, -8, -12, -14], az: 0, up: 90, main: 'up, along the bell' },
  horn: { gains: [0, -3, -8, -12, -15], az: 135, up: 0, main: 'backward and to the player\'s right, along the bell' },
  voice: { gains: [0, -1, -3, -6, -9], az: 0, up: 0, main: 'forward, from the mouth' },
  drum: { gains: [0, 0, -1, -2, -3], az: 0, up: 90, main: 'up, off the heads and bars' },
  harp: { gains: [0, -2, -5, -4, -5], az: 0, up: 0, main: 'forward, off the soundboard' },
  piano: { gains: [0, -2, -5, -8, -10], az: 0, up: 0, main: 'forward, where the lid opens' },
  omni: { gains: [0, 0, 0, 0, 0], az: 0, up: 0, main: 'alike all round' },
});

// Each family's power factor Q against a source radiating alike all round, degree by degree from
// its main direction (0…180), with its directivity index `di` (dB, in the main direction): the
// gains scaled so that the power over the whole sphere is the instrument's sound power.
export const _DIR_TABLES = Object.freeze(Object.fromEntries(Object.keys(DIRECTIVITY).map(f => {
  // The mean over the sphere, ring by ring, each weighed by its share of the sphere (sin θ, in
  // all 2): between two of the table's angles the power is e^(cθ) times a constant, whose
  // integral against sin θ is exact, e^(cθ)(c sin θ − cos θ) / (1 + c²).
  const g = DIRECTIVITY[f].gains, step = Math.PI / 4;
  let mean = 0;
  for (let k = 0; k < 4; k++) {
    const a = k * step, b = a + step, c = (g[k + 1] - g[k]) / 10 * Math.LN10 / step;
    const part = (Math.exp(c * step) * (c * Math.sin(b) - Math.cos(b)) - (c * Math.sin(a) - Math.cos(a))) / (1 + c * c);
    mean += Math.pow(10, g[k] / 10) * part;
  }
  mean /= 2;
  // Degree by degree, the gain (dB) linear between the table's angles.
  const q = new Float64Array(181);
  for (let d = 0; d <= 180; d++) {
    const t = d / 45, k = t < 3 ? Math.floor(t) : 3;
    q[d] = Math.pow(10, (g[k] + (g[k + 1] - g[k]) * (t - k)) / 10) / mean;
  }
  return [f, Object.freeze({ q, di: 10 * Math.log10(q[0]) })];
})));
