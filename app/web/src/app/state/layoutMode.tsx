// The layout mode from the window width, and the input mode from the pointer, both written on the
// document element for the style sheet.

import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { usePlatform } from './platform';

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
