// The structured-output schemas. Each is built once and never changed: requests send these very
// objects and demo mode tells them apart by identity.

const _S_STR = { type: 'string' };
const _S_NUM = { type: 'number' };
const _S_NUMN = { type: ['number', 'null'] };
const _S_CONF = { type: 'string', enum: ['high', 'medium', 'low'] };

// An object whose every property is required, but those of `optional`, and no other is allowed.
function _sObj(properties, optional) {
  return { type: 'object', additionalProperties: false, required: Object.keys(properties),
    properties: optional ? Object.assign({}, properties, optional) : properties };
}
function _sArr(items) { return { type: 'array', items }; }

function _deepFreeze(v) {
  if (v && typeof v === 'object' && !Object.isFrozen(v)) {
    Object.freeze(v);
    for (const k of Object.keys(v)) _deepFreeze(v[k]);
  }
  return v;
}

// What a reply may say of a microphone's direction and pattern, when it can tell.
const _S_MIC_AIM_PATTERN = {
  aim: { type: 'number', description: 'Horizontal direction the capsule points, in degrees: 0 points upstage (+Z, toward the players), ' +
    'positive turns toward +X (the right as seen from the audience), -180 to 180.' },
  tilt: { type: 'number', description: 'How far below level the capsule points, in degrees: 0 level, 90 straight down, ' +
    'negative above level, -90 to 90.' },
  pattern: { type: 'string', description: 'Polar pattern: omni, wide cardioid, cardioid, supercardioid, hypercardioid or figure-8.' },
};

/** @typedef {{description: string, confidence: string, mics: Array<Object>}} MicObservation */
export const SCHEMA_MIC_OBS = _deepFreeze(_sObj({
  description: _S_STR,
  confidence: _S_CONF,
  mics: _sArr(_sObj({
    name: _S_STR, type: _S_STR, side: _S_STR, section: _S_STR,
    x_estimate_ft: _S_NUM, z_estimate_ft: _S_NUM, height_ft: _S_NUM,
    confidence: _S_CONF, visual_notes: _S_STR,
  }, _S_MIC_AIM_PATTERN)),
}));

/** @typedef {{description: string, confidence: string, mics: Array<Object>}} FinalMic */
export const SCHEMA_MIC_FINAL = _deepFreeze(_sObj({
  description: _S_STR,
  confidence: _S_CONF,
  mics: _sArr(_sObj({
    ch: _S_NUM, name: _S_STR, stand: _S_STR, height: _S_NUM, x: _S_NUM, z: _S_NUM,
    reasoning: _S_STR, notes: _S_STR,
  }, _S_MIC_AIM_PATTERN)),
}));

/** @typedef {{orientation: string, stage: Object, mics: Array<Object>, sections: Array<Object>, notes: string, confidence: string}} SketchReading */
export const SCHEMA_SKETCH = _deepFreeze(_sObj({
  orientation: _S_STR,
  stage: _sObj({ width: _S_NUMN, depth: _S_NUMN }),
  mics: _sArr(_sObj({
    ch: _S_NUMN, name: _S_STR, model: _S_STR, stand: _S_STR, height: _S_NUMN,
    x: _S_NUM, z: _S_NUM, notes: _S_STR,
  }, _S_MIC_AIM_PATTERN)),
  sections: _sArr(_sObj({
    label: _S_STR, x: _S_NUM, z: _S_NUM, count: _S_NUM, spanW: _S_NUMN, spanD: _S_NUMN,
  })),
  notes: _S_STR,
  confidence: _S_CONF,
}));

/** @typedef {{header: Object, channels: Array<Object>, extras: string}} InputList */
export const SCHEMA_DOC_LIST = _deepFreeze(_sObj({
  header: _sObj({ title: _S_STR, date: _S_STR, venue: _S_STR, people: _S_STR, format: _S_STR }),
  channels: _sArr(_sObj({
    ch: _S_NUMN, source: _S_STR, mic: _S_STR, stand: _S_STR, preamp: _S_STR,
    fader: _S_STR, gain: _S_STR, height: _S_STR, comments: _S_STR,
  })),
  extras: _S_STR,
}));

/** @typedef {{setting: string, orientation: string, reference: string, placements: Array<Object>, performers: Array<Object>, panels: Array<Object>, notes: string, confidence: string}} PlotDoc */
export const SCHEMA_DOC_PLOT = _deepFreeze(_sObj({
  setting: { type: 'string', enum: ['concert_stage', 'studio', 'other'] },
  orientation: _S_STR,
  reference: _S_STR,
  placements: _sArr(_sObj({ channels: _sArr(_S_NUM), label: _S_STR, x: _S_NUM, z: _S_NUM, height: _S_NUMN }, _S_MIC_AIM_PATTERN)),
  performers: _sArr(_sObj({
    instrument: _S_STR, x: _S_NUM, z: _S_NUM, count: _S_NUM, facing_deg: _S_NUMN,
    riser_height_in: _S_NUMN, riser_w_ft: _S_NUMN, riser_d_ft: _S_NUMN, riser_angle_deg: _S_NUMN,
  })),
  panels: _sArr(_sObj({ label: _S_STR, x: _S_NUM, z: _S_NUM, w_ft: _S_NUMN, d_ft: _S_NUMN, angle_deg: _S_NUMN })),
  notes: _S_STR,
  confidence: _S_CONF,
}));

/** @typedef {{summary: string, ensemble: string, venue: string, channels: Array<Object>, notes: Array<string>}} BriefDraft */
export const SCHEMA_BRIEF = _deepFreeze(_sObj({
  summary: _S_STR,
  ensemble: _S_STR,
  venue: _S_STR,
  channels: _sArr(_sObj({
    ch: _S_NUMN, source: _S_STR, mic: _S_STR, stand: _S_STR, preamp: _S_STR,
    gain: _S_STR, height: _S_STR, comments: _S_STR,
  })),
  notes: _sArr(_S_STR),
}));
