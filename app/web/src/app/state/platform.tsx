// The platform's capabilities as the frame uses them: pointer and hover from the system, and
// what the core reports (hardware back, haptics, the native file picker).

import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { getPlatformCapabilities } from '../../bridge/commands';
import type { PlatformCapabilities } from '../../bridge/types';
import { reportPlatformFailure } from '../../diagnostics/diagnostics';
import { readSystemPreferences } from '../appearance';

export interface PlatformState {
  coarsePointer: boolean;
  hoverAvailable: boolean;
  hardwareBackAvailable: boolean;
  audioAvailable: boolean;
  hapticsAvailable: boolean;
  nativeFilePickerAvailable: boolean;
  capabilities: PlatformCapabilities | null;
}

const initialPlatform = (): PlatformState => {
  const system = readSystemPreferences();
  return {
    coarsePointer: system.coarsePointer,
    hoverAvailable: system.hoverAvailable,
    hardwareBackAvailable: false,
    audioAvailable: typeof window !== 'undefined' && typeof window.Audio === 'function',
    hapticsAvailable: false,
    nativeFilePickerAvailable: false,
    capabilities: null,
  };
};

const PlatformContext = createContext<PlatformState>(initialPlatform());

export function usePlatform(): PlatformState {
  return useContext(PlatformContext);
}

export function PlatformCapabilitiesProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<PlatformState>(initialPlatform);
  useEffect(() => {
    let active = true;
    getPlatformCapabilities()
      .then((capabilities) => {
        if (!active) return;
        setState((s) => ({
          ...s,
          capabilities,
          hardwareBackAvailable: capabilities.hardwareBackAvailable === true,
          hapticsAvailable: capabilities.services?.haptics?.state === 'available',
          nativeFilePickerAvailable: capabilities.services?.externalFileImport?.state === 'available',
        }));
      })
      .catch((error: unknown) => reportPlatformFailure('platform_initialization_failed', error));
    return () => {
      active = false;
    };
  }, []);
  return <PlatformContext.Provider value={state}>{children}</PlatformContext.Provider>;
}
