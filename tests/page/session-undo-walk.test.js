// The walk over the command table: every command that changes the session, run on a session with
// microphones, stereo pairs, players, gobos and time-alignment settings, is undone to the session
// before it (as the autosave record holds it) and redone to the session after it. Every other
// command is named below with the reason it leaves the session alone, so that a command added to
// the table later must join one list or the other.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { setup, stagePoint, putSession } = require('./harness');

const { openPage, filePage } = setup();

// The commands that leave the session as it is, or put another session in its place (the history
// then starts afresh, and the session replaced is kept among the earlier versions).
const LEAVES_SESSION = {
  briefAdd: 'import dialog: the brief text',
  briefChanged: 'import dialog: the brief text',
  ctxStageTyped: 'import dialog: the stage size it says under its fields',
  inputColumnChanged: 'the input list\'s columns: a choice of the device',
  spotPageChanged: 'print option',
  pickPrintPaper: 'print option: the paper, a choice of the device',
  openMicCard: 'opens the form: selection only',
  gainTyped: 'edit form hint',
  micFormTyped: 'edit form word of the last save',
  syncHeightHint: 'edit form hint',
  addMoreMedia: 'opens a file chooser',
  analyseFromDocuments: 'import dialog: reads documents into a draft',
  cancelEdit: 'closes the edit form; typing is applied only when the user says so',
  escapeMicForm: 'closes the edit form; typing is applied only when the user says so',
  cancelPlacing: 'placing mode',
  cancelStageMode: 'placing mode and selection',
  cancelAnalysis: 'stops the model service\'s analysis',
  captureFrameFromItem: 'import dialog: media',
  chooseSheet: 'import dialog: the sheet shown',
  chooseTableHeader: 'import dialog: the table\'s header row in review',
  chooseTableUnits: 'import dialog: the units the table\'s import leaves',
  chooseTableEncoding: 'import dialog: the encoding the table in review is read in',
  confirmTableAsk: 'import dialog: a question of the review answered',
  confirmBriefAsk: 'import dialog: a question of the brief\'s draft answered',
  clickId: 'routes the click to another control',
  clearDocFile: 'import dialog: a document slot',
  clearPhoto: 'import dialog: media',
  clearRefPlot: 'import dialog: the reference plot',
  closeAddInstForm: 'closes a form',
  closeHistory: 'closes a dialog',
  closeInstallCoach: 'closes a dialog',
  closeInstallPanel: 'closes a dialog',
  closePhotoModal: 'closes a dialog',
  closePreflight: 'closes a dialog',
  closeRecordingDialog: 'closes a dialog',
  closeSettings: 'closes a dialog',
  closeSharedView: 'puts another session in place: back to the device\'s own',
  closeShortcuts: 'closes a dialog',
  closeTemplatesModal: 'closes a dialog',
  confirmRecordingDialog: 'writes a file',
  deleteHall: 'the hall library, kept apart from the session',
  exportArdourSession: 'writes a file',
  exportCSV: 'writes a file',
  exportInputListXlsx: 'writes a file',
  exportReaperProject: 'writes a file',
  exportReaperTemplate: 'writes a file',
  exportStagePng: 'writes a file',
  exportText: 'writes a file',
  flipSign: 'edit form field (Save applies it)',
  forgetApiKey: 'device setting',
  forgetDeviceToken: 'device setting',
  handleMediaFiles: 'import dialog: media',
  hideMicCtxMenu: 'closes a menu',
  hideSaveMenu: 'closes a menu',
  importTableFile: 'import dialog: reads a table into a draft',
  importTableFromPaste: 'import dialog: reads a table into a draft',
  installNow: 'installs the page',
  keepSharedCopy: 'puts another session in place: the shared plot',
  keepTypedApiKey: 'device setting',
  leaveFullscreen: 'view only',
  loadDocFile: 'import dialog: a document slot',
  loadRefPlot: 'import dialog: the reference plot',
  loadSession: 'opens a file chooser; the file opened is a step of its own, which the open-while-typing test of files-open undoes',
  mapTableColumn: 'import dialog: a column of the table in review',
  onAiModeChange: 'device setting',
  onApiKeyChange: 'device setting',
  onInstSectionChange: 'add-player form field',
  onModelChange: 'device setting',
  onModelSelect: 'edit form field (Save applies it)',
  onStandChange: 'edit form field (Save applies it)',
  onXCentreChange: 'edit form field (Save applies it)',
  openAddInstrument: 'opens a form',
  openExternalLink: 'opens a link in the system browser',
  openHistory: 'opens a dialog',
  openInstallPanel: 'opens a dialog',
  openPhotoModal: 'opens a dialog',
  openPhotoModalForLayout: 'opens a dialog',
  openPhotoModalForMics: 'opens a dialog',
  openRecordingDialog: 'opens a dialog',
  openSettings: 'opens a dialog',
  openShortcuts: 'opens a dialog',
  openTableImport: 'opens a dialog',
  openTemplatesModal: 'opens a dialog',
  pickBrandLogo: 'print brand, a device setting',
  pickVolumeUnit: 'the unit the volume field is shown and typed in',
  preflightPrint: 'prints',
  preflightShow: 'opens a dialog',
  printChecked: 'prints',
  printOpenTab: 'prints',
  printStagePlot: 'prints',
  randomInstColor: 'add-player form field',
  randomMicColor: 'edit form field (Save applies it)',
  reExtractFrames: 'import dialog: media',
  redo: 'a step of the history itself',
  removeBrandLogo: 'print brand, a device setting',
  removeMediaItem: 'import dialog: media',
  restoreHistory: 'puts another session in place: an earlier version',
  runAnalysis: 'import dialog: reads media into a draft',
  saveBrand: 'print brand, a device setting',
  saveHallFromForm: 'the hall library, kept apart from the session',
  saveRecoveredCopy: 'writes a file',
  saveSession: 'writes a file',
  saveSessionHtml: 'writes a file',
  scrubItem: 'import dialog: media',
  seatTablePlayers: 'import dialog: whether the table in review seats its players',
  selectMic: 'selection',
  skipTo: 'moves the focus',
  pickPlayers: 'the stage\'s presses pick a spot\'s players: a mode of the view',
  endPickPlayers: 'ends the stage\'s mode of picking players',
  selectOrbitTool: 'view only',
  selectPanTool: 'view only',
  setMicFilter: 'view only',
  setTool: 'view only',
  setVisionMode: 'import dialog: the tab shown',
  shareHall: 'writes a link',
  shareViewLink: 'writes a link',
  showInstallCoach: 'opens a dialog',
  sortSpillTable: 'view only',
  spPanelRowClick: 'selection only',
  spRowClick: 'selection only',
  spRowKey: 'selection only',
  spToggleGroup: 'the list opened or closed',
  switchTab: 'view only',
  tabKey: 'view only: moves along a strip of tabs',
  toastAction: 'runs the action a notice carries, a command of its own (loading another tab\'s save or an earlier version puts another session in place)',
  toggleFullscreen: 'view only',
  toggleHallForm: 'opens a form',
  toggleInstrumentLayer: 'view only',
  toggleLegend: 'view only',
  toggleMultiTool: 'view only',
  toggleRecordingAngle: 'view only',
  toggleRotate: 'view only',
  toggleSaveMenu: 'opens a menu',
  toggleShortcuts: 'opens a dialog',
  toggleToolbar: 'view only',
  tryDemoMode: 'switches the model service to its demo',
  undo: 'a step of the history itself',
  updateCamera: 'view only',
};

// Runs in the page: each case starts from the same session, makes the selection or fills the form
// it needs (`prepare`), runs its command as a control would (an element with `arg` as data-arg and
// `value`, the event `key`), then undoes every entry the command recorded and redoes them.
async function walk() {
  const FIXTURE = {
    session: 'Walk',
    // The main pair is a near-coincident cardioid pair behind the players, so that it can be fitted to them.
    mics: sampleMics.map(m => Object.assign({}, m, m.id === 's1' || m.id === 's3'
      ? { pattern: 'Cardioid', aim: m.id === 's1' ? -55 : 55, x: m.id === 's1' ? -0.28 : 0.28, z: -8 } : {})),
    pairs: [['s1', 's3'], ['s4', 's5']],
    instruments: instrumentsOriginal.map(p => Object.assign({}, p)),
    panels: [{ id: 'g1', x: -6, z: 4, w: 4, d: 0.3, h: 5, a: 0 }, { id: 'g2', x: 6, z: 4, w: 4, d: 0.3, h: 5, a: 30 }],
    venue: 'studio',
    delay: { ref: ['s2'], tempC: 25, rate: 96000 },
  };
  const byId = id => document.getElementById(id);
  const chair = () => INSTRUMENTS[3].id;
  const field = (id, value) => { byId(id).value = value; };
  const micCard = id => document.querySelector('.mic-card[data-mic-id="' + id + '"]');
  const group = (micIds, chairIds) => {
    clearMultiSelect();
    for (const id of micIds) multiMicIds.add(id);
    for (const id of chairIds) multiInstIds.add(id);
  };
  const CASES = [
    { id: 'addInstrumentToPlot', prepare: () => { const s = byId('addInstSelect'); s.value = Array.from(s.options).find(o => o.value).value; } },
    { id: 'addPanel' },
    // "＋ Add Mic" pressed by a key places a microphone at once (by a pointer it starts placing
    // mode, where the press on the stage places it); Enter on the stage while placing does too.
    { id: 'addMic', name: 'pressed by a key', ev: () => ({ type: 'click', detail: 0 }) },
    { id: 'openFromStage', name: 'a microphone being placed', prepare: () => { addMic(); byId('stage3d').focus(); } },
    { id: 'appendMicTemplate', arg: () => Object.keys(MIC_TEMPLATES)[0] },
    { id: 'replaceMicTemplate', arg: () => Object.keys(MIC_TEMPLATES)[0] },
    { id: 'applyEnsembleTemplate', arg: () => Object.keys(ENSEMBLE_TEMPLATES)[1] },
    // The page's own clear buttons ask for a second press.
    { id: 'clearAllMics', prepare: () => clearAllMics(byId('clearBtn')), el: () => byId('clearBtn') },
    { id: 'clearAllMicsNow' },
    { id: 'clearStagePlot', prepare: () => clearStagePlot() },
    { id: 'confirmAddInstrument', name: 'players of a section of the user\'s own',
      prepare: () => { openAddInstrument(); field('addInstLabel', 'Choir'); field('addInstCount', '3'); field('addInstSection', '__custom__'); field('addInstCustomSection', 'Voices'); } },
    { id: 'ctxMenuAct', arg: 'dup', prepare: () => showMicCtxMenu('s2', 10, 10) },
    { id: 'ctxMenuAct', arg: 'delete', name: 'a paired microphone', prepare: () => showMicCtxMenu('s4', 10, 10) },
    { id: 'ctxMenuAct', arg: 'split', prepare: () => showMicCtxMenu('s4', 10, 10) },
    { id: 'ctxMenuAct', arg: 'pair', prepare: () => { group(['s6', 's7'], []); showMicCtxMenu('s6', 10, 10); } },
    { id: 'deleteMic', prepare: () => { selectMic('s1'); deleteMic(); } },
    { id: 'deleteSelected', name: 'a group of microphones and players', prepare: () => group(['s1', 's6'], [INSTRUMENTS[0].id, INSTRUMENTS[5].id]) },
    { id: 'deleteSelected', name: 'a gobo', prepare: () => selectPanel(PANELS[1]) },
    { id: 'dismissOnboarding', arg: 'blank' },
    { id: 'duplicateEditing', prepare: () => selectMic('s4') },
    { id: 'duplicateSelected', prepare: () => selectMic('s2') },
    // A card's duplicate button: the card runs the command, the button is where the click landed.
    { id: 'micCard', name: 'its duplicate button', el: () => micCard('s3'), ev: () => ({ target: micCard('s3').querySelector('.mic-dup-btn') }) },
    // A supercardioid oboe spot beside the piccolo, aimed upstage: its null can turn to the piccolo.
    { id: 'aimNullAtNeighbour', arg: 'ws', prepare: () => commitEdit(addMicEdit(sanitizeMic({ id: 'ws', name: 'Oboe spot', x: -8, z: 21, height: 5, pattern: 'supercardioid', aim: 0 }))) },
    { id: 'fitSelectedPairToHall', prepare: () => { pickRoomType('boston'); selectMic('s1'); } },
    { id: 'fitSelectedPair', arg: 'distance', prepare: () => selectMic('s1') },
    { id: 'fitSelectedPair', arg: 'angle', prepare: () => selectMic('s1') },
    { id: 'tiltSelectedPair', prepare: () => { selectMic('s1'); renderPairCard(); field('pairTilt', '30'); } },
    { id: 'importDocumentResults', prepare: () => { setVisionMode('docs'); field('tablePaste', 'Ch\tName\tMic\n1\tKick\tD112\n2\tSnare\tSM57\n'); importTableFromPaste(); } },
    { id: 'importResults', prepare: () => { setVisionMode('docs'); field('tablePaste', 'Ch\tName\n1\tViolins\n2\tCellos\n'); importTableFromPaste(); } },
    { id: 'loadHallById', arg: 'walkhall', prepare: () => _writeHalls([{ id: 'walkhall', name: 'Walk Hall', venue: 'hall', stageW: 60, stageD: 40,
      instruments: [{ id: 'hp1', label: 'Harp', section: 'harp', x: 10, z: 20 }], panels: [{ id: 'hg', x: 0, z: 2, w: 4, d: 0.3, h: 5, a: 0 }],
      mics: [{ id: 'hm1', ch: 1, name: 'House L', x: -3, z: 8 }, { id: 'hm2', ch: 2, name: 'House R', x: 3, z: 8 }], pairs: [['hm1', 'hm2']] }]) },
    { id: 'makeSelectedPair', prepare: () => group(['s6', 's7'], []) },
    { id: 'splitSelectedPair', prepare: () => selectMic('s5') },
    { id: 'swapSelectedPair', prepare: () => selectMic('s5') },
    { id: 'nudgeSelection', key: 'ArrowLeft', name: 'a group', prepare: () => group(['s1', 's9'], [INSTRUMENTS[2].id]) },
    { id: 'nudgeSelection', key: 'ArrowUp', name: 'a microphone', prepare: () => selectMic('s8') },
    { id: 'removeInstrumentFromPlot', arg: chair },
    { id: 'renameSession', value: 'Walk on' },
    { id: 'resetCamera', name: 'moved microphones and players', prepare: () => placeItems([{ kind: 'mic', id: mics[0].id, x: 12, z: mics[0].z }, { kind: 'inst', id: INSTRUMENTS[0].id, x: 5, z: INSTRUMENTS[0].z }]) },
    { id: 'resetOrchestraLayout', prepare: () => { placeItems([{ kind: 'inst', id: INSTRUMENTS[1].id, x: INSTRUMENTS[1].x, z: 30 }]); commitEdit(deleteEdit({ chairs: [INSTRUMENTS.at(-1).id] })); } },
    { id: 'rotateSelectedInst', arg: '15', prepare: () => setSelection({ chair: INSTRUMENTS[4].id }) },
    { id: 'saveMic', prepare: () => { selectMic('s2'); field('f_name', 'Main Centre'); } },
    { id: 'pickChair', arg: chair, prepare: () => selectMic('s8') },
    { id: 'pickSection', arg: 'strings', prepare: () => selectMic('s8') },
    { id: 'foundPlayers', prepare: () => { selectMic('s8'); togglePickedPlayer(INSTRUMENTS[0].id, 's8'); } },
    { id: 'saveSettings', name: 'the session renamed', prepare: () => { openSettings(); field('settingsSessionName', ' Walk renamed '); } },
    { id: 'pickDynamic', value: 'pp' },
    { id: 'addPassage' },
    { id: 'pickPassage', value: '', name: 'back to everyone', prepare: () => addPassage() },
    { id: 'pickPassageDynamic', value: 'pp', prepare: () => addPassage() },
    { id: 'renamePassage', value: 'Adagio', prepare: () => addPassage() },
    { id: 'typePassagePlays', value: 'strings, Timp', prepare: () => addPassage() },
    { id: 'tickPassageChair', el: () => Object.assign(document.createElement('input'), { type: 'checkbox', checked: true, value: INSTRUMENTS[0].id }), prepare: () => addPassage() },
    { id: 'tickPassageLabel', el: () => Object.assign(document.createElement('input'), { type: 'checkbox', checked: true, value: INSTRUMENTS[0].label }), prepare: () => addPassage() },
    { id: 'removePassage', prepare: () => addPassage() },
    { id: 'pickRoomType', value: 'boston' },
    { id: 'pickRoomQ', value: '1', prepare: () => pickRoomType('boston') },
    { id: 'typeRoom', prepare: () => { openSettings(); field('settingsRoomVolume', '12000'); field('settingsRoomRt', '1.7'); } },
    { id: 'typeStage', prepare: () => { openSettings(); field('settingsStageW', '80'); field('settingsStageD', '52'); } },
    { id: 'saveChairForm', name: 'a chair placed beyond the stage, on a riser', prepare: () => {
      setSelection({ chair: INSTRUMENTS[4].id }); syncChairForm(); field('cf_x', '-40'); field('cf_riser', '1.5'); } },
    { id: 'saveChairForm', name: 'a group moved and turned', prepare: () => {
      group([], [INSTRUMENTS[0].id, INSTRUMENTS[1].id]); syncChairForm(); field('cf_z', '60'); field('cf_facing', '-20'); } },
    { id: 'setSectionLevel', arg: 'brass', value: '-6' },
    { id: 'setRecordingRate', value: '44100' },
    { id: 'setRecordingBits', value: '16' },
    { id: 'setOffstageLoss', value: '28' },
    { id: 'setOffstageDoor', prepare: () => { openSettings(); field('settingsOffstageDoorX', '-33'); field('settingsOffstageDoorZ', '30'); } },
    { id: 'saveChairForm', name: 'a chair sent offstage', prepare: () => {
      setSelection({ chair: INSTRUMENTS[3].id }); syncChairForm(); byId('cf_offstage').checked = true; } },
    { id: 'setDelayRef', value: 's5' },
    { id: 'setDelayTemp', value: '12' },
    { id: 'setVenue', value: 'hall' },
    { id: 'spPanelRemove', arg: '0' },
    { id: 'turnEditingMic', arg: '15', prepare: () => selectMic('s4') },
    { id: 'turnMicsLeft', prepare: () => group(['s6', 's7'], []) },
    { id: 'turnMicsRight', prepare: () => selectMic('s8') },
    // Last: it keeps metres as the device's units for the plans read after it.
    { id: 'setPlanUnits', el: () => Object.assign(document.createElement('input'), { type: 'checkbox', checked: UNITS !== 'm' }) },
  ];

  const record = () => JSON.parse(JSON.stringify(_sessionRecord({ camera: false, savedAt: false })));
  // The members of the session record that differ.
  const diff = (a, b) => Object.keys(Object.assign({}, a, b)).filter(k => JSON.stringify(a[k]) !== JSON.stringify(b[k]));
  const results = [];
  for (const c of CASES) {
    applySessionRecord(readLiveSessionRecord(JSON.parse(JSON.stringify(FIXTURE))));
    setSelection({ mic: null, chair: null, panel: null, editing: null });
    clearMultiSelect();
    document.getElementById('toast-container').textContent = '';
    const name = c.id + (c.arg !== undefined ? ' ' + (typeof c.arg === 'function' ? '' : c.arg) : '') + (c.name ? ' (' + c.name + ')' : '');
    const out = { name };
    try {
      if (c.prepare) c.prepare();
      const el = c.el ? c.el() : document.createElement('input');
      if (!c.el) {
        if (c.arg !== undefined) el.dataset.arg = typeof c.arg === 'function' ? c.arg() : c.arg;
        if (c.value !== undefined) el.value = c.value;
      }
      const ev = c.ev ? c.ev() : c.key ? new KeyboardEvent('keydown', { key: c.key }) : new MouseEvent('click');
      const before = record();
      const depth = undoStack.length;
      out.enabled = _commandEnabled(c.id);
      await _runCommand(c.id, el, ev);
      const after = record();
      out.changed = diff(before, after);
      // What the page said, when the command changed nothing: why it did not act.
      if (!out.changed.length) out.said = Array.from(document.querySelectorAll('#toast-container .toast')).map(t => t.textContent).join(' | ');
      out.entries = undoStack.length - depth;
      for (let n = out.entries; n > 0; n--) undo();
      out.undone = diff(before, record());
      for (let n = out.entries; n > 0; n--) redo();
      out.redone = diff(after, record());
    } catch (e) {
      out.error = String(e && e.stack || e);
    }
    results.push(out);
  }
  return { results, walked: CASES.map(c => c.id), commands: Object.keys(COMMANDS) };
}

test('every command that changes the session undoes to the session before it and redoes to the one after', async () => {
  const page = await filePage({ clock: true });
  const { results, walked, commands } = await page.evaluate(walk);

  const listed = new Set(walked.concat(Object.keys(LEAVES_SESSION)));
  assert.deepEqual(commands.filter(id => !listed.has(id)), [], 'commands in neither list: walk them or say why they leave the session alone');
  assert.deepEqual(Object.keys(LEAVES_SESSION).filter(id => walked.includes(id) || !commands.includes(id)), [],
    'a command listed as leaving the session is walked, or is not in the table');

  const faults = results.filter(r => r.error || !r.enabled || !r.changed.length || r.entries < 1 || r.undone.length || r.redone.length);
  assert.deepEqual(faults, [], 'each case: the command may run, changes the session, records an entry, undoes and redoes exactly');
  assert.deepEqual(page.errors, []);
});

// The stage's gestures, through the page's own input (mouse, keys, a finger): each is one entry,
// undone to the session before it and redone to the one after, as every other edit.
test('a drag (of a microphone, a chair, a group or a gobo), a burst of nudges and a finger\'s move are each one step undone and redone exactly', async () => {
  const page = await openPage({ seed: 5, clock: true });
  const ev = (fn, arg) => page.evaluate(fn, arg);
  // A gobo at the front of the stage, clear of the microphones and the players.
  await putSession(page, { panels: [{ x: 28, z: 2, w: 4, d: 0.3, h: 5, a: 0 }] }, { keep: true });
  await ev(() => { azimuth = 0; elevation = 50; zoom = 5; panX = 0; panY = _defaultPanY(); draw(); });
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
  // Where a microphone's capsule, or a chair, is on the screen now.
  const head = async id => stagePoint(page, ...await ev(id => { const m = mics.find(m => m.id === id); return [m.x, m.height, m.z]; }, id));
  const seat = async id => stagePoint(page, ...await ev(id => { const c = INSTRUMENTS.find(c => c.id === id); return [c.x, 0, c.z]; }, id));
  const drag = async (from, dx, dy) => {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(from.x + dx, from.y + dy, { steps: 4 });
    await page.mouse.up();
  };
  const GESTURES = [
    { name: 'a microphone dragged', run: async () => drag(await head('s1'), 40, 20) },
    { name: 'a chair dragged', run: async () => drag(await seat('v1a'), -25, 30) },
    { name: 'a group dragged', run: async () => {
      const a = await head('s1'), b = await head('s3');
      await page.mouse.click(a.x, a.y);
      await page.keyboard.down('Shift');
      await page.mouse.click(b.x, b.y);
      await page.keyboard.up('Shift');
      await drag(b, 30, -20);
    } },
    { name: 'a burst of nudges', run: async () => {
      await ev(() => selectMic('s2'));
      for (const key of ['ArrowRight', 'ArrowRight', 'ArrowUp', 'ArrowRight']) { await page.keyboard.press(key); await page.clock.runFor(300); }
    } },
    { name: 'a gobo dragged, which stays selected as it now stands', run: async () => {
      await drag(await stagePoint(page, ...await ev(() => [PANELS[0].x, PANELS[0].h / 2, PANELS[0].z])), -30, 25);
      assert.equal(await ev(() => selectedPanel !== null && PANELS.includes(selectedPanel)), true);
    } },
    { name: 'a microphone moved by a finger', run: async () => {
      const h = await head('s4');
      await touch('touchStart', [h]);
      await touch('touchMove', [{ x: h.x + 20, y: h.y }]);
      await touch('touchMove', [{ x: h.x + 45, y: h.y + 15 }]);
      await touch('touchEnd', []);
    } },
  ];
  const record = () => ev(() => JSON.parse(JSON.stringify(_sessionRecord({ camera: false, savedAt: false }))));
  for (const g of GESTURES) {
    await ev(() => { setSelection({ mic: null, chair: null, panel: null, editing: null }); clearMultiSelect(); });
    const depth = await ev(() => undoStack.length);
    const before = await record();
    await g.run();
    await page.clock.runFor(1500);
    const after = await record();
    assert.notDeepEqual(after, before, g.name + ': the session changed');
    assert.equal(await ev(() => undoStack.length), depth + 1, g.name + ': one entry');
    await ev(() => undo());
    assert.deepEqual(await record(), before, g.name + ': undone');
    await ev(() => redo());
    assert.deepEqual(await record(), after, g.name + ': redone');
  }
  assert.deepEqual(page.errors, []);
});

// Code outside the session folder cannot change a loaded session by writing into it: the session's
// records, the records they hold and its lists are frozen, so each write below, run as the page's
// own (strict) code runs, throws (Reflect.set refuses with false) and the session stays as it was.
test('a write into a loaded session from outside its folder throws and changes nothing', async () => {
  const page = await filePage({ clock: true });
  const WRITES = [
    // [what is written, the code, what it gives: 'throws', or the value it returns]
    ['each microphone, by a callback', 'mics.forEach(m => m.x = 0)', 'throws'],
    ['the list, through an alias', 'const l = mics; l.push({})', 'throws'],
    ['each microphone, as a for-of target', 'for (const m of mics) m.x = 1', 'throws'],
    ['a microphone found by id', 'mics.find(m => m.id === "b").name = "B"', 'throws'],
    ['a microphone\'s member taken out', 'delete mics[0].notes', 'throws'],
    ['a chair\'s riser, a record in a record', 'INSTRUMENTS.find(c => c.riser).riser.h = 3', 'throws'],
    ['a chair', 'INSTRUMENTS[0].label = "Solo"', 'throws'],
    ['the seating, sorted in place', 'INSTRUMENTS.sort((p, q) => p.x - q.x)', 'throws'],
    ['a gobo', 'PANELS[0].x = 1', 'throws'],
    ['the stereo pairs', 'PAIRS.push(["a", "c"])', 'throws'],
    ['a stereo pair', 'PAIRS[0][1] = "c"', 'throws'],
    ['the time-alignment reference', 'DELAY.ref.push("c")', 'throws'],
    ['the stage', 'STAGE.w = 1', 'throws'],
    ['the balance', 'BALANCE.brass = 3', 'throws'],
    ['a microphone, by Object.assign', 'Object.assign(mics[0], { x: 1 })', 'throws'],
    ['a microphone, by Reflect.set', 'return Reflect.set(mics[0], "x", 1)', false],
  ];
  const out = await page.evaluate(writes => {
    applySessionRecord(readLiveSessionRecord({
      session: 'Frozen',
      mics: [{ id: 'a', ch: 1, name: 'A', x: -2, z: 5, notes: 'n' }, { id: 'b', ch: 2, name: 'Bee', x: 2, z: 5 }, { id: 'c', ch: 3, x: 0, z: 9 }],
      pairs: [['a', 'b']],
      instruments: [{ id: 'p1', label: 'Vln I', section: 'strings', x: -3, z: 8 },
        { id: 'p2', label: 'Tuba', section: 'brass', x: 4, z: 20, riser: { w: 4, d: 4, h: 1, a: 0 } }],
      panels: [{ id: 'g1', x: -6, z: 4, w: 4, d: 0.3, h: 5, a: 0 }],
      delay: { ref: ['a'], tempC: 20, rate: 48000 },
      balance: { strings: 2 },
      stage: { w: 60, d: 40 },
    }));
    const record = () => JSON.stringify(_sessionRecord({ camera: false, savedAt: false }));
    const before = record();
    return writes.map(([what, code]) => {
      let gives;
      try { gives = new Function('"use strict";\n' + code)(); } catch (e) { gives = e instanceof TypeError ? 'throws' : String(e); }
      return [what, code, gives, record() === before];
    });
  }, WRITES);
  assert.deepEqual(out, WRITES.map(w => [...w, true]));
  assert.deepEqual(page.errors, []);
});
