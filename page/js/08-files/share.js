// View-only plot links, and the router of every address fragment the page answers to.

// The longest address every current browser opens (Firefox's limit; Chromium takes 2 MiB).
import { coarsePointer, copyText, dropAddressFragment, isAutomation, shareBase } from '../00-base/env.js';
import { guarded, reportFault } from '../00-base/faults.js';
import { toScreen } from '../00-base/screen.js';
import { deviceStore } from '../00-base/store.js';
import { withProgressNotice, toast } from '../00-base/toasts.js';
import { autosaveNow, cancelAutosave, flushAutosave, liveSessionName } from '../01-session/autosave.js';
import { restoreAutosave } from '../01-session/restore.js';
import { LINK_MAX_INFLATED, LinkTooLarge, packSession, unpackSession } from '../00-base/packing.js';
import { readLiveSessionRecord, viewPayload } from '../01-session/session-record.js';
import { applySessionRecord } from '../01-session/commit.js';
import { viewOnly, mics, setViewOnly } from '../01-session/state.js';
import { AUTOSAVE_KEY, keptAsVersion } from '../01-session/versions.js';
import { setRecordingAngleShown, showRecordingAngle } from '../01-session/views.js';
import { MIC_FORM_UNSAVED, micFormUnsaved } from '../02-mics/form.js';
import { dropUserFraming } from '../03-stage/camera.js';
import { applyDefaultView } from '../03-stage/framing.js';
import { draw } from '../03-stage/view.js';
import { hallHashFrom, openSharedHall } from '../04-ensemble/halls.js';
import { openTemplatesModal } from '../04-ensemble/templates.js';
import { openPhotoModal } from '../07-import/dialog.js';
import { capNote, clampedNote, sessionHasContent } from '../model/session-record.js';
import { isObj, plural } from '../model/values.js';

const _LINK_MAX_ADDRESS = 1048576;
const _LONG_LINK = 12000;
export let arrivedViaLink = false;
let _shareWarm = false;

export function _warmShare() {
  if (_shareWarm || typeof CompressionStream !== 'function') return;
  _shareWarm = true;
  packSession({ w: 1 }).catch(e => reportFault('preparing to share', e));
}

export function _viewHashFrom(fragment) {
  const m = /^#view=([jz][A-Za-z0-9_-]{8,})$/.exec(String(fragment == null ? '' : fragment));
  return m ? m[1] : '';
}

// Whether a receiver can open the link: its inflated body within the unpacking cap and the
// whole address within what browsers take.
function _viewLinkFits(link, payloadBytes) {
  return payloadBytes <= LINK_MAX_INFLATED && link.length <= _LINK_MAX_ADDRESS;
}

const _LINK_FAILED = 'Couldn’t make a link on this device. Use ⬇ Save → App file and send that instead.';

export async function shareViewLink() {
  if (!mics.length) {
    toast('Add some mics first, then share the plot.', 'info', 3500);
    return;
  }
  let link, bytes;
  try {
    const payload = viewPayload();
    bytes = new TextEncoder().encode(JSON.stringify(payload)).length;
    link = shareBase() + '#view=' + await packSession(payload);
  } catch (e) {
    // A plot too large to pack is the failure expected here.
    if (e instanceof RangeError) toast(_LINK_FAILED, 'err', 6000);
    else reportFault('making the link', e);
    return;
  }
  if (!_viewLinkFits(link, bytes)) {
    toast('This plot is too large to travel in a link: it would not open on the other side. Use ⬇ Save → App file and send that instead.', 'err', 9000);
    return;
  }
  const long = link.length > _LONG_LINK;
  const longText = long ? ' It’s long (' + Math.round(link.length / 1000) + 'k characters), so if a chat app cuts it off, email it or send the app file.' : '';
  if (coarsePointer() && typeof navigator.share === 'function' && !isAutomation()) {
    try {
      await navigator.share({ title: (liveSessionName() || 'Mic plot') + ' — Quorvel', url: link });
      return;
    } catch (e) {
      if (e && e.name === 'AbortError') return;
      if (!(e instanceof DOMException)) throw e;   // the share sheet refused: the link is copied instead
    }
  }
  if (await copyText(link)) {
    toast('View-only link copied. Paste it into a message or email; it opens this plot in any browser.' + longText, 'ok', long ? 10000 : 6000);
  } else {
    toast('Link ready.' + longText, 'info', 12000, {
      label: 'Copy link',
      onClick: () => copyText(link).then(ok => {
        if (ok) toast('Link copied', 'ok', 3000);
        else toast('Couldn’t copy on this device', 'err', 3000);
      }),
    });
  }
}

function _setBanner(show, text) {
  const b = document.getElementById('viewBanner');
  if (b) {
    if (show) b.removeAttribute('hidden');
    else b.setAttribute('hidden', '');
  }
  const t = document.getElementById('viewBannerText');
  if (t && text) t.textContent = text;
}

// A link this long takes the page a second or more to unpack, read and show: a notice says so first.
const _LARGE_LINK_CHARS = 300000;

// A link opened while the microphone form holds typing that no save has taken asks first, as
// ⬆ Load does: opening the shared plot loses the typing, and "Open anyway" opens it then.
export async function _openSharedView(packed) {
  if (micFormUnsaved()) {
    toast(MIC_FORM_UNSAVED + ' Opening this shared plot loses them. Save them first, or open anyway.', 'err', 20000, {
      label: 'Open anyway',
      onClick: () => { _openSharedViewAsked(packed); },
    });
    return false;
  }
  return _openSharedViewAsked(packed);
}

function _openSharedViewAsked(packed) {
  if (String(packed).length < _LARGE_LINK_CHARS) return _openSharedViewNow(packed);
  return withProgressNotice('Opening a large shared plot…', () => _openSharedViewNow(packed));
}

async function _openSharedViewNow(packed) {
  if (!viewOnly) {
    guarded('keeping your session on this device', flushAutosave);
  }
  setViewOnly(true);
  let record;
  try {
    const data = await unpackSession(packed);
    if (!isObj(data) || !Array.isArray(data.mics)) throw new Error('not a plot');
    delete data.camera;
    record = readLiveSessionRecord(data);
    if (!record) throw new Error('not a plot');
  } catch (e) {
    leaveView();
    guarded('putting your session back', restoreAutosave);   // the sample set-up stays
    if (e && e.unsupported) {
      toast('This browser is too old to open shared links (iOS 16.4 or newer, or a current Chrome). Ask for the saved app file instead.', 'err', 9000);
    } else if (e instanceof LinkTooLarge) {
      toast('This shared link is too large to open: it unpacks to more than 4 MiB. Ask for the saved app file instead.', 'err', 8000);
    } else {
      toast('This shared link is incomplete or damaged. Ask for it again, or for the saved app file.', 'err', 8000);
    }
    return false;
  }
  dropUserFraming();
  toScreen('welcomeWaived');
  applySessionRecord(record);
  guarded('drawing the shared plot', () => {
    applyDefaultView();
    draw();
  });
  const name = record.name;
  const who = name ? '“' + name.slice(0, 60) + '”' : 'a shared plot';
  const n = mics.length;
  _setBanner(true, 'Viewing ' + who + ' · ' + plural(n, 'mic') + '. Changes aren’t saved.');
  const cut = capNote(record.omitted);
  if (cut) toast('This shared plot is larger than Quorvel opens' + cut + '.', 'info', 8000);
  const held = clampedNote(record.clamped);
  if (held) toast('Shared plot opened' + held + '.', 'info', 12000);
  return true;
}

export function leaveView() {
  setViewOnly(false);
  _setBanner(false);
  if (location.hash.indexOf('#view=') === 0) dropAddressFragment();
}

// Whether the stored session is kept among the earlier versions (or there is nothing to keep).
function _keepStoredSession(why) {
  const stored = deviceStore.get(AUTOSAVE_KEY);
  let rec;
  try { rec = stored ? JSON.parse(stored) : null; } catch (e) { rec = null; }
  if (!rec || !sessionHasContent(rec) || !(Array.isArray(rec.mics) && rec.mics.length)) return true;
  return keptAsVersion(why, stored);
}

function _keepSharedNow() {
  leaveView();
  setRecordingAngleShown(showRecordingAngle);   // the plot kept, its view becomes this device's
  autosaveNow();
  toast('Saved on this device. Your previous session is in Settings → Earlier versions.', 'ok', 7000);
}

export function keepSharedCopy() {
  if (_keepStoredSession('shared')) { _keepSharedNow(); return; }
  // The previous session could not be put aside (storage full): replacing it would lose it.
  toast('Your previous session couldn’t be kept among the earlier versions (storage is full). Keeping this plot will replace it. Save a file of it first, or replace it anyway.', 'err', 15000, {
    label: 'Replace anyway',
    onClick: () => {
      _keepSharedNow();
    },
  });
}

export function closeSharedView() {
  guarded('closing the shared plot', cancelAutosave);
  leaveView();
  location.reload();
}

export function handleAppHash(fragment, atStart) {
  const hash = String(fragment == null ? '' : fragment);
  const view = _viewHashFrom(hash);
  if (view) {
    _openSharedView(view);
    return true;
  }
  const hall = hallHashFrom(hash);
  if (hall) {
    setTimeout(() => { openSharedHall(hall); }, atStart ? 400 : 0);
    return true;
  }
  if (hash === '#ai' || hash === '#templates') {
    arrivedViaLink = true;
    dropAddressFragment();
    setTimeout(() => {
      if (hash === '#ai') guarded('opening the photo import', openPhotoModal);
      else guarded('opening the templates', openTemplatesModal);
    }, atStart ? 300 : 0);
    return true;
  }
  return false;
}

// A view link in the address: the start-up shows the sample set-up, never the device's session,
// until the shared plot replaces it.

// What this file sets going while the page loads (called from start.js).
export function wireShare() {
  setViewOnly(_viewHashFrom(location.hash));
  window.addEventListener('hashchange', () => { handleAppHash(location.hash, false); });
  // Only an installed web app is started with an address (and not in every engine).
  if (window.launchQueue && typeof window.launchQueue.setConsumer === 'function') {
    window.launchQueue.setConsumer(params => {
      if (params && params.targetURL) guarded('opening the link the app was started with', () => handleAppHash(new URL(params.targetURL).hash, false));
    });
  }
}
