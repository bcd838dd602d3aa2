// Applies the appearance of the active settings and the system preferences to the document.

import { useEffect, useLayoutEffect, useState, type ReactNode } from 'react';
import type { AppSettings } from '../../bridge/types';
import { applyAppearance, computeAppearance, readSystemPreferences, SYSTEM_QUERIES } from '../appearance';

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
