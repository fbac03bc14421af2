// The one reader of model reply texts. A reply may come as clean JSON, fenced in Markdown, wrapped
// in prose, or cut off at the token limit; the ladder below goes from the strictest reading to the
// most forgiving and fails, when nothing can be salvaged, with a message that says what the reply
// was: empty, prose where JSON was asked, or JSON cut off.

import { isObj } from '../model/values.js';

const _REPLY_UNREADABLE = 'Response truncated and unrecoverable. Try fewer images per batch.';
const _REPLY_EMPTY = 'The model’s reply was empty. Try again.';

// The fault of a reply that nothing could be read from: empty, prose where JSON was asked (a
// refusal, an explanation), or JSON cut off past saving.
function _unreadable(text) {
  const t = typeof text === 'string' ? text.trim() : '';
  if (t === '') return new SyntaxError(_REPLY_EMPTY);
  if (!/[[{]/.test(t)) return new SyntaxError('The model’s reply was not the JSON asked for: “' + (t.length > 80 ? t.slice(0, 80) + '…' : t) + '”. Try again.');
  return new SyntaxError(_REPLY_UNREADABLE);
}
const _SALVAGE_KEYS = ['mics', 'positions', 'sections'];

function _tryJson(text) {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch (e) {
    if (!(e instanceof SyntaxError)) throw e;   // a reply that is no JSON (yet): the next form is tried
    return { ok: false };
  }
}

// { value, partial }: partial is true when the reply was cut short and only what arrived complete
// was kept (a closed-off object or a salvaged list).
export function _readReply(text) {
  if (typeof text !== 'string') throw _unreadable(text);
  let r = _tryJson(text.trim());
  if (r.ok) return { value: r.value, partial: false };

  const cleaned = text.replace(/```json|```/g, '').trim();
  r = _tryJson(cleaned);
  if (r.ok) return { value: r.value, partial: false };

  const first = cleaned.indexOf('{');
  const last = cleaned.lastIndexOf('}');
  if (first >= 0 && last > first) {
    r = _tryJson(cleaned.slice(first, last + 1));
    if (r.ok) return { value: r.value, partial: false };
  }

  if (last > 0) {
    const head = cleaned.slice(0, last + 1);
    for (const tail of ['}', ']}']) {
      r = _tryJson(head + tail);
      if (r.ok) return { value: r.value, partial: true };
    }
  }

  for (const key of _SALVAGE_KEYS) {
    const m = new RegExp('"' + key + '"\\s*:\\s*\\[').exec(cleaned);
    if (!m) continue;
    const list = cleaned.slice(m.index + m[0].length - 1);
    const candidates = [];
    const close = list.lastIndexOf('}');
    if (close >= 0) candidates.push(list.slice(0, close + 1) + ']');
    candidates.push(list + ']', list);
    for (const c of candidates) {
      r = _tryJson(c);
      if (r.ok) {
        const value = { confidence: 'medium', description: 'Partial — response was truncated' };
        value[key] = r.value;
        return { value, partial: true };
      }
    }
  }
  throw _unreadable(cleaned);
}

export function parseJsonRobust(text) {
  return _readReply(text).value;
}

// The records of a list in a reply: the entries that are objects, in order; anything else in the
// list (null, a number, a text, a nested list) is no record and is left out. Not a list gives [].
export function _entries(list) {
  return Array.isArray(list) ? list.filter(isObj) : [];
}
