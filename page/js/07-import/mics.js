// Photo analysis for microphones: an optional reading of the reference plot, one observation
// request per batch of up to three frames, then a synthesis that merges the batches (skipped for
// a single batch without a reference list, whose observations are mapped directly).

import { runWithConcurrency } from '../06-ai/cancel.js';
import { askModel } from '../06-ai/request.js';
import { SCHEMA_MIC_FINAL, SCHEMA_MIC_OBS } from '../06-ai/schemas.js';
import { setBodyText, showAnalysing } from '../06-ai/status.js';
import { SESSION_CAPS } from '../model/session-record.js';
import { isObj, plural } from '../model/values.js';
import { _imageBlock, getAllFrames, sampleFrames } from './library.js';
import { _MIC_REF_PROMPT } from './prompts-text.js';
import { _fillText, _micBatchHeader, _micBatchPrompt, _micStageContext, _micSynthPrompt } from './prompts.js';
import { _readReply } from './reader.js';
import { getRefPlotContent } from './refplot.js';
import { _directMicRecords, _replyRecords, _reviewMicRecords, _showDetectedMics } from './review.js';
import { _failDot, _fillPassDots, _importRun, _markDot, _unlessAllFailed } from './runs.js';
import { _ctxStage, mediaItems } from './state.js';

const _MIC_SYSTEM = 'You are an expert orchestral recording engineer with 20 years of experience placing and identifying microphones on concert stages. Respond with ONLY valid JSON.';
export const _MIC_MAX_FRAMES = 24;
const _MIC_BATCH = 3;

function _chunk(list, size) {
  const out = [];
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
  return out;
}

export async function analyseForMics() {
  const tab = 'mics';
  const allFrames = getAllFrames();
  if (!allFrames.length) return;
  const { W, D } = _ctxStage();
  await _importRun(tab, async live => {
    const refContent = getRefPlotContent();
    const refBlock = refContent ? refContent[1] : null;
    const sources = mediaItems.length;
    const aiRun = showAnalysing('Analysing ' + plural(allFrames.length, 'image') + ' from ' + plural(sources, 'source') + '…',
      refContent ? 'Reading reference plot, then locating mics in photos…' : 'Identifying mic stands, heights, and positions…', true, tab);
    const finalDot = ['batchDot-mics-synth', 'Final', 'margin-left:6px'];
    _fillPassDots(tab, [finalDot]);
    const body = text => { if (live()) setBodyText(text, tab); };
    let partial = false;
    const read = text => { const r = _readReply(text); if (r.partial) partial = true; return r.value; };
    // What the replies held that was not as asked, said when the run ends.
    const notes = [];
    const frames = sampleFrames(_MIC_MAX_FRAMES);
    const stageContext = _micStageContext(W, D);

    let refList = null;
    if (refBlock) {
      body('Reading reference mic plot diagram…');
      const reply = read(await askModel([refBlock, { type: 'text', text: _fillText(_MIC_REF_PROMPT, { 'stage context': stageContext }) }], _MIC_SYSTEM, { run: aiRun }));
      const refMics = _replyRecords(notes, reply, 'mics', 'reading of the reference plot');
      if (isObj(reply) && Array.isArray(reply.mics)) refList = refMics;
      if (refList && refList.length) body('Reference plot: found ' + plural(refList.length, 'mic') + '. Now locating in photos…');
    }

    const batches = _chunk(frames, _MIC_BATCH);
    if (live()) {
      _fillPassDots(tab, batches.map((b, i) => ['batchDot-mics-' + i, i === batches.length - 1 ? 'Synth' : 'Batch ' + (i + 1), '']).concat([finalDot]));
    }
    body('Scanning ' + plural(frames.length, 'image') + ' in ' + plural(batches.length, 'batch', 'batches') + '…');
    const tasks = batches.map((batch, i) => async () => {
      const dot = 'batchDot-mics-' + i;
      if (live()) _markDot(dot, 'active');
      try {
        const header = _micBatchHeader(i + 1, batches.length, batch);
        const blocks = (refContent || []).concat(batch.map(_imageBlock),
          [{ type: 'text', text: _micBatchPrompt(stageContext, header, refList, !!refContent) }]);
        const reply = read(await askModel(blocks, _MIC_SYSTEM, { schema: SCHEMA_MIC_OBS, run: aiRun }));
        if (live()) _markDot(dot, 'done');
        return reply;
      } catch (e) {
        if (live()) _failDot(dot, e, 'Batch ' + (i + 1));
        throw e;
      }
    });
    const settled = _unlessAllFailed(await runWithConcurrency(tasks, 1, aiRun));
    let failed = 0;
    // The batches together read no more observations than a plan holds microphones.
    let room = SESSION_CAPS.mics;
    const reports = settled.map((s, i) => {
      if (s.status !== 'fulfilled') {
        failed += 1;
        return { batch: i + 1, confidence: 'low', mics: [] };
      }
      const v = isObj(s.value) ? s.value : {};
      const conf = v.confidence === undefined || v.confidence === null || v.confidence === '' ? 'medium' : v.confidence;
      const seen = _replyRecords(notes, s.value, 'mics', 'reply for batch ' + (i + 1), 'microphones', room);
      room -= seen.length;
      return { batch: i + 1, confidence: conf, mics: seen };
    });

    const observations = [];
    for (const rep of reports) for (const m of rep.mics) observations.push(m);
    if (live()) _markDot(finalDot[0], 'active');
    body('Synthesising ' + plural(observations.length, 'observation') + '…');
    let records;
    const now = Date.now();
    if (batches.length > 1 || refList) {
      const reply = read(await askModel([{ type: 'text', text: _micSynthPrompt(stageContext, refList, frames.length, reports) }],
        _MIC_SYSTEM, { schema: SCHEMA_MIC_FINAL, run: aiRun }));
      records = _reviewMicRecords(_replyRecords(notes, reply, 'mics', 'final reply'), W, D, now, notes);
    } else {
      records = _reviewMicRecords(_directMicRecords(observations, D, notes), W, D, now, notes);
    }
    if (!live()) return;
    _markDot(finalDot[0], 'done');
    _showDetectedMics(records, batches.length, frames.length, failed, partial, notes);
  });
}
