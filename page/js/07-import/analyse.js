// The import dialog's shared Analyse button: it runs the analysis of the open tab.

import { analyseFromBrief } from './docs-brief.js';
import { analyseFromDocuments } from './docs-reading.js';
import { analyseForLayout } from './layout.js';
import { analyseForMics } from './mics.js';
import { analyseForSketch } from './sketch.js';
import { visionMode } from './state.js';

export function runAnalysis() {
  switch (visionMode) {
    case 'mics': analyseForMics(); break;
    case 'layout': analyseForLayout(); break;
    case 'sketch': analyseForSketch(); break;
    case 'brief': analyseFromBrief(); break;
    default: analyseFromDocuments(); break;
  }
}
