// Runs, cancellation and the worker pool of the model client.
//
// Each analysis is a run (`showAnalysing` starts one for its tab). A cancel marks the runs that
// are still going as cancelled; starting a later run never clears that mark, so a cancelled run
// stays cancelled, and its late replies fail at their next check instead of landing.

/**
 * @typedef {{ tab: (string|null), cancelled: boolean, finished: boolean,
 *   controllers: Set<AbortController>, sleepers: Set<Function> }} AiRun
 */

import { guarded } from '../00-base/faults.js';
import { toast } from '../00-base/toasts.js';

function _newAiRun(tab) {
  return { tab: tab || null, cancelled: false, finished: false, controllers: new Set(), sleepers: new Set() };
}

// The run a call joins when its caller names none: the one started last.
let _aiLatestRun = _newAiRun(null);
// The current run of each import tab.
export const _aiTabRuns = new Map();

export function _aiStartRun(tab) {
  const run = _newAiRun(tab);
  if (tab) _aiTabRuns.set(tab, run);
  _aiLatestRun = run;
  return run;
}

export function _aiRunOf(run) { return run || _aiLatestRun; }

export function _cancelledError() {
  const e = new Error('Cancelled');
  e.name = 'CancelledError';
  return e;
}

export function isCancelledError(e) { return !!e && (e.name === 'CancelledError'); }

export function _aiCheckCancelled(run) {
  if (_aiRunOf(run).cancelled) throw _cancelledError();
}

// Resolves after ms, or at once when the run is cancelled; never rejects.
export function _sleep(ms, run) {
  const r = _aiRunOf(run);
  return new Promise(resolve => {
    if (r.cancelled) { resolve(); return; }
    let timer = null;
    const wake = () => {
      if (timer !== null) clearTimeout(timer);
      timer = null;
      r.sleepers.delete(wake);
      resolve();
    };
    r.sleepers.add(wake);
    timer = setTimeout(wake, Math.max(0, ms));
  });
}

// Cancels every run that has not finished: the flag, the requests in flight and the sleeps.
export function cancelAnalysis() {
  const runs = new Set([_aiLatestRun, ..._aiTabRuns.values()]);
  for (const run of runs) {
    if (run.finished) continue;
    run.cancelled = true;
    for (const c of [...run.controllers]) c.abort();
    for (const wake of [...run.sleepers]) guarded('cancelling the analysis', wake);   // on to the next sleeper
  }
  toast('Cancelling analysis…', 'info', 1500);
}

/**
 * Runs the tasks with at most `limit` of them at once, pausing 1.5 s after each task while tasks
 * remain. Resolves to one settled record per task, in task order; fails only on a cancellation.
 * @returns {Promise<Array<{status: string, value?: *, reason?: *}>>}
 */
export async function runWithConcurrency(tasks, limit, run) {
  const r = _aiRunOf(run);
  const results = new Array(tasks.length);
  let next = 0;
  const worker = async () => {
    while (next < tasks.length) {
      _aiCheckCancelled(r);
      const i = next++;
      try {
        results[i] = { status: 'fulfilled', value: await tasks[i]() };
      } catch (e) {
        results[i] = { status: 'rejected', reason: e };
        if (isCancelledError(e)) throw e;
      }
      if (next < tasks.length) await _sleep(1500, r);
    }
  };
  const n = Math.min(Math.max(1, limit | 0), tasks.length);
  const outcomes = await Promise.allSettled(Array.from({ length: n }, worker));
  const failed = outcomes.find(o => o.status === 'rejected');
  if (failed) throw failed.reason;
  _aiCheckCancelled(r);
  return results;
}
