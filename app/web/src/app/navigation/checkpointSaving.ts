// Saving the interface checkpoint: 300 ms after the navigation changes, and at once when the
// application leaves the foreground.

import { useCallback, useEffect, useRef, type MutableRefObject } from 'react';
import { saveUiCheckpoint } from '../../bridge/commands';
import { errorMessage } from '../../bridge/errors';
import { deferredUnsubscribe, subscribeLifecycle } from '../../bridge/library';
import { buildCheckpoint, type NavigationState } from './state';

export const CHECKPOINT_DELAY_MS = 300;
export const SAVE_NOW_PHASES = new Set(['background', 'suspending', 'termination_requested']);

// `ready`: the initial load finished without a fatal error; nothing is saved before.
export function useCheckpointSaving(nav: NavigationState, navRef: MutableRefObject<NavigationState>, ready: boolean) {
  const saveCheckpointNow = useCallback(
    (failureText: string) => {
      saveUiCheckpoint(buildCheckpoint(navRef.current)).catch((error: unknown) =>
        console.warn(failureText, errorMessage(error)),
      );
    },
    [navRef],
  );

  // The first navigation state after the load is the restored one: nothing to save yet.
  const skipFirstSave = useRef(true);
  useEffect(() => {
    if (!ready) return undefined;
    if (skipFirstSave.current) {
      skipFirstSave.current = false;
      return undefined;
    }
    const timer = setTimeout(
      () => saveCheckpointNow('Unable to save the device navigation checkpoint:'),
      CHECKPOINT_DELAY_MS,
    );
    return () => clearTimeout(timer);
  }, [nav.section, nav.flashcardsRoute, nav.practiceWorkflow, nav.practiceCursor, ready, saveCheckpointNow]);

  useEffect(() => {
    if (!ready) return undefined;
    const pending = subscribeLifecycle((payload) => {
      if (payload && SAVE_NOW_PHASES.has(payload.phase)) {
        saveCheckpointNow('Unable to save the lifecycle navigation checkpoint:');
      }
    });
    pending.catch((error: unknown) => console.warn('Unable to observe application lifecycle:', errorMessage(error)));
    return deferredUnsubscribe(pending);
  }, [ready, saveCheckpointNow]);
}
