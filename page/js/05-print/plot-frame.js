// The mic plot's plan frame, which the plan, its dimensions, its hearing rings and its stereo
// wedges all draw in: the frame's corners, a chair's printed size, a text and the frame's clip.

import { _asciiMarkup, oneDecimal } from './common.js';
import { num } from '../model/values.js';

export const _PLAN_X0 = 40, _PLAN_X1 = 778, _PLAN_Y0 = 30, _PLAN_Y1 = 534;

// A chair's printed width or depth (ft): its own, or the default chair's.
export function _chairSize(v) {
  const n = num(v, 0);
  return n ? n : 2.4;
}

export function _planText(x, y, size, fill, font, text, extra) {
  return '<text x="' + oneDecimal(x) + '" y="' + oneDecimal(y) + '" font-size="' + size + '" fill="' + fill + '" font-family="' + font + '"' +
    (extra || '') + '>' + _asciiMarkup(text) + '</text>';
}

// The plan's clip, named by its kind: the document holds two plans.
export function _planClipUse(kind) { return '<g clip-path="url(#planclip-' + kind + ')">'; }
