// Shared states of the frame, one provider each: platform capabilities, AI features, layout
// mode, appearance and the home summary.

import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { getHomeSummary, listAiProviderProfiles } from '../bridge/commands';
import { getPlatformCapabilities, type PlatformCapabilities } from '../bridge/library';
import type { AppSettings, HomeSummary } from '../bridge/types';
import { reportPlatformFailure } from '../diagnostics/diagnostics';
import { applyAppearance, computeAppearance, readSystemPreferences, SYSTEM_QUERIES } from './appearance';

// Platform capabilities ------------------------------------------------------------------------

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

// AI features ----------------------------------------------------------------------------------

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

// Layout mode ----------------------------------------------------------------------------------

export type LayoutMode = 'compact' | 'medium' | 'wide';

export function layoutModeFor(width: number): LayoutMode {
  if (width < 760) return 'compact';
  if (width < 1180) return 'medium';
  return 'wide';
}

const LayoutContext = createContext<LayoutMode>('wide');

export function useLayoutMode(): LayoutMode {
  return useContext(LayoutContext);
}

export function LayoutModeProvider({ children }: { children: ReactNode }) {
  const [mode, setMode] = useState<LayoutMode>(() => layoutModeFor(window.innerWidth));
  const platform = usePlatform();
  useEffect(() => {
    const onResize = () => setMode(layoutModeFor(window.innerWidth));
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  useEffect(() => {
    const root = document.documentElement;
    root.setAttribute('data-layout-mode', mode);
    root.setAttribute('data-input-mode', platform.coarsePointer ? 'coarse' : 'fine');
  }, [mode, platform.coarsePointer]);
  return <LayoutContext.Provider value={mode}>{children}</LayoutContext.Provider>;
}

// Appearance -----------------------------------------------------------------------------------

export function AppearanceProvider({ settings, children }: { settings: AppSettings; children: ReactNode }) {
  const [system, setSystem] = useState(readSystemPreferences);
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return undefined;
    const lists = SYSTEM_QUERIES.map((q) => window.matchMedia(q));
    const onChange = () => setSystem(readSystemPreferences());
    lists.forEach((l) => l.addEventListener?.('change', onChange));
    return () => lists.forEach((l) => l.removeEventListener?.('change', onChange));
  }, []);
  // Applied during the commit, so no frame is ever painted in the previous appearance.
  useLayoutEffect(() => {
    applyAppearance(document.documentElement, computeAppearance(settings, system));
  }, [settings, system]);
  return <>{children}</>;
}

// Home summary ---------------------------------------------------------------------------------

const HomeSummaryContext = createContext<HomeSummary | null>(null);

export function useHomeSummary(): HomeSummary | null {
  return useContext(HomeSummaryContext);
}

export function HomeSummaryProvider({ children, section }: { children: ReactNode; section: string }) {
  const [summary, setSummary] = useState<HomeSummary | null>(null);
  const request = useRef(0);
  useEffect(() => {
    if (section !== 'home' && summary !== null) return;
    const id = ++request.current;
    getHomeSummary()
      .then((s) => {
        if (id === request.current) setSummary(s);
      })
      .catch(() => undefined);
    // Refreshed when the learner comes back home.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [section]);
  return <HomeSummaryContext.Provider value={summary}>{children}</HomeSummaryContext.Provider>;
}

export function dueToday(summary: HomeSummary | null): number {
  if (!summary?.today) return 0;
  const reviews = Number(summary.today.scheduledReviews) || 0;
  const fresh = Number(summary.today.scheduledNew) || 0;
  return reviews + fresh;
}

export function badgeText(count: number): string {
  return count > 999 ? '999+' : String(count);
}

export function badgeDescription(count: number, locale?: string): string {
  return `${count.toLocaleString(locale)} ${count === 1 ? 'card' : 'cards'} due today`;
}
