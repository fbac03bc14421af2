// What the page's controls run. Markup names a command by its id instead of holding code: a click
// runs the ids in `data-command`, a change those in `data-change`, typing those in `data-input`
// and a key those in `data-keydown` (several ids run in turn). A command gets the element that
// names it and the event. The element may say more:
//   data-arg      the one value the command takes from the markup
//   data-self     only an event on the element itself, not on what it holds (a dialog's backdrop)
//   data-key      only that key, whose default is then prevented (Enter in a field)
//   data-prevent  the event's default is prevented (a link that runs a command)
// One listener per kind of event, on the root element, finds the elements that name commands
// from the event's target up, as the event would have bubbled through them; a command that stops
// the event's propagation stops the search too, and keeps it from the document's listeners.

const COMMANDS = Object.freeze({
  _briefAdd: el => _briefAdd(el.dataset.arg),
  _briefChanged: () => _briefChanged(),
  _spotPageChanged: el => _spotPageChanged(el),
  _syncHeightHint: () => _syncHeightHint(),
  addInstrumentToPlot: () => addInstrumentToPlot(),
  addMic: () => addMic(),
  addMoreMedia: () => addMoreMedia(),
  addPanel: () => addPanel(),
  analyseFromDocuments: () => analyseFromDocuments(),
  appendMicTemplate: el => applyMicTemplate(el.dataset.arg, 'append'),
  applyEnsembleTemplate: el => applyEnsembleTemplate(el.dataset.arg),
  autosave: () => autosave(),
  cancelEdit: () => cancelEdit(),
  cancelPlacing: () => cancelPlacing(),
  captureFrameFromItem: el => captureFrameFromItem(Number(el.dataset.arg)),
  chooseSheet: el => chooseSheet(el.value),
  clearAllMics: el => clearAllMics(el),
  clearDocFile: el => clearDocFile(el.dataset.arg),
  clearPhoto: () => clearPhoto(),
  clearRefPlot: () => clearRefPlot(),
  clearStagePlot: () => clearStagePlot(),
  clickId: (el, ev) => { const t = document.getElementById(el.dataset.arg); if (t && ev.target !== t) t.click(); },
  closeAddInstForm: () => closeAddInstForm(),
  closeHistory: () => closeHistory(),
  closeInstallCoach: () => closeInstallCoach(),
  closeInstallPanel: () => closeInstallPanel(),
  closePhotoModal: () => closePhotoModal(),
  closePreflight: () => closePreflight(),
  closeSettings: () => closeSettings(),
  closeSharedView: () => closeSharedView(),
  closeShortcuts: () => closeShortcuts(),
  closeTemplatesModal: () => closeTemplatesModal(),
  confirmAddInstrument: () => confirmAddInstrument(),
  ctxMenuAct: el => ctxMenuAct(el.dataset.arg),
  deleteHall: el => deleteHall(el.dataset.arg),
  deleteMic: () => deleteMic(),
  deleteSelected: () => deleteSelected(),
  dismissOnboarding: el => dismissOnboarding(el.dataset.arg),
  duplicateEditing: () => { if (editingId) duplicateMic(editingId); },
  exportCSV: () => exportCSV(),
  exportInputListXlsx: () => exportInputListXlsx(),
  exportStagePng: () => exportStagePng(),
  exportText: () => exportText(),
  flipSign: el => flipSign(el.dataset.arg),
  forgetApiKey: () => forgetApiKey(),
  forgetDeviceToken: () => forgetDeviceToken(),
  handleMediaFiles: (el, ev) => handleMediaFiles(ev),
  hideSaveMenu: () => hideSaveMenu(),
  importDocumentResults: () => importDocumentResults(),
  importResults: () => importResults(),
  importTableFile: (el, ev) => importTableFile(ev),
  importTableFromPaste: () => importTableFromPaste(),
  installNow: () => installNow(),
  keepSharedCopy: () => keepSharedCopy(),
  loadDocFile: (el, ev) => loadDocFile(el.dataset.arg, ev),
  loadHallById: el => loadHallById(el.dataset.arg),
  loadRefPlot: (el, ev) => loadRefPlot(ev),
  loadSession: () => loadSession(),
  onAiModeChange: el => onAiModeChange(el.value),
  onApiKeyChange: el => onApiKeyChange(el.value),
  onInstSectionChange: el => onInstSectionChange(el.value),
  onModelChange: el => onModelChange(el.value),
  onModelSelect: el => onModelSelect(el.value),
  onStandChange: el => onStandChange(el.value),
  onXCentreChange: el => onXCentreChange(el.value),
  openAddInstrument: () => openAddInstrument(),
  openHistory: () => openHistory(),
  openInstallPanel: () => openInstallPanel(),
  openPhotoModal: () => openPhotoModal(),
  openPhotoModalForLayout: () => openPhotoModalForLayout(),
  openSettings: () => openSettings(),
  openShortcuts: () => openShortcuts(),
  openTableImport: () => openTableImport(),
  openTemplatesModal: () => openTemplatesModal(),
  pickBrandLogo: () => pickBrandLogo(),
  preflightPrint: () => preflightPrint(),
  preflightShow: () => preflightShow(),
  printChecked: el => printChecked(el.dataset.arg),
  printStagePlot: () => printStagePlot(),
  randomInstColor: () => randomInstColor(),
  randomMicColor: () => randomMicColor(),
  redo: () => redo(),
  reExtractFrames: el => reExtractFrames(Number(el.dataset.arg)),
  removeBrandLogo: () => removeBrandLogo(),
  removeInstrumentFromPlot: (el, ev) => { ev.stopPropagation(); removeInstrumentFromPlot(el.dataset.arg); },
  removeMediaItem: el => removeMediaItem(Number(el.dataset.arg)),
  replaceMicTemplate: el => applyMicTemplate(el.dataset.arg, 'replace'),
  resetCamera: () => resetCamera(),
  resetOrchestraLayout: () => resetOrchestraLayout(),
  restoreHistory: el => restoreHistory(Number(el.dataset.arg)),
  rotateSelectedInst: el => rotateSelectedInst(Number(el.dataset.arg)),
  runAnalysis: () => runAnalysis(),
  saveBrand: () => saveBrand(),
  saveHallFromForm: () => saveHallFromForm(),
  saveMic: () => saveMic(),
  saveRecoveredCopy: el => saveRecoveredCopy(Number(el.dataset.arg)),
  saveSession: () => saveSession(),
  saveSessionHtml: () => saveSessionHtml(),
  saveSettings: () => saveSettings(),
  scrubItem: el => scrubItem(Number(el.dataset.arg), el.value),
  setDelayRate: el => setDelayRate(el.value),
  setDelayRef: el => setDelayRef(el.value),
  setDelayTemp: el => setDelayTemp(el.value),
  setMicFilter: el => setMicFilter(el.value),
  setTool: el => setTool(el.dataset.arg),
  setVenue: el => setVenue(el.value),
  setVisionMode: el => setVisionMode(el.dataset.arg),
  shareHall: el => shareHall(el.dataset.arg),
  shareViewLink: () => shareViewLink(),
  showInstallCoach: () => showInstallCoach(),
  spPanelRemove: (el, ev) => { ev.stopPropagation(); _spPanelRemove(Number(el.dataset.arg)); },
  spPanelRowClick: (el, ev) => _spPanelRowClick(ev, Number(el.dataset.arg)),
  spRowClick: (el, ev) => spRowClick(ev, el.dataset.arg),
  switchTab: el => switchTab(el.dataset.arg),
  toggleFullscreen: () => toggleFullscreen(),
  toggleHallForm: el => (el.dataset.arg === undefined ? toggleHallForm() : toggleHallForm(el.dataset.arg === 'true')),
  toggleInstrumentLayer: () => toggleInstrumentLayer(),
  toggleLegend: () => toggleLegend(),
  toggleRotate: () => toggleRotate(),
  toggleSaveMenu: (el, ev) => toggleSaveMenu(ev),
  toggleToolbar: () => toggleToolbar(),
  undo: () => undo(),
  updateCamera: () => updateCamera(),
});

const _COMMAND_ATTRS = { click: 'data-command', change: 'data-change', input: 'data-input', keydown: 'data-keydown' };

function _runCommands(ev) {
  const attr = _COMMAND_ATTRS[ev.type];
  const root = document.documentElement;
  for (let el = ev.target; el && el.nodeType === 1; el = el === root ? null : el.parentElement) {
    const ids = el.getAttribute(attr);
    if (ids === null) continue;
    if (el.hasAttribute('data-self') && ev.target !== el) continue;
    const key = el.getAttribute('data-key');
    if (key !== null && ev.key !== key) continue;
    if (key !== null || el.hasAttribute('data-prevent')) ev.preventDefault();
    for (const id of ids.split(' ')) if (id) COMMANDS[id](el, ev);
    if (ev.cancelBubble) return;
  }
}

// Called once while the page loads.
function listenForCommands() {
  for (const type of Object.keys(_COMMAND_ATTRS)) document.documentElement.addEventListener(type, _runCommands);
}
