// One model request with its budgets, retries, waits, time limits and error messages.

/**
 * @typedef {{type: 'text', text: string}
 *   | {type: 'image', source: {type: 'base64', media_type: string, data: string}}
 *   | {type: 'document', source: {type: 'base64', media_type: 'application/pdf', data: string}, title: string}} ContentBlock
 */

import { guarded } from '../00-base/faults.js';
import { toast } from '../00-base/toasts.js';
import { MIC_MEMBERS } from '../model/records.js';
import { SESSION_CAPS } from '../model/session-record.js';
import { plural } from '../model/values.js';
import { _AI_CONSOLE_HOST, _aiCredsReady, aiMode, _aiRequest } from './access.js';
import { _aiCheckCancelled, _aiRunOf, _sleep } from './cancel.js';
import { _demoResponse } from './demo.js';
import { getModel } from './models.js';

const _AI_TIMEOUT_MS = 90000;
// The whole reply, from the send to its last byte: a body that drips never restarts it, while the
// limit above ends a body that falls silent.
const _AI_REPLY_DEADLINE_MS = 180000;
const _STALLED = 'Request timed out after 90 seconds — API may be busy. Try again, or reduce images.';
const _PAST_DEADLINE = 'The reply was still arriving after 3 minutes — API may be busy. Try again, or reduce images.';
const _AI_REPLY_LIMIT = 32 * 1024 * 1024;
// The longest reply a plan within the caps could need: each microphone with every text at its
// longest and twice that for the reply's names, figures and own words. Beyond it the reply is
// refused before it is parsed, which alone would cost seconds.
const _MEMBER_MOST_CHARS = 20;
export const _REPLY_MOST_CHARS = SESSION_CAPS.mics * 2 * MIC_MEMBERS.reduce((n, d) => n + (d.max || _MEMBER_MOST_CHARS), 0);
const _AI_MAX_IMAGES = 6;
const _AI_ATTEMPTS = 5;

// Set for the page's life the first time the service refuses a structured-output request.
let _structuredOff = false;

export function _isRetryableStatus(status) {
  return status === 408 || status === 429 || status === 529 || (status >= 500 && status <= 599);
}

export function _backoffMs(attempt) {
  return Math.min(20000, 2000 * Math.pow(2, attempt)) + Math.floor(Math.random() * 400);
}

// The wait a "retry-after" header asks for, in ms (at most 30 s), or null when it names none.
export function _retryAfterMs(header) {
  if (header === null || header === undefined || String(header).trim() === '') return null;
  const s = Number(String(header).trim());
  return Number.isFinite(s) && s > 0 ? Math.min(30000, s * 1000) : null;
}

function _isCompactModel(model) {
  return model.startsWith('claude-sonnet-4-6') || model.startsWith('claude-haiku-4-5');
}

function _maxTokensFor(model, blocks) {
  if (blocks.some(b => b && b.type === 'document')) return 24000;
  return _isCompactModel(model) ? 8192 : 16000;
}

/** The request body, keys in the order the service documents them. */
export function _buildRequestBody(blocks, system, model, schema) {
  const body = {
    model,
    max_tokens: _maxTokensFor(model, blocks),
    system: [{ type: 'text', text: system || 'Always respond with ONLY valid JSON.', cache_control: { type: 'ephemeral' } }],
    messages: [{ role: 'user', content: blocks }],
  };
  if (_isCompactModel(model)) body.temperature = 0;
  if (schema) body.output_config = { format: { type: 'json_schema', schema } };
  return body;
}

// The error text of a failure reply's body.
function _errorTextOf(status, bodyText) {
  let parsed;
  try { parsed = JSON.parse(bodyText); } catch (e) {
    if (!(e instanceof SyntaxError)) throw e;   // a reply that is no JSON: its own words
    return 'HTTP ' + status + ' ' + String(bodyText).slice(0, 120);
  }
  const err = parsed && typeof parsed === 'object' ? parsed.error : undefined;
  if (err && typeof err === 'object' && err.message) return String(err.message);
  if (typeof err === 'string') return err;
  return 'HTTP ' + status;
}

function _retryNotice(status, attempt, wait) {
  const what = status === 429 ? 'rate-limited' : status === 529 ? 'overloaded' : 'error ' + status;
  return 'API ' + what + ' — retrying in ' + Math.round(wait / 1000) + 's (' + (attempt + 1) + '/4)';
}

// The message for a rate or five-hour limit in a successful reply; now in ms.
function _limitMessage(err, now) {
  const window = err.representativeClaim === 'five_hour' ? '5-hour' : 'rate';
  let reset = '';
  if (err.resetsAt !== undefined && err.resetsAt !== null && err.resetsAt !== '') {
    const at = Number(err.resetsAt) * 1000;
    const m = Math.ceil((at - now) / 60000);
    if (m > 0) {
      reset = ' — resets in ~' + plural(m, 'minute') + ' (' + new Date(at).toLocaleTimeString() + ')';
    } else {
      reset = ' — should reset shortly, try again in a moment';
    }
  }
  return 'API ' + window + ' limit reached' + reset + '. Tip: try with fewer images, or wait for the limit to reset.';
}

function _aiFail(message, kind) {
  const e = new Error(message);
  if (kind) e.aiKind = kind;
  return e;
}

/**
 * Reads a reply body as text, at most _AI_REPLY_LIMIT bytes, by `deadline` (the page clock's ms;
 * _AI_REPLY_DEADLINE_MS from now when not given). A body silent for the request time limit, or
 * unfinished at the deadline, is abandoned. Fails with aiKind 'too-large', 'stalled', 'deadline'
 * or 'transport'.
 */
export async function _readReplyText(res, controller, deadline) {
  const tooLarge = () => _aiFail('Reply too large from API (over 32 MiB) — try again with fewer images.', 'too-large');
  const declared = Number(res.headers.get('content-length'));
  if (Number.isFinite(declared) && declared > _AI_REPLY_LIMIT) {
    if (res.body) res.body.cancel();
    throw tooLarge();
  }
  if (!res.body || typeof res.body.getReader !== 'function') {
    const text = await res.text();
    if (text.length > _AI_REPLY_LIMIT) throw tooLarge();
    return text;
  }
  const endAt = typeof deadline === 'number' ? deadline : Date.now() + _AI_REPLY_DEADLINE_MS;
  const reader = res.body.getReader();
  const decoder = new TextDecoder();
  let size = 0, text = '', ended = null, silence = null, whole = null, wake = null;
  // A read the stream never settles after a cancel still ends when a limit passes.
  const woken = new Promise(resolve => { wake = resolve; });
  const end = kind => {
    if (ended) return;
    ended = kind;
    reader.cancel();
    if (controller) controller.abort();
    wake({ done: true });
  };
  const ending = () => _aiFail(ended === 'deadline' ? _PAST_DEADLINE : _STALLED, ended);
  const listen = () => {
    if (silence !== null) clearTimeout(silence);
    silence = setTimeout(() => end('stalled'), _AI_TIMEOUT_MS);
  };
  try {
    whole = setTimeout(() => end('deadline'), Math.max(0, endAt - Date.now()));
    listen();
    for (;;) {
      let chunk;
      try {
        chunk = await Promise.race([reader.read(), woken]);
      } catch (e) {
        if (ended) throw ending();
        throw _aiFail(e && e.message ? e.message : 'connection closed', e && e.name === 'AbortError' ? 'abort' : 'transport');
      }
      if (ended) throw ending();
      if (chunk.done) break;
      size += chunk.value.byteLength;
      if (size > _AI_REPLY_LIMIT) {
        reader.cancel();
        throw tooLarge();
      }
      text += decoder.decode(chunk.value, { stream: true });
      listen();
    }
    return text + decoder.decode();
  } finally {
    if (silence !== null) clearTimeout(silence);
    if (whole !== null) clearTimeout(whole);
  }
}

export const _AI_REDIRECT_REFUSED = 'The model service answered with a redirect to another address, which Quorvel does not follow: nothing was sent there. Try again later, or switch the access in Settings.';

// What a step of an attempt answers when the request is to be sent again (its wait is over).
const _TRY_AGAIN = Symbol('try again');

/**
 * Sends one model request (or answers from the demo replies) and resolves to the reply's text.
 * options: { schema, onRetry(status, retry, waitMs), run } — run is the analysis this call
 * belongs to (the one started last when not given).
 */
export async function askModel(blocks, system, options) {
  const opts = options || {};
  const run = _aiRunOf(opts.run);
  const list = Array.isArray(blocks) ? blocks : [];
  await _aiCredsReady;
  if (aiMode() === 'demo') {
    await _sleep(700, run);
    _aiCheckCancelled(run);
    return _demoResponse(list, opts);
  }
  await _aiRequest('/v1/messages');
  const images = list.filter(b => b && b.type === 'image').length;
  if (images > _AI_MAX_IMAGES) {
    throw new Error('Too many images in one request (' + images + '). Max 6 per call — reduce frames or sources.');
  }
  const call = { opts, run, attempt: 0, structured: false, lastRefusal: null };
  for (; call.attempt < _AI_ATTEMPTS; call.attempt++) {
    _aiCheckCancelled(run);
    call.structured = !!opts.schema && !_structuredOff;
    const body = JSON.stringify(_buildRequestBody(list, system, getModel(), call.structured ? opts.schema : null));
    const reply = await _exchange(body, call);
    if (reply === _TRY_AGAIN) continue;
    if (!reply.res.ok) {
      await _refusedStatus(reply.res, reply.text, call);
      continue;
    }
    const text = await _replyText(reply.text, call.attempt);
    if (text !== _TRY_AGAIN) return text;
  }
  // Only reached when the service refused structured output on the last attempt.
  throw new Error(String(call.lastRefusal) + ' [status=400]');
}

function _isLastAttempt(attempt) {
  return attempt >= _AI_ATTEMPTS - 1;
}

/**
 * One attempt's exchange: posts the body and reads the reply's text under the time limit.
 * Resolves to { res, text } (text '' when a refused reply could not be read), or _TRY_AGAIN
 * after the wait when the first attempt's connection failed.
 */
async function _exchange(body, call) {
  const { run, attempt } = call;
  const controller = typeof AbortController === 'function' ? new AbortController() : null;
  let timedOut = false, timer = null;
  const deadline = Date.now() + _AI_REPLY_DEADLINE_MS;
  if (controller) {
    run.controllers.add(controller);
    timer = setTimeout(() => { timedOut = true; controller.abort(); }, _AI_TIMEOUT_MS);
  }
  const done = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (controller) run.controllers.delete(controller);
  };
  try {
    const req = await _aiRequest('/v1/messages');
    let res;
    try {
      res = await fetch(req.url, {
        method: 'POST',
        headers: Object.assign({ 'Content-Type': 'application/json' }, req.headers),
        body,
        signal: controller ? controller.signal : undefined,
        // A redirect would carry the photos and the credentials to an address nobody chose: it is
        // kept unfollowed, an answer of its own ("opaqueredirect"), and refused below.
        redirect: 'manual',
      });
    } catch (e) {
      done();
      _aiCheckCancelled(run);
      if (timedOut || (e && (e.name === 'AbortError' || e.message === 'TIMEOUT'))) {
        throw _aiFail(_STALLED, 'stalled');
      }
      if (attempt === 0) { await _sleep(1500, run); return _TRY_AGAIN; }
      throw new Error('Network error — check your connection and try again. (' + (e && e.message ? e.message : String(e)) + ')');
    }
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (res.type === 'opaqueredirect' || (res.status >= 300 && res.status < 400)) {
      done();
      throw new Error(_AI_REDIRECT_REFUSED);
    }

    let text;
    try {
      text = await _readReplyText(res, controller, deadline);
    } catch (e) {
      done();
      _aiCheckCancelled(run);
      if (e.aiKind === 'too-large') throw new Error(e.message);
      if (e.aiKind === 'stalled' || e.aiKind === 'deadline') throw _aiFail(e.message, e.aiKind);
      if (!res.ok) text = '';
      else if (attempt === 0) { await _sleep(1500, run); return _TRY_AGAIN; }
      else throw new Error('Network error — check your connection and try again. (' + e.message + ')');
    }
    done();
    _aiCheckCancelled(run);
    return { res, text };
  } finally {
    done();
  }
}

/**
 * A reply whose status is not ok: resolves when the request is to be tried again (after the
 * wait the service or the backoff asks for), throws the message the user reads otherwise.
 * A refused structured output switches it off for the page's life and tries again without.
 */
async function _refusedStatus(res, text, call) {
  const { opts, run, attempt } = call;
  const status = res.status;
  const errText = _errorTextOf(status, text);
  if (call.structured && status === 400 && /output_config|json_schema|output_format|schema/i.test(errText)) {
    _structuredOff = true;
    call.lastRefusal = errText;
    if (!_isLastAttempt(attempt)) return;
  }
  if (status === 503 && /temporarily unavailable/i.test(errText) && aiMode() === 'cloud') throw new Error(errText);
  if (_isRetryableStatus(status) && !_isLastAttempt(attempt)) {
    const named = _retryAfterMs(res.headers.get('retry-after'));
    const wait = named !== null ? named : _backoffMs(attempt);
    guarded('telling of the next try', () => {
      if (typeof opts.onRetry === 'function') opts.onRetry(status, attempt + 1, wait);
      else toast(_retryNotice(status, attempt, wait), 'info', Math.min(wait, 6000));
    });
    await _sleep(wait, run);
    return;
  }
  if (status === 401) {
    throw new Error(aiMode() === 'cloud'
      ? 'Quorvel Cloud did not accept this device (401) — try again or use your own key.'
      : 'API key rejected (401) — check the key at ' + _AI_CONSOLE_HOST + '.');
  }
  if (status === 429) throw new Error('Rate limit reached (429) after retries — wait a minute, or use fewer images per batch. ' + errText);
  if (status === 529) throw new Error('Anthropic API is overloaded (529) — retried 4× without success. Try again shortly.');
  throw new Error(errText + ' [status=' + status + ']');
}

/**
 * The text of an ok reply's body: its text blocks joined, or _TRY_AGAIN after the wait when
 * the service was busy; throws the message the user reads for an error or an unusable reply.
 */
async function _replyText(text, attempt) {
  if (text.length > _REPLY_MOST_CHARS) {
    const mb = n => (n / 1048576).toFixed(1);
    throw new Error('The reply is ' + mb(text.length) + ' MB, more than the ' + mb(_REPLY_MOST_CHARS) + ' MB a plan of '
      + SESSION_CAPS.mics.toLocaleString('en-US') + ' microphones could need — nothing of it was read. Try again.');
  }
  let data;
  try { data = JSON.parse(text); } catch (e) { throw new Error('Bad response from API (not JSON). Try again.'); }
  if (!data || typeof data !== 'object') throw new Error('Bad response from API (not JSON). Try again.');

  if (data.error) {
    const err = typeof data.error === 'object' ? data.error : { message: String(data.error) };
    if (err.type === 'exceeded_limit' && err.representativeClaim === 'concurrents') {
      if (!_isLastAttempt(attempt)) { await new Promise(r => setTimeout(r, 3000 * (attempt + 1))); return _TRY_AGAIN; }
      throw new Error('API concurrent request limit reached after retries. Try reducing images or wait a moment.');
    }
    if (err.type === 'exceeded_limit' || err.type === 'rate_limit_error') throw new Error(_limitMessage(err, Date.now()));
    if (err.type === 'overloaded_error') {
      if (!_isLastAttempt(attempt)) { await new Promise(r => setTimeout(r, 5000 * (attempt + 1))); return _TRY_AGAIN; }
      throw new Error('Anthropic API is temporarily overloaded. Wait 30 seconds and try again.');
    }
    console.log('API error full:', JSON.stringify(err));
    throw new Error(err.message ? String(err.message) : err.type ? String(err.type) : JSON.stringify(err));
  }
  if (data.stop_reason === 'refusal') throw new Error('The model declined to analyse these images (safety refusal). Try different photos or crop to the stage.');
  if (data.stop_reason === 'max_tokens') throw new Error('Response ran out of room (max_tokens) — try fewer images per batch.');
  if (!Array.isArray(data.content) || !data.content.length) throw new Error('Empty response from API — try again.');
  return data.content.filter(b => b && b.type === 'text').map(b => String(b.text == null ? '' : b.text)).join('');
}
