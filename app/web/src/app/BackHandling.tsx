// Back requests: the platform's back event and the mouse's back button go to the back stack.
// Open overlays take them first. The platform intercepts its back action exactly while a handler
// is registered.

import { useEffect, useRef } from 'react';
import { setPlatformBackInterception } from '../bridge/commands';
import { BackInterceptionCoordinator, deferredUnsubscribe, listenPlatformEvent } from '../bridge/library';
import { reportPlatformFailure } from '../diagnostics/diagnostics';
import { useAppState } from './navigation/AppState';
import { usePlatform } from './state/platform';
import { useOverlays } from './ui/overlay';

const MOUSE_BACK_BUTTON = 3;

export function BackHandling() {
  const { backStack } = useAppState();
  const overlays = useOverlays();
  const platform = usePlatform();
  const coordinator = useRef(new BackInterceptionCoordinator()).current;
  const isAndroid = platform.capabilities?.operatingSystem === 'android';
  const isAndroidRef = useRef(isAndroid);
  isAndroidRef.current = isAndroid;

  const hasOverlay = overlays.openCount > 0;
  useEffect(() => {
    if (!hasOverlay) return undefined;
    return backStack.push(() => overlays.requestBack());
  }, [hasOverlay, backStack, overlays]);

  useEffect(() => {
    const apply = (size: number) => {
      coordinator.request(size > 0, setPlatformBackInterception).catch((error: unknown) => {
        if (isAndroidRef.current) reportPlatformFailure('android_back_interception_failed', error);
      });
    };
    apply(backStack.size());
    return backStack.onSizeChange(apply);
  }, [backStack, coordinator]);

  useEffect(() => {
    const pending = listenPlatformEvent('varnel-platform', 'back', () => {
      if (!backStack.request()) {
        // Nothing wants it: let the platform handle the next back request itself.
        coordinator.request(false, setPlatformBackInterception).catch(() => undefined);
      }
    });
    pending.catch((error: unknown) => {
      if (isAndroidRef.current) reportPlatformFailure('android_back_listener_failed', error);
    });
    return deferredUnsubscribe(pending);
  }, [backStack, coordinator]);

  useEffect(() => {
    const onMouseUp = (event: MouseEvent) => {
      if (event.button !== MOUSE_BACK_BUTTON) return;
      event.preventDefault();
      backStack.request();
    };
    window.addEventListener('mouseup', onMouseUp);
    return () => window.removeEventListener('mouseup', onMouseUp);
  }, [backStack]);

  return null;
}
