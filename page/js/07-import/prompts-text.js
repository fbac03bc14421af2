// The texts sent to the model service by the photo analyses and the sketch reading. They go out
// character for character; a «name» is a placeholder that _fillText replaces.

// The stage line of the microphone prompts.
export const _MIC_STAGE_LINE = `Stage «W»ft wide × «D»ft deep. X=0 centre, X=«-W/2» stage-left wall, X=+«W/2» stage-right wall. Z=0 stage lip (downstage edge), Z positive = upstage (into stage), Z NEGATIVE = into the hall/audience. Stage-left is conductor's left (Violin I side). Seating: Vln I front-left, Vln II front-right, Vla/Vc centre, Winds upstage-centre, Brass/Perc far upstage.`;

const _SCALE_CALIBRATION_LINES = `SCALE & DEPTH CALIBRATION — use known object sizes to estimate distance, then convert to feet:
Reference sizes (feet):
  • Orchestra music stand: 3.5–4 ft tall at desk; the desk itself ~1.6 ft wide.
  • Seated player head height: ~4–4.5 ft above floor. Standing player: ~5.5–6 ft.
  • Folding orchestra chair: seat ~1.5 ft high, back ~3 ft high.
  • Conductor podium: ~1–1.3 ft tall, ~3 ft square.
  • Riser/platform step: ~0.67 ft (8 in) tall, ~2 ft deep front-to-back. Count steps to gauge upstage depth.
  • Timpani: kettle ~2.5 ft diameter, ~2.5–3 ft tall. Double bass (standing): ~6 ft.
  • Tall boom mic stand: 8–14 ft. Short/spot stand: 3–6 ft. Flown/suspended mic: 12–28 ft (hangs from above, thin cable, no visible stand base).
PERSPECTIVE CUES (single-camera photo from the house, looking at the stage):
  • Objects HIGHER in the frame are further UPSTAGE → larger Z. Objects lower/near the bottom edge are downstage → small or negative Z.
  • Apparent size shrinks with depth: a stand at the back appears ~half the height of an identical stand at the front.
  • Use converging lines (stage-edge, riser fronts, floor seams) to judge the depth axis; estimate each row's Z by which riser/step it sits on.
  • Left–right (X) scales with horizontal frame position, but CORRECT for camera offset if the conductor podium is not centered in the frame.
  • A mic with no visible stand base, hanging on a thin cable from the fly system, is FLOWN — height 12–28 ft regardless of where its capsule appears.`;

// Reading of an attached reference plot (sent after the plot itself).
export const _MIC_REF_PROMPT = `«stage context»

This is a mic plot diagram for an orchestral recording session. Extract the COMPLETE list of every microphone shown.

For each mic/stand symbol in the diagram:
- "name": use the label if shown (e.g. "fl", "ob", "hp", "T", "out L", "aud L", "L", "R", "C"), otherwise infer from position
- "type": "flown" (circles marked with blue/hanging symbols) | "stand" (circles marked with green/stand symbols) | "unknown"
- "side": "left" | "centre" | "right" (relative to conductor, which is at the bottom centre of the diagram)
- "approx_x_fraction": horizontal position as fraction of diagram width (0=far left, 1=far right, 0.5=centre)
- "approx_z_fraction": vertical position as fraction of diagram height (0=bottom/downstage, 1=top/upstage)
- "notes": any label text, instrument name, or identifier shown near this symbol

Be EXHAUSTIVE — list every single mic symbol. Typical orchestral sessions have 15-35 mics.
Include: main array (Decca/L/C/R), outriggers (out L/R), audience mics (aud L/R), and all spot mics.

Return ONLY valid JSON: {"total_mics": N, "mics": [{"name":"fl","type":"stand","side":"left","approx_x_fraction":0.38,"approx_z_fraction":0.55,"notes":"flute spot"}]}`;

export const _MIC_BATCH_HEADER = `Batch «k» of «m». Images: «image list».`;

export const _MIC_IMAGE_ITEM = `Image «j»: "«source name»"`;

// A batch of stage photos when the reference plot gave a list of microphones.
export const _MIC_BATCH_WITH_REF = `«stage context»

«batch header»

CONFIRMED MIC LIST from the reference plot diagram («n» total mics):
«reference lines»

YOUR TASK: For each mic in the list above that you can locate in these photos, estimate its position.
You do NOT need to find all of them — some may not be visible in this batch.
Also report any mics you can see that are NOT in the list.

For each mic you can locate:
- "name": match to the list name above (e.g. "fl", "Decca C", "out L", "aud L")
- "type": "flown" | "tall_boom" | "medium_boom" | "spot"
- "side": "left" | "centre" | "right"
- "section": violin_I | violin_II | viola | cello | bass | woodwinds | brass | percussion | harp | piano | main_array | room
- "x_estimate_ft": left-right position (negative=stage-left, 0=centre, positive=stage-right)
- "z_estimate_ft": depth from stage edge (NEGATIVE=in hall/audience, 0=stage lip, positive=upstage)
- "height_ft": capsule height above floor (flown 12-28ft; tall boom 8-14ft; medium 5-9ft; spot 3-6ft)
- "confidence": "high" | "medium" | "low"
- "visual_notes": what you see

GEOMETRY RULES:
Decca C: X=0, Z=9-13ft, UPSTAGE of L/R. Decca L/R: X=±4-8ft, Z=4-8ft, DOWNSTAGE of C.
Outriggers: Z=0-5ft (STAGE LIP), X=±24-32ft. These are at the very front edge.
Room/Aud mics: Z NEGATIVE (−10 to −35ft). They are hanging in the HALL over the audience.
Perc spots (T=timpani, snare, etc.): Z=30-44ft, height 3-7ft.

Return ONLY valid JSON: {"mics":[{"name":"fl","type":"spot","side":"left","section":"woodwinds","x_estimate_ft":-4,"z_estimate_ft":22,"height_ft":6,"confidence":"medium","visual_notes":"short boom over flute desk, left of centre winds"}]}`;

export const _MIC_REF_LINE = `  «i». "«name»" — «type», «side» side, «notes»`;

// A batch of stage photos without a reference list.
export const _MIC_BATCH_NO_REF = `«stage context»

«batch header»
«reference note»

You are an expert orchestral recording engineer. Identify EVERY microphone visible in the stage photos.

CONFIRMED GEOMETRY (hard rules — do not override):

DECCA TREE — the 3-capsule main array:
  Decca C (centre): Above or just upstage of conductor. X=0, Z=9-13ft, H=13-18ft.
  Decca L (left):   DOWNSTAGE and left of centre. X=−4 to −8ft, Z=4-8ft, H=13-18ft.
  Decca R (right):  DOWNSTAGE and right of centre. X=+4 to +8ft, Z=4-8ft, H=13-18ft.
  All three hang from the same T-bar frame on cables from the fly system.

OUTRIGGERS — wide spaced flanking pair:
  Outrigger L: At or near the stage-LEFT wing, VERY CLOSE to stage lip. X=−24 to −32ft, Z=0-5ft, H=10-16ft.
  Outrigger R: At or near the stage-RIGHT wing, VERY CLOSE to stage lip. X=+24 to +32ft, Z=0-5ft, H=10-16ft.
  These are near the FRONT edge of the stage, not mid-stage.

AUDIENCE / ROOM MICS:
  In the HALL, not on stage. Z is NEGATIVE. X=±14 to ±28ft, Z=−10 to −35ft, H=15-30ft.

SCAN ZONES — check every zone:
1. CEILING: any thin wires/cables descending from fly system → flown mics. Scan entire upper image width.
2. STAGE WINGS left and right extremes → outriggers.
3. FRONT ZONE Z=0-15ft: Decca area, front string mics.
4. MID ZONE Z=15-30ft: section mics for strings, woodwinds, harp, celeste. Harp mics stage-left.
5. BACK ZONE Z=30-46ft: brass and percussion. EXPECT MANY SHORT BOOM MICS HERE:
   - Timpani: 2-4 short boom mics (one per drum), each boom aiming down at drum head.
   - Snare drum, bass drum, cymbals: short stands (3-5ft tall).
   - Marimba / xylophone / vibraphone / gong: 1-2 medium boom mics per instrument.
   - Horn spots, low brass spots: short mics near bell openings.
6. HALL / AUDIENCE beyond stage edge → room mics, negative Z.

SPOT MICS TO LOOK FOR (common in large orchestra sessions):
  fl (flute), ob (oboe), eh (english horn), cl (clarinet), bsn (bassoon) — individual stand mics, winds section
  hp / harp — 1-2 mics stage-left on medium booms
  cel / celeste — 1-2 mics, usually stage-left
  cb / contrabass — 1 mic stage-right, forward of brass
  tpt (trumpet) — spot mics in brass area
  Timp 1, Timp 2 — short booms over each timpani drum
  Snare, BD, Cym, Perc OH — various percussion spots

FOR EACH MIC:
- "id": letter A, B, C...
- "name": e.g. "Decca C", "Outrigger L", "Aud R", "Timp 1", "Hp", "Fl Spot", "Vln I OH"
- "type": "flown" | "tall_boom" | "medium_boom" | "spot"
- "zone": "hall" | "stage_front" | "stage_mid" | "stage_back"
- "side": "left" | "centre" | "right"
- "section": violin_I | violin_II | viola | cello | bass | woodwinds | brass | percussion | harp | piano | main_array | room
- "x_estimate_ft": left-right feet (negative=stage-left)
- "z_estimate_ft": depth feet (NEGATIVE=hall/audience, 0=stage lip, positive=upstage)
- "height_ft": capsule height above stage floor
- "confidence": "high" | "medium" | "low"
- "visual_notes": brief description of what you see

Return ONLY valid JSON: {"mics":[{"id":"A","name":"Decca C","type":"flown","zone":"stage_front","side":"centre","section":"main_array","x_estimate_ft":0,"z_estimate_ft":11,"height_ft":15,"confidence":"high","visual_notes":"T-bar suspended from ceiling, centre capsule furthest upstage"}]}`;

// Merging the batch observations into the final list (text only).
export const _MIC_SYNTH_PROMPT = `«stage context»
«reference header»

Photo analysis results («frames» images, «m» batches):
«batch blocks»

Produce the FINAL mic list:

1. GROUP: mics with same name or within 4ft = same mic. Average positions (high=3, medium=2, low=1 weight).

2. FILL GAPS: For any mic in the reference list NOT found in photos, estimate position from its type/side/geometry rules below. Mark confidence "low".

3. GEOMETRY (enforce strictly — override any estimates that violate):
   Decca L: X=−5, Z=6, H=15ft   Decca C: X=0, Z=11, H=15ft   Decca R: X=+5, Z=6, H=15ft
   Outrigger L: X=−28, Z=3, H=12ft   Outrigger R: X=+28, Z=3, H=12ft
   Aud/Room L: X=−20, Z=−20, H=20ft   Aud/Room R: X=+20, Z=−20, H=20ft
   (adjust above to match photo evidence if clearly different)
   Perc/Timp spots: Z=32-42ft, H=3-7ft
   violin_I section: X negative; violin_II: X positive; woodwinds: Z=20-28ft

4. CHANNEL ORDER: Decca L/C/R (1-3), Outrigger L/R (4-5), section mics by Z (6+), perc spots, Aud/Room last.

5. NAME CLEANUP: Convert diagram abbreviations to readable names:
   "fl"→"Fl", "ob"→"Ob", "eh"→"EH", "cl"→"Cl", "bsn"→"Bsn", "hp"→"Hp", "cel"→"Cel",
   "cb"→"Cb", "tpt"→"Tpt", "T"→"Timp", "out L"→"Outrigger L", "aud L"→"Aud L", "aud R"→"Aud R",
   "L"→"Decca L", "C"→"Decca C", "R"→"Decca R"

Return ONLY valid JSON:
{"description":"N mics total: X from photos, Y filled from reference","confidence":"high|medium|low","mics":[
  {"ch":1,"name":"Decca L","stand":"Suspended/flown","height":15.0,"x":-5.0,"z":6.0,"reasoning":"Geometry rule + batch avg.","notes":"Left main capsule"}
]}`;

export const _MIC_SYNTH_REF_HEAD = `COMPLETE MIC LIST from reference diagram («n» mics — every one of these must appear in the output if a position can be estimated):`;

export const _MIC_SYNTH_REF_LINE = `  «i». "«name»" («type», «side»)`;

// The stage line of the seating prompts.
export const _LAYOUT_STAGE_LINE = `Stage «W»ft wide × «D»ft deep. X=0 conductor podium centre, X=«-W/2 whole»ft=stage-left wall, X=+«W/2 whole»ft=stage-right wall. Z=0 downstage edge, Z=«D»ft back wall. Conductor at X=0, Z≈5.`;

// Seating, first request: counting and placing the sections in words (after the frames).
export const _LAYOUT_OBS_PROMPT = `«stage context»

«batch header»

TASK — OBSERVATION ONLY (do not assign coordinates yet).

Step 1 — STAGE GEOMETRY
Look at the image carefully:
• Is the left wing/wall visible? Right wing/wall?
• Where is the conductor podium relative to the image centre?
• Estimate what fraction of the full stage width is visible (e.g. 0.9 = 90%)
• Note any camera angle offset left or right of true stage centre

Step 2 — COUNT EACH SECTION
Scan the stage row by row, front to back. For each section identify:
• Instrument name (Vln I / Vln II / Viola / Cello / Bass / Flute / Oboe / Clarinet / Bassoon / Horn / Trumpet / Trombone / Tuba / Harp / Timpani / Perc / Piano)
• Which side of the conductor: "left" (negative X), "centre", or "right" (positive X)
• How many rows and how many players per row
• Approximate distance upstage from conductor in chair-row units (each row ≈ 2.5ft)

Standard American orchestra seating reference:
- Vln I: front-left quadrant (stage-left, close to conductor)
- Vln II: front-right quadrant\x20\x20
- Viola: mid-left or centre-left
- Cello: mid-right or centre-right
- Bass: far upstage-right
- Woodwinds: upstage centre
- Brass: further upstage, centre
- Percussion/Timpani: far upstage
- Harp: far stage-left, near strings

section values you MUST use: "strings" | "woodwind" | "brass" | "percussion" | "harp" | "keyboard"

Return ONLY valid JSON:
{"stage_calibration":{"visible_fraction":0.9,"camera_offset":"centred","notes":"both wings visible"},
"sections":[
  {"instrument":"Vln I","section":"strings","side":"left","rows":4,"players_per_row":[4,4,4,4],"rows_from_conductor":1},
  {"instrument":"Vln II","section":"strings","side":"right","rows":4,"players_per_row":[4,4,3,3],"rows_from_conductor":1},
  {"instrument":"Viola","section":"strings","side":"left","rows":3,"players_per_row":[4,4,4],"rows_from_conductor":5},
  {"instrument":"Cello","section":"strings","side":"right","rows":3,"players_per_row":[4,4,4],"rows_from_conductor":5},
  {"instrument":"Bass","section":"strings","side":"right","rows":2,"players_per_row":[3,3],"rows_from_conductor":8}
]}`;

// Seating, second request: one position per player (text only).
export const _LAYOUT_COORD_PROMPT = `«stage context»

Based on this careful visual analysis of the stage:
«observations»

Now generate exact XZ coordinates for EVERY individual player/chair.

COORDINATE RULES:
1. First row of strings starts at Z = 8ft (conductor at Z=5, 3ft gap)
2. Each subsequent row adds 2.5ft in Z
3. Players spread sideways: first player at section anchor X, then ±2.5ft per player
4. Section X anchors (ft):
   - Vln I rows: X starts at -2, spreads left → -2, -4.5, -7, -9.5, -12...
   - Vln II rows: X starts at +2, spreads right → +2, +4.5, +7, +9.5, +12...
   - Viola: centre-left → X: -4 to -16
   - Cello: centre-right → X: +4 to +16
   - Bass: far right → X: +14 to +22
   - Flute/Oboe/Clarinet/Bassoon: centre → X: -8 to +8 (spread 2.5ft apart)
   - Horn: upstage-left → X: -4 to -12
   - Trumpet: upstage-centre-right → X: +2 to +8
   - Trombone/Tuba: upstage-right → X: +4 to +14
   - Timpani: upstage-centre → X: -4 to +4
   - Perc: far upstage → X varies, Z 36-44
   - Harp: far left → X: -20 to -28, Z: 14-22
   - Piano: far left or right → X: ±20 to ±28

5. For camera_offset: if stage is not centred in image, shift all X coordinates accordingly
6. EVERY player gets their own entry — do not aggregate

Return ONLY valid JSON with every individual player:
{"description":"Brief summary","positions":[
  {"label":"Vln I","section":"strings","x":-2.0,"z":8.0},
  {"label":"Vln I","section":"strings","x":-4.5,"z":8.0},
  {"label":"Vln II","section":"strings","x":2.0,"z":8.0}
]}
Rules: x∈[«-W/2 whole»,«W/2 whole»], z∈[0,«D»], label must be specific instrument name not section name`;

// The sketch reading is sent as the system text.
export const _SKETCH_SYSTEM = `You are an expert orchestral recording engineer reading a HAND-DRAWN stage sketch (napkin plot, notebook page, or whiteboard photo). Hand-drawn means: rough proportions, handwritten labels, symbols instead of realistic objects.

COORDINATE SYSTEM (output): X in feet from stage centreline (negative = stage LEFT from audience view, positive = RIGHT). Z in feet from the downstage edge (0 = front lip, larger = further upstage; negative = in front of stage/audience side). Stage is «W» ft wide, «D» ft deep.

READING RULES — CRITICAL for hand-drawn material:
1. ORIENTATION FIRST: find which edge is the stage FRONT. Clues: the word "audience"/"house"/"FOH", a conductor symbol (triangle/podium/"cond"), an arrow, or the input-list table placed below. If the sketch is drawn from behind or sideways, MENTALLY ROTATE so your output matches the coordinate system above. State your orientation reasoning in "notes".
2. WRITTEN MEASUREMENTS ARE GROUND TRUTH: dimension arrows/lines with numbers ("22'", "9 ft", "3.5", "-6"), spacing annotations, and stated stage sizes OVERRIDE the drawn proportions entirely. Hand sketches are never to scale — calibrate every position against the written numbers, and interpolate unlabelled positions proportionally BETWEEN calibrated ones.
3. MIC SYMBOLS: circles, dots, X marks, or small squares — usually with a channel number inside/beside, sometimes a name ("Tree L", "out R", "Hp spot") or arrow to a label. Dashed circle often = flown. A number alone next to a symbol is the CHANNEL.
4. INSTRUMENT SECTIONS: labelled regions/blobs/boxes ("Vln I", "V2", "vla", "celli", "CB"/"bass", "ww", "hns", "tpts", "perc", "timp", "hp"). Common shorthand: V1/V2=violins, VLA=violas, VC/celli=cellos, CB/DB/KB=basses, WW=woodwinds, FL OB CL BN, HN=horns, TPT/TP=trumpets, TBN/TB=trombones, PERC=percussion, HP=harp, PNO=piano, CEL=celesta.
5. HANDWRITTEN INPUT LIST: a table anywhere on the page (ch | name | mic | stand | notes). Merge its rows with drawn mic symbols by channel number or name — the table supplies model/stand/notes for symbols on the plot.
6. Illegible text: make your best guess and append "(?)" to that field. NEVER invent items that are not drawn or written.

Respond ONLY with JSON (no preamble, no markdown fences):
{
 "orientation": "one line — where the front edge is in the image and how you rotated",
 "stage": { "width": number|null, "depth": number|null },
 "mics": [ { "ch": number|null, "name": "", "model": "", "stand": "", "height": number|null, "x": number, "z": number, "notes": "" } ],
 "sections": [ { "label": "Vln I", "x": number, "z": number, "count": number, "spanW": number|null, "spanD": number|null } ],
 "notes": "anything ambiguous, plus your measurement-calibration reasoning",
 "confidence": "high|medium|low"
}
For sections: x,z = region CENTRE; count = number of players if written or countable (chairs/stick figures drawn individually), else your estimate from region size; spanW/spanD = drawn region size in feet if inferable.`;

// Known sizes and perspective cues; both photo analyses append it to their stage line.
export const SCALE_CALIBRATION = "\n" + _SCALE_CALIBRATION_LINES;
