// The services of the session store in place: what a store is made with (the device's storage,
// the clock, the screen, the camera, the fault reporter…; see createSessionStore of
// session-store.js). The folder reaches them only through services().
//
// Each module of this folder that keeps a session's state exports it as a slot, { take(),
// put(values), fresh() }: its values now, those values put back, and a new session's (made with
// the new store's services in place). session-store.js lists the slots.

import { putStorage, storageBackend } from '../00-base/store.js';
import { putTimer, baseTimer } from '../00-base/later.js';
import { putScreen, screenOverride } from '../00-base/screen.js';

// The services in place. The page's own store passes none of the storage, the clock and the
// screen: then the page's own (the device's storage, the page's timer, the screen's parts) serve.
let _services = null;

/** The services of the store in place (see createSessionStore of session-store.js). */
export function services() {
  if (!_services) throw new Error('no session store has been made yet');
  return _services;
}

export const servicesSlot = {
  take: () => ({ services: _services, storage: storageBackend(), timer: baseTimer(), screen: screenOverride() }),
  put: v => {
    _services = v.services;
    putStorage(v.storage);
    putTimer(v.timer);
    putScreen(v.screen);
  },
  // The services are put in place by the store itself before the other slots are made.
  fresh: () => ({ services: _services, storage: storageBackend(), timer: baseTimer(), screen: screenOverride() }),
};

/** Tells the user (the screen's part "notice"); gives the notice shown. */
export function notify(message, kind, ms, action) {
  return services().screen('notice', message, kind, ms, action);
}
