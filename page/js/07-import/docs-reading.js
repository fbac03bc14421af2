// Reading the attached documents through the model service: the input list first, then the plot
// with the list's rows for context, then one draft for review.

import { toast } from '../00-base/toasts.js';
import { askModel } from '../06-ai/request.js';
import { SCHEMA_DOC_LIST, SCHEMA_DOC_PLOT } from '../06-ai/schemas.js';
import { setBodyText, showAnalysing, showDone, showError } from '../06-ai/status.js';
import { isObj, plural } from '../model/values.js';
import { _openDocsTab } from './dialog.js';
import { _docBuildSession } from './docs-draft.js';
import { _DOC_LIST_PROMPT, _docListContext, _docPlotPrompt } from './docs-prompts.js';
import { _docsGen, _enableDocImport, _renderDocPreview, _setDocsGen, setDocImportResult } from './docs-review.js';
import { _docsRunning, _setDocsRunning, _syncDocParseBtn, docFiles, docToContentBlock } from './docs-slots.js';
import { _entries, parseJsonRobust } from './reader.js';

const _DOC_SYSTEM = 'You are a meticulous assistant to a professional recording engineer. You transcribe input lists and read mic plots exactly as drawn and written; you never invent data. Respond ONLY with the JSON requested.';

function _docsErrorText(err) {
  if (err && err.name === 'CancelledError') return 'Cancelled';
  return 'Document import: ' + (err && err.message ? err.message : String(err));
}

// Makes a reading's draft the pending one of the documents tab and lists it for review.
function _showReadingDraft(draft) {
  setDocImportResult(draft);
  _setDocsGen(_docsGen + 1);
  _renderDocPreview(draft, 'docs');
  _enableDocImport(draft);
  const m = draft.mics.length, p = draft.mics.filter(x => x._src === 'plot').length, k = draft.instruments.length;
  showDone(plural(m, 'channel') + ' · ' + p + ' placed from the plot' + (k ? ' · ' + plural(k, 'player') : ''),
    (draft.venue === 'studio' ? 'Studio layout. ' : '') + 'Review below, then Import — everything stays editable.', 'docs');
}

// A reading that ends after a table was read meanwhile: the table, read later, stays the pending
// draft (the user may be reviewing or importing it), and the reading's draft is offered in a
// notice instead of being dropped unseen, so that a paid reading is not lost either.
function _offerReadingDraft(draft) {
  toast('The documents have been read, but the table read meanwhile stays as the draft.', 'info', 12000, {
    label: 'Use the documents',
    onClick: () => { _openDocsTab(); _showReadingDraft(draft); },
  });
}

export async function analyseFromDocuments() {
  if (_docsRunning) return;
  const listDoc = docFiles.inputList, plotDoc = docFiles.micPlot;
  if (!listDoc && !plotDoc) {
    showError('Please attach at least one document (Input List or Mic Plot).', 'docs');
    _syncDocParseBtn();
    return;
  }
  const both = !!(listDoc && plotDoc);
  const run = showAnalysing('Reading documents…', both ? 'Step 1 of 2 — reading the input list…' : 'Reading…', false, 'docs');
  setDocImportResult(null);
  const gen = _setDocsGen(_docsGen + 1);
  const importBtn = document.getElementById('btnImport-docs');
  if (importBtn) importBtn.disabled = true;
  _setDocsRunning(true);
  _syncDocParseBtn();
  try {
    let list = null, plot = null;
    if (listDoc) {
      const text = await askModel([docToContentBlock(listDoc, 'Microphone input list'), { type: 'text', text: _DOC_LIST_PROMPT }],
        _DOC_SYSTEM, { schema: SCHEMA_DOC_LIST, run });
      list = parseJsonRobust(text);
      if (!isObj(list) || !Array.isArray(list.channels)) throw new Error('No channel table found in the input list — is it the right document?');
    }
    if (plotDoc) {
      if (both) setBodyText('Step 2 of 2 — reading the plot (' + plural(_entries(list.channels).length, 'row') + ' found)…', 'docs');
      const text = await askModel([docToContentBlock(plotDoc, 'Mic / stage plot'), { type: 'text', text: _docPlotPrompt(_docListContext(list)) }],
        _DOC_SYSTEM, { schema: SCHEMA_DOC_PLOT, run });
      plot = parseJsonRobust(text);
      if (!isObj(plot)) plot = null;
    }
    const draft = _docBuildSession(list, plot);
    if (!draft.mics.length && !draft.instruments.length) {
      throw new Error('Nothing importable found — check that the documents are an input list and/or a mic plot.');
    }
    if (gen === _docsGen) _showReadingDraft(draft);
    else _offerReadingDraft(draft);
  } catch (err) {
    if (gen === _docsGen) showError(_docsErrorText(err), 'docs');
  } finally {
    _setDocsRunning(false);
    _syncDocParseBtn();
  }
}
