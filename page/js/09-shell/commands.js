// What the page's controls, its keys and the desktop program's menu run. Markup names a command
// by its id instead of holding code: a click runs the ids in `data-command`, a change those in
// `data-change`, typing those in `data-input` and a key those in `data-keydown` (several ids run in
// turn). A command gets the element that names it and the event (a key or the menu gives no
// element). The element may say more:
//   data-arg      the one value the command takes from the markup
//   data-self     only an event on the element itself, not on what it holds (a dialog's backdrop)
//   data-key      a key runs data-keydown's ids only for that key, whose default is then
//                 prevented (Enter in a field); the element's other events are not held back
//   data-prevent  the event's default is prevented (a link that runs a command)
// One listener per kind of event, on the root element, finds the elements that name commands
// from the event's target up, as the event would have bubbled through them; a command that stops
// the event's propagation stops the search too, and keeps it from the document's listeners.
// A menu that closes on a click elsewhere names its closing command in `data-outside`: a click
// that reaches the document outside the menu while the menu shows runs it (after the commands of
// the click's own elements, none of which stopped it).
//
// Each command is registered once, in COMMANDS: its id, and either the function it runs (named
// directly, when the runner's arguments suit it) or an entry of
//   run       what it runs, given the element and the event
//   when      it runs only while `when()` holds (the keys, the menu and the controls all ask first)
//   menuWhen  besides, its menu item is greyed while this does not hold, as it would only say
//             that it has nothing to do (a control or key still runs it, and it says so)
//   label     the name the user reaches it by (its menu item, a context menu)
//   keys      its key bindings (see Keys below)
//   menu      its item in the desktop program's menu: { id, accelerator, beforePage, check }; a
//             check item (a toggle) shows a tick while its command's `checked()` holds
// label, keys and menu are written as literals: the build reads them from this file, checks them
// and writes the desktop program's menu description from them (tools/build-www --declarations).
// Where a menu item stands in the menu bar, and the lines of the shortcuts dialog, are laid out in
// page/menus.json (imported as COMMAND_LAYOUT), naming the commands registered here.

import COMMAND_LAYOUT from '../../menus.json';
import { native, openExternal } from '../00-base/env.js';
import { reportFault, userActed } from '../00-base/faults.js';
import { runToastAction } from '../00-base/toasts.js';
import { commitEdit, redo, undo } from '../01-session/commit.js';
import { changeVenue } from '../01-session/edits.js';
import { editingId, mics, selectedId, selectedInstId } from '../01-session/state.js';
import { redoStack, undoStack } from '../01-session/undo.js';
import { showRecordingAngle } from '../01-session/views.js';
import { AIM_STEP, canTurnSelectedMics, turnEditingMic, turnSelectedMics } from '../02-mics/aim.js';
import { gainTyped, onModelSelect } from '../02-mics/catalogue.js';
import { setDelayRef, setDelayTemp, setRecordingBits, setRecordingRate } from '../02-mics/delay.js';
import { endPickPlayers, foundPlayers, pickingFor, startPickPlayers, togglePickedPlayer, togglePickedSection } from '../02-mics/players.js';
import { closeMicForm, micFormEscapes, micFormTyped, syncHeightHint, randomMicColor, saveMic, selectMic } from '../02-mics/form.js';
import { inputColumnChanged, spotPageChanged, pickPrintPaper } from '../02-mics/input-table.js';
import { deleteMic, setMicFilter } from '../02-mics/list.js';
import { fitSelectedPair, fitSelectedPairToHall, tiltSelectedPair } from '../02-mics/pair-card.js';
import { clearAllMics, clearAllMicsNow, duplicateMic } from '../02-mics/place.js';
import { flipSign, onXCentreChange } from '../02-mics/position.js';
import { aimNullAtNeighbour, sortSpillTable } from '../02-mics/spill-table.js';
import { resetCamera, setTool, toggleRotate } from '../03-stage/camera-tools.js';
import { activeTool, updateCamera } from '../03-stage/camera.js';
import { ctxMenuAct, hideMicCtxMenu } from '../03-stage/context-menu.js';
import { deleteSelected, removeInstrumentFromPlot } from '../03-stage/delete.js';
import { addPanel } from '../03-stage/gobos.js';
import { canNudge, nudgeSelection } from '../03-stage/keys.js';
import { addMic, cancelPlacing, placingMode } from '../03-stage/placing.js';
import { pairToMake, pairToSplit, selPanel, makeSelectedPair, multiCount, rotateSelectedInst, splitSelectedPair, selectMicFromList, swapSelectedPair } from '../03-stage/select.js';
import { inPageFullscreen, toggleFullscreen } from '../03-stage/touch.js';
import { toggleInstrumentLayer, toggleRecordingAngle } from '../03-stage/view.js';
import { saveChairForm } from '../04-ensemble/chair-form.js';
import { deleteHall, loadHallById, saveHallFromForm, shareHall, toggleHallForm } from '../04-ensemble/halls.js';
import { spPanelRemove, spPanelRowClick, addInstrumentToPlot, clearStagePlot, closeAddInstForm, confirmAddInstrument, openAddInstrument, resetOrchestraLayout, spRowClick, spToggleGroup } from '../04-ensemble/stageplot.js';
import { applyEnsembleTemplate, applyMicTemplate, openTemplatesModal } from '../04-ensemble/templates.js';
import { closeTemplatesModal } from '../04-ensemble/templates-modal.js';
import { pickBrandLogo, removeBrandLogo, saveBrand } from '../05-print/brand.js';
import { closePreflight, preflightPrint, preflightShow, printChecked } from '../05-print/preflight.js';
import { printStagePlot } from '../05-print/stageplot.js';
import { forgetApiKey, forgetDeviceToken, onAiModeChange, onApiKeyChange } from '../06-ai/access.js';
import { cancelAnalysis } from '../06-ai/cancel.js';
import { onModelChange } from '../06-ai/models.js';
import { tryDemoMode } from '../06-ai/status.js';
import { keepTypedApiKey } from '../06-ai/wiring.js';
import { runAnalysis } from '../07-import/analyse.js';
import { briefAdd, briefChanged } from '../07-import/brief-field.js';
import { confirmBriefAsk } from '../07-import/docs-brief.js';
import { closePhotoModal, openPhotoModal, openPhotoModalForLayout, setVisionMode } from '../07-import/dialog.js';
import { loadDocFile } from '../07-import/docs-attach.js';
import { analyseFromDocuments } from '../07-import/docs-reading.js';
import { importDocumentResults } from '../07-import/docs-review.js';
import { exportInputListXlsx } from '../07-import/docs-sheets.js';
import { clearDocFile } from '../07-import/docs-slots.js';
import { chooseSheet, chooseTableEncoding, chooseTableHeader, chooseTableUnits, confirmTableAsk, importTableFile, importTableFromPaste, mapTableColumn, openTableImport, seatTablePlayers } from '../07-import/docs-table.js';
import { importResults } from '../07-import/import.js';
import { addMoreMedia, clearPhoto, handleMediaFiles } from '../07-import/intake.js';
import { captureFrameFromItem, reExtractFrames, removeMediaItem, scrubItem } from '../07-import/library.js';
import { clearRefPlot, loadRefPlot } from '../07-import/refplot.js';
import { ctxStageTyped } from '../07-import/state.js';
import { saveSession, saveSessionHtml } from '../08-files/backup.js';
import { exportCSV, exportStagePng, exportText, hideSaveMenu, toggleSaveMenu } from '../08-files/export.js';
import { loadSession } from '../08-files/open.js';
import { closeRecordingDialog, confirmRecordingDialog, exportArdourSession, exportReaperProject, exportReaperTemplate, openRecordingDialog } from '../08-files/recorder-save.js';
import { closeSharedView, keepSharedCopy, shareViewLink } from '../08-files/share.js';
import { hasChannel } from '../model/records.js';
import { renameSession, skipTo } from './frame.js';
import { closeHistory, openHistory, restoreHistory, saveRecoveredCopy } from './history.js';
import { closeInstallCoach, closeInstallPanel, installNow, openInstallPanel, showInstallCoach } from './install.js';
import { _cancelStageMode, _isTypingTarget, _topDialog, closeShortcuts, openShortcuts, toggleShortcuts } from './keys.js';
import { dismissOnboarding } from './onboarding.js';
import { addPassage, closeSettings, openSettings, pickDynamic, pickPassage, pickPassageDynamic, pickRoomQ, pickRoomType, pickVolumeUnit, removePassage, renamePassage, saveSettings, setOffstageDoor, setOffstageLoss, setPlanUnits, setSectionLevel, tickPassageChair, tickPassageLabel, typePassagePlays, typeRoom, typeStage } from './settings.js';
import { canOpenFromStage, micCardKey, openFromStage, openMicCard, printOpenTab, switchTab, tabKey } from './tabs.js';
import { onInstSectionChange, onStandChange, randomInstColor, toggleLegend, toggleToolbar } from './toolbar.js';

// Whether `ev` is Enter pressed on `el` itself, not on a control it holds; its default is then the page's.
function _enterOn(el, ev) {
  if (ev.key !== 'Enter' || ev.target !== el) return false;
  ev.preventDefault();
  return true;
}

// Whether a microphone has a channel: the recording formats and the input list have rows then.
function _anyChannel() {
  return mics.some(hasChannel);
}

export const COMMANDS = Object.freeze({
  // Reached by name (a label, keys, a menu item): in the order their key bindings are tried.
  leaveFullscreen: {
    run: toggleFullscreen,
    when: inPageFullscreen,
    keys: [{ key: 'Escape', typing: true }],
  },
  redo: {
    run: redo,
    when: () => redoStack.length > 0,
    label: 'Redo',
    menu: { id: 'redo', accelerator: 'CmdOrCtrl+Shift+Z' },
    keys: [{ key: ['z', 'Z'], mod: true, shift: true, prevent: 'always' }, { key: 'y', mod: true, prevent: 'always' }],
  },
  undo: {
    run: undo,
    when: () => undoStack.length > 0,
    label: 'Undo',
    menu: { id: 'undo', accelerator: 'CmdOrCtrl+Z' },
    keys: [{ key: 'z', mod: true, shift: false, prevent: 'always' }],
  },
  saveSessionHtml: {
    run: saveSessionHtml,
    label: 'Save App File…',
    menu: { id: 'save', accelerator: 'CmdOrCtrl+S' },
    keys: [{ key: ['s', 'S'], mod: true, typing: true, prevent: 'always' }],
  },
  printOpenTab: {
    run: printOpenTab,
    label: 'Print…',
    menu: { id: 'print', accelerator: 'CmdOrCtrl+P' },
    keys: [{ key: ['p', 'P'], mod: true, shift: false, typing: true, prevent: 'always' }],
  },
  toggleShortcuts: {
    run: toggleShortcuts,
    keys: [{ key: '?' }],
  },
  selectOrbitTool: {
    run: () => setTool('orbit'),
    keys: [{ key: ['o', 'O'], mod: false }],
  },
  selectPanTool: {
    run: () => setTool('pan'),
    keys: [{ key: ['p', 'P'] }],
  },
  toggleMultiTool: {
    run: () => setTool(activeTool === 'multi' ? 'orbit' : 'multi'),
    keys: [{ key: ['m', 'M'] }],
  },
  nudgeSelection: {
    run: (el, ev) => nudgeSelection(ev),
    when: canNudge,
    keys: [{ key: ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown'], overDialog: false, prevent: 'run' }],
  },
  duplicateSelected: {
    run: () => duplicateMic(selectedId),
    when: () => selectedId != null,
    label: 'Duplicate',
    menu: { id: 'duplicate', accelerator: 'CmdOrCtrl+D' },
    keys: [{ key: ['d', 'D'], mod: true, overDialog: false, prevent: 'run' }],
  },
  // Enter or Escape ends picking a spot's players on the stage, before either does anything else.
  endPickPlayers: {
    run: endPickPlayers,
    when: () => !!pickingFor,
    keys: [{ key: ['Enter', 'Escape'], mod: false, overDialog: false, prevent: 'run' }],
  },
  openFromStage: {
    run: openFromStage,
    when: canOpenFromStage,
    keys: [{ key: 'Enter', mod: false, overDialog: false, prevent: 'run' }],
  },
  deleteSelected: {
    run: deleteSelected,
    when: () => multiCount() > 0 || selectedInstId != null || selectedId != null || !!selPanel(),
    label: 'Delete',
    menu: { id: 'delete', accelerator: 'Delete' },
    keys: [{ key: ['Delete', 'Backspace'], overDialog: false, prevent: 'run' }],
  },
  turnMicsLeft: {
    run: () => turnSelectedMics(-AIM_STEP),
    when: canTurnSelectedMics,
    label: 'Turn Mic Left 15°',
    menu: { id: 'turn-left', accelerator: '[' },
    keys: [{ key: '[', mod: false, overDialog: false, prevent: 'run' }],
  },
  turnMicsRight: {
    run: () => turnSelectedMics(AIM_STEP),
    when: canTurnSelectedMics,
    label: 'Turn Mic Right 15°',
    menu: { id: 'turn-right', accelerator: ']' },
    keys: [{ key: ']', mod: false, overDialog: false, prevent: 'run' }],
  },
  makeSelectedPair: {
    run: makeSelectedPair,
    when: () => !!pairToMake(),
    label: 'Make Stereo Pair',
  },
  splitSelectedPair: {
    run: splitSelectedPair,
    when: () => !!pairToSplit(),
    label: 'Split Stereo Pair',
  },
  swapSelectedPair: {
    run: swapSelectedPair,
    when: () => !!pairToSplit(),
    label: 'Swap Left and Right',
  },
  tiltSelectedPair: {
    run: tiltSelectedPair,
    label: 'Tilt the Pair',
  },
  cancelStageMode: {
    run: _cancelStageMode,
    when: () => placingMode || multiCount() > 0,
    keys: [{ key: 'Escape' }],
  },
  escapeMicForm: {
    run: closeMicForm,
    when: micFormEscapes,
    keys: [{ key: 'Escape', typing: true, overDialog: false, prevent: 'run' }],
  },
  clearAllMicsNow: {
    run: clearAllMicsNow,
    label: 'New Session',
    menu: { id: 'new', accelerator: 'CmdOrCtrl+N' },
  },
  loadSession: {
    run: loadSession,
    label: 'Open…',
    menu: { id: 'open', accelerator: 'CmdOrCtrl+O' },
  },
  openTableImport: {
    run: openTableImport,
    label: 'Open a Spreadsheet or CSV Input List…',
    menu: { id: 'open-table', accelerator: 'CmdOrCtrl+Shift+O' },
  },
  saveSession: {
    run: saveSession,
    label: 'Save Data Backup (.json)…',
    menu: { id: 'backup', accelerator: 'CmdOrCtrl+Shift+B' },
  },
  exportInputListXlsx: {
    run: exportInputListXlsx,
    menuWhen: _anyChannel,
    label: 'Save Input List (.xlsx)…',
    menu: { id: 'input-list-xlsx', accelerator: 'CmdOrCtrl+Shift+E' },
  },
  exportReaperProject: {
    run: exportReaperProject,
    menuWhen: _anyChannel,
    label: 'Save Recording Session: REAPER Project (.RPP)…',
    menu: { id: 'recording-reaper', accelerator: 'CmdOrCtrl+Shift+R' },
  },
  exportReaperTemplate: {
    run: exportReaperTemplate,
    menuWhen: _anyChannel,
    label: 'Save Recording Session: REAPER Track Template…',
    menu: { id: 'recording-template', accelerator: 'CmdOrCtrl+Shift+T' },
  },
  exportArdourSession: {
    run: exportArdourSession,
    menuWhen: _anyChannel,
    label: 'Save Recording Session: Ardour Session…',
    menu: { id: 'recording-ardour', accelerator: 'CmdOrCtrl+Shift+D' },
  },
  openTemplatesModal: {
    run: openTemplatesModal,
    label: 'Templates…',
    menu: { id: 'templates', accelerator: 'CmdOrCtrl+Shift+L' },
  },
  openPhotoModalForMics: {
    run: () => openPhotoModal('mics'),
    label: 'AI Import…',
    menu: { id: 'ai', accelerator: 'CmdOrCtrl+Shift+I' },
  },
  openSettings: {
    run: openSettings,
    label: 'Settings…',
    menu: { id: 'settings', accelerator: 'CmdOrCtrl+,' },
  },
  openShortcuts: {
    run: openShortcuts,
    label: 'Keyboard Shortcuts',
    menu: { id: 'shortcuts', accelerator: 'F1' },
  },
  toggleRecordingAngle: {
    run: toggleRecordingAngle,
    checked: () => showRecordingAngle,
    label: 'Recording Angle',
    menu: { id: 'recording-angle', accelerator: 'CmdOrCtrl+Shift+G', check: true },
    keys: [{ key: ['g', 'G'], mod: true, shift: true, typing: true, prevent: 'always' }],
  },
  // Named by markup or by a call of the runner.
  briefAdd: el => briefAdd(el.dataset.arg),
  briefChanged,
  ctxStageTyped,
  gainTyped,
  micFormTyped,
  inputColumnChanged,
  spotPageChanged,
  syncHeightHint,
  addInstrumentToPlot,
  addMic,
  addMoreMedia,
  addPanel,
  addPassage,
  aimNullAtNeighbour: el => aimNullAtNeighbour(el.dataset.arg),
  analyseFromDocuments,
  appendMicTemplate: el => applyMicTemplate(el.dataset.arg, 'append'),
  applyEnsembleTemplate: el => applyEnsembleTemplate(el.dataset.arg),
  cancelAnalysis,
  cancelEdit: closeMicForm,
  cancelPlacing,
  captureFrameFromItem: el => captureFrameFromItem(Number(el.dataset.arg)),
  chooseSheet: el => chooseSheet(el.value),
  chooseTableHeader: el => chooseTableHeader(el.value),
  mapTableColumn: el => mapTableColumn(el.dataset.col, el.value),
  chooseTableUnits: el => chooseTableUnits(el.value),
  seatTablePlayers: el => seatTablePlayers(el.checked),
  confirmTableAsk: el => confirmTableAsk(el.dataset.ask, el.checked),
  confirmBriefAsk: el => confirmBriefAsk(el.dataset.ask, el.checked),
  chooseTableEncoding: el => chooseTableEncoding(el.value),
  clearAllMics,
  clearDocFile: el => clearDocFile(el.dataset.arg),
  clearPhoto,
  clearRefPlot,
  clearStagePlot,
  clickId: (el, ev) => { const t = document.getElementById(el.dataset.arg); if (t && ev.target !== t) t.click(); },
  closeAddInstForm,
  closeHistory,
  closeInstallCoach,
  closeInstallPanel,
  closePhotoModal,
  closePreflight,
  closeRecordingDialog,
  closeSettings,
  closeSharedView,
  closeShortcuts,
  closeTemplatesModal,
  confirmAddInstrument,
  confirmRecordingDialog,
  ctxMenuAct: el => ctxMenuAct(el.dataset.arg),
  deleteHall: el => deleteHall(el.dataset.arg),
  deleteMic,
  dismissOnboarding: el => dismissOnboarding(el.dataset.arg),
  duplicateEditing: { run: () => duplicateMic(editingId), when: () => !!editingId },
  exportCSV,
  exportStagePng,
  exportText,
  fitSelectedPair: el => fitSelectedPair(el.dataset.arg),
  fitSelectedPairToHall,
  flipSign: el => flipSign(el.dataset.arg),
  forgetApiKey,
  forgetDeviceToken,
  handleMediaFiles: (el, ev) => handleMediaFiles(ev),
  hideMicCtxMenu,
  hideSaveMenu,
  importDocumentResults,
  importResults,
  importTableFile: (el, ev) => importTableFile(ev),
  importTableFromPaste,
  installNow,
  keepSharedCopy,
  keepTypedApiKey,
  loadDocFile: (el, ev) => loadDocFile(el.dataset.arg, ev),
  loadHallById: el => loadHallById(el.dataset.arg),
  loadRefPlot: (el, ev) => loadRefPlot(ev),
  micCard: (el, ev) => (ev.target.closest('.mic-dup-btn') ? duplicateMic(el.dataset.micId)
    : selectMicFromList(el.dataset.micId, ev.shiftKey || ev.ctrlKey || ev.metaKey)),
  onAiModeChange: el => onAiModeChange(el.value),
  // Enter on a card or a row itself (a button it holds keeps its own Enter).
  openMicCard: (el, ev) => { if (_enterOn(el, ev)) openMicCard(el); else if (ev.target === el) micCardKey(el, ev); },
  onApiKeyChange: el => onApiKeyChange(el.value),
  onInstSectionChange: el => onInstSectionChange(el.value),
  onModelChange: el => onModelChange(el.value),
  onModelSelect: el => onModelSelect(el.value),
  onStandChange: el => onStandChange(el.value),
  onXCentreChange: el => onXCentreChange(el.value),
  openAddInstrument,
  openExternalLink: (el, ev) => {
    if (!/^https?:\/\//.test(el.href)) return;
    ev.preventDefault();
    ev.stopPropagation();
    openExternal(el.href);
  },
  openHistory,
  openInstallPanel,
  openPhotoModal: () => openPhotoModal(),
  openPhotoModalForLayout,
  openRecordingDialog: () => openRecordingDialog(null),
  pickBrandLogo,
  pickChair: el => togglePickedPlayer(el.dataset.arg, editingId),
  pickPlayers: startPickPlayers,
  foundPlayers,
  pickSection: el => togglePickedSection(el.dataset.arg, el.dataset.label),
  pickDynamic: el => pickDynamic(el.value),
  pickPassage: el => pickPassage(el.value),
  pickPassageDynamic: el => pickPassageDynamic(el.value),
  pickRoomQ: el => pickRoomQ(el.value),
  pickRoomType: el => pickRoomType(el.value),
  pickVolumeUnit,
  preflightPrint,
  preflightShow,
  printChecked: el => printChecked(el.dataset.arg),
  printStagePlot,
  randomInstColor,
  randomMicColor,
  reExtractFrames: el => reExtractFrames(Number(el.dataset.arg)),
  removeBrandLogo,
  removeInstrumentFromPlot: (el, ev) => { ev.stopPropagation(); removeInstrumentFromPlot(el.dataset.arg); },
  removeMediaItem: el => removeMediaItem(Number(el.dataset.arg)),
  removePassage,
  renamePassage: el => renamePassage(el.value),
  renameSession: el => renameSession(el.value),
  skipTo: el => skipTo(el.dataset.arg),
  replaceMicTemplate: el => applyMicTemplate(el.dataset.arg, 'replace'),
  resetCamera,
  resetOrchestraLayout,
  restoreHistory: el => restoreHistory(Number(el.dataset.arg)),
  rotateSelectedInst: el => rotateSelectedInst(Number(el.dataset.arg)),
  runAnalysis,
  saveBrand,
  saveHallFromForm,
  saveChairForm,
  saveMic,
  saveRecoveredCopy: el => saveRecoveredCopy(Number(el.dataset.arg)),
  saveSettings,
  scrubItem: el => scrubItem(Number(el.dataset.arg), el.value),
  selectMic: el => selectMic(el.dataset.micId),
  setDelayRef: el => setDelayRef(el.value),
  setDelayTemp: el => setDelayTemp(el.value),
  setMicFilter: el => setMicFilter(el.value),
  setOffstageDoor: () => setOffstageDoor(),
  setOffstageLoss: el => setOffstageLoss(el.value),
  setPlanUnits: el => setPlanUnits(el.checked),
  setRecordingBits: el => setRecordingBits(el.value),
  setRecordingRate: el => setRecordingRate(el.value),
  setSectionLevel: el => setSectionLevel(el.dataset.arg, el.value),
  setTool: el => setTool(el.dataset.arg),
  setVenue: el => commitEdit(changeVenue(el.value)),
  setVisionMode: el => setVisionMode(el.dataset.arg),
  shareHall: el => shareHall(el.dataset.arg),
  shareViewLink,
  showInstallCoach,
  sortSpillTable: el => sortSpillTable(el.dataset.arg),
  spPanelRemove: (el, ev) => { ev.stopPropagation(); spPanelRemove(Number(el.dataset.arg)); },
  spPanelRowClick: (el, ev) => spPanelRowClick(ev, Number(el.dataset.arg)),
  pickPrintPaper: el => pickPrintPaper(el.value),
  spRowClick: (el, ev) => spRowClick(ev, el.dataset.arg),
  spRowKey: (el, ev) => { if (_enterOn(el, ev)) spRowClick(ev, el.dataset.arg); },
  spToggleGroup: (el, ev) => spToggleGroup(ev, el.dataset.arg),
  switchTab: el => switchTab(el.dataset.arg),
  tabKey,
  toastAction: (el, ev) => { ev.stopPropagation(); runToastAction(el); },
  toggleFullscreen,
  toggleHallForm: el => (el.dataset.arg === undefined ? toggleHallForm() : toggleHallForm(el.dataset.arg === 'true')),
  toggleInstrumentLayer,
  toggleLegend,
  toggleRotate,
  toggleSaveMenu: (el, ev) => toggleSaveMenu(ev),
  toggleToolbar,
  tryDemoMode: el => tryDemoMode(el.dataset.arg),
  turnEditingMic: el => turnEditingMic(Number(el.dataset.arg)),
  tickPassageChair: el => tickPassageChair(el.value, el.checked),
  tickPassageLabel: el => tickPassageLabel(el.value, el.checked),
  typePassagePlays: el => typePassagePlays(el.value),
  typeRoom,
  typeStage,
  updateCamera,
});

const _COMMAND_ATTRS = { click: 'data-command', change: 'data-change', input: 'data-input', keydown: 'data-keydown' };

// Whether command `id` may run now: a command without a condition always may.
export function _commandEnabled(id) {
  const c = COMMANDS[id];
  return typeof c === 'function' || !c.when || !!c.when();
}

// What the user was doing when command `id` failed, in the words of the notice ("Something went
// wrong with “Print”"): the command's label, else the name of the control that ran it, else its id
// in words.
function _commandWork(id, el) {
  const c = COMMANDS[id];
  let name = typeof c === 'object' && c.label ? c.label.replace(/…$/, '').replace(/\s*\([^)]*\)$/, '') : '';
  if (!name && el) name = (el.getAttribute('aria-label') || el.getAttribute('title') || el.textContent || '').replace(/\s+/g, ' ').trim().slice(0, 40);
  if (!name) name = id.replace(/^_+/, '').replace(/([a-z])([A-Z])/g, '$1 $2').toLowerCase();
  return 'with “' + name + '”';
}

// Runs command `id` for the element `el` (null for a key or the menu) and the event; its
// condition is the caller's to ask first. A fault of the command, also one its promise rejects
// with, is reported as a fault of that command; the answer is the command's.
export function _runCommand(id, el, ev) {
  const c = COMMANDS[id];
  let answer;
  try {
    answer = (typeof c === 'function' ? c : c.run)(el, ev);
  } catch (e) {
    reportFault(_commandWork(id, el), e);
    return undefined;
  }
  if (answer && typeof answer.then === 'function') answer.then(undefined, e => reportFault(_commandWork(id, el), e));
  return answer;
}

// An event of the user's own (not one a script dispatched) lets each fault be told again.
function _userEvent(ev) {
  if (ev && ev.isTrusted) userActed();
}

function _runCommands(ev) {
  _userEvent(ev);
  const attr = _COMMAND_ATTRS[ev.type];
  const root = document.documentElement;
  for (let el = ev.target; el && el.nodeType === 1; el = el === root ? null : el.parentElement) {
    const ids = el.getAttribute(attr);
    if (ids === null) continue;
    if (el.hasAttribute('data-self') && ev.target !== el) continue;
    const key = ev.type === 'keydown' ? el.getAttribute('data-key') : null;
    if (key !== null && ev.key !== key) continue;
    if (key !== null || el.hasAttribute('data-prevent')) ev.preventDefault();
    for (const id of ids.split(' ')) if (id && _commandEnabled(id)) _runCommand(id, el, ev);
    if (ev.cancelBubble) return;
  }
}

function _runOutsideCommands(ev) {
  for (const menu of document.querySelectorAll('[data-outside]')) {
    if (menu.contains(ev.target) || !menu.getClientRects().length) continue;
    for (const id of menu.getAttribute('data-outside').split(' ')) if (id && _commandEnabled(id)) _runCommand(id, menu, ev);
  }
}

// Called once while the page loads.
export function listenForCommands() {
  for (const type of Object.keys(_COMMAND_ATTRS)) document.documentElement.addEventListener(type, _runCommands);
  // A press on the stage runs no command but is the user's act all the same.
  document.addEventListener('pointerdown', _userEvent, true);
  document.addEventListener('click', _runOutsideCommands);
}

// The commands the user reaches by name, in the table's order, with the menu bar and the shortcuts
// dialog they show in: what the build writes for the desktop program, and what the keys, the
// menu and the shortcuts dialog read.
export const COMMAND_DECLARATIONS = Object.freeze({
  commands: Object.entries(COMMANDS).filter(([, c]) => c.label || c.keys || c.menu).map(([id, c]) => {
    const d = { id };
    for (const k of ['label', 'keys', 'menu']) if (c[k] !== undefined) d[k] = c[k];
    return d;
  }),
  menuBar: COMMAND_LAYOUT.menuBar,
  shortcutsDialog: COMMAND_LAYOUT.shortcutsDialog,
});

// ---- Keys -----------------------------------------------------------------------------------
// A key binding of a command's `keys`:
//   key         the key (KeyboardEvent.key), or a list of keys, each matched exactly
//   mod         true: with Ctrl or Cmd held; false: with neither; absent: either way
//   shift       the same for Shift
//   typing      true: it acts with the focus in a text entry too (else the field keeps the key)
//   overDialog  false: it does nothing while a dialog is open (the key keeps its own meaning)
//   prevent     "always": the key is the page's, its default prevented even while the command
//               may not run; "run": prevented when the command runs; absent: never
// The first binding, in the order of the command table, that matches the press and either runs
// its command or claims the key ("always") ends the search. (So Ctrl+P prints before P picks the
// Pan tool; the Orbit tool's O says mod: false, leaving Ctrl+O to Open in the desktop menu and
// the browser alike.)

const _KEY_BINDINGS = COMMAND_DECLARATIONS.commands.flatMap(c => (c.keys || []).map(k => ({
  id: c.id,
  keys: [].concat(k.key),
  mod: k.mod, shift: k.shift, typing: !!k.typing, overDialog: k.overDialog !== false, prevent: k.prevent,
})));

// "mod+shift+s": the chord of a press, or of an accelerator ("CmdOrCtrl+Shift+S"), the same way.
function _chord(mod, shift, alt, key) {
  return (mod ? 'mod+' : '') + (shift ? 'shift+' : '') + (alt ? 'alt+' : '') + key.toLowerCase();
}

function _acceleratorChord(text) {
  const parts = text.split('+');
  const key = parts.pop();
  return _chord(parts.includes('CmdOrCtrl'), parts.includes('Shift'), parts.includes('Alt'), key);
}

// The desktop program's menu: its item ids and accelerators, each to its command.
const _MENU_ITEMS = COMMAND_DECLARATIONS.commands.filter(c => c.menu);
const _MENU_COMMANDS = new Map(_MENU_ITEMS.map(c => [c.menu.id, c.id]));
const _ACCELERATOR_COMMANDS = new Map(_MENU_ITEMS.map(c => [_acceleratorChord(c.menu.accelerator), c.id]));

// Inside the desktop program, a press that the menu's accelerators give another command is left
// to the menu (Ctrl+Shift+D is the Ardour session there, not a duplicate).
function _menuTakesKey(id, e) {
  if (!native()) return false;
  const owner = _ACCELERATOR_COMMANDS.get(_chord(e.ctrlKey || e.metaKey, e.shiftKey, e.altKey, e.key));
  return owner !== undefined && owner !== id;
}

function _bindingMatches(b, e) {
  if (b.keys.indexOf(e.key) < 0) return false;
  if (b.mod !== undefined && b.mod !== (e.ctrlKey || e.metaKey)) return false;
  return b.shift === undefined || b.shift === e.shiftKey;
}

// Runs the command that the key press `e` names, if any may run now (see the bindings above).
export function _runKeyCommand(e) {
  _userEvent(e);
  const typing = _isTypingTarget(document.activeElement);
  let dialogOpen = null;   // asked once, when a binding needs it
  for (const b of _KEY_BINDINGS) {
    if (!_bindingMatches(b, e) || (typing && !b.typing)) continue;
    if (!b.overDialog && (dialogOpen === null ? (dialogOpen = _topDialog() !== null) : dialogOpen)) continue;
    if (_menuTakesKey(b.id, e)) continue;
    const on = _commandEnabled(b.id);
    if (b.prevent === 'always' || (on && b.prevent === 'run')) e.preventDefault();
    if (on) _runCommand(b.id, null, e);
    if (on || b.prevent === 'always') return;
  }
}

// ---- The desktop program's menu -------------------------------------------------------------

// Runs the command of the menu item `menuId` that the host bridge hands over; an id the
// registration does not give a command does nothing.
export function menuCommand(menuId) {
  const id = _MENU_COMMANDS.get(menuId);
  userActed();
  if (id !== undefined && _commandEnabled(id)) _runCommand(id, null, null);
}

// Which of the menu's items can act now ({enabled: {menu id: true or false}}) and which check
// items are ticked ({checked: {menu id: ...}}): the desktop program asks as a menu opens.
export function menuItemStates() {
  const enabled = {}, checked = {};
  for (const c of _MENU_ITEMS) {
    const { menuWhen, checked: ticked } = COMMANDS[c.id];
    enabled[c.menu.id] = _commandEnabled(c.id) && (!menuWhen || !!menuWhen());
    if (c.menu.check) checked[c.menu.id] = !!ticked();
  }
  return { enabled, checked };
}
