// Whether the AI features are shown: when a provider profile is enabled, or when the learner chose
// to see them without a service. Reloaded when the section changes.

import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { listAiProviderProfiles } from '../../bridge/commands';

export const AI_WITHOUT_SERVICE_KEY = 'varnel.aiFeaturesWithoutService.v1';

export interface AiFeatureState {
  enabled: boolean;
  anyProfile: boolean;
  known: boolean;
  reload(): void;
}

const AiFeatureContext = createContext<AiFeatureState>({ enabled: false, anyProfile: false, known: false, reload: () => undefined });

export function useAiFeatures(): AiFeatureState {
  return useContext(AiFeatureContext);
}

function shownWithoutService(): boolean {
  try {
    return window.localStorage.getItem(AI_WITHOUT_SERVICE_KEY) === 'shown';
  } catch {
    return false;
  }
}

export function AiFeatureProvider({ children, section }: { children: ReactNode; section: string }) {
  const [state, setState] = useState({ enabled: shownWithoutService(), anyProfile: false, known: false });
  const request = useRef(0);
  const reload = useCallback(() => {
    const id = ++request.current;
    listAiProviderProfiles()
      .then((profiles) => {
        if (id !== request.current) return;
        const list = Array.isArray(profiles) ? profiles : [];
        setState({
          enabled: list.some((p) => p?.enabled === true) || shownWithoutService(),
          anyProfile: list.length > 0,
          known: true,
        });
      })
      .catch(() => {
        if (id !== request.current) return;
        setState({ enabled: shownWithoutService(), anyProfile: false, known: true });
      });
  }, []);
  useEffect(() => reload(), [reload, section]);
  const value = useMemo(() => ({ ...state, reload }), [state, reload]);
  return <AiFeatureContext.Provider value={value}>{children}</AiFeatureContext.Provider>;
}
