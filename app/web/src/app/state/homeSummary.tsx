// The home summary (today's due cards) for the home screen and the navigation badge, fetched again
// when the learner comes back home.

import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { getHomeSummary } from '../../bridge/commands';
import type { HomeSummary } from '../../bridge/types';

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
  if (!summary) return 0;
  return summary.today.scheduledReviews + summary.today.scheduledNew;
}

export function badgeText(count: number): string {
  return count > 999 ? '999+' : String(count);
}

export function badgeDescription(count: number, locale?: string): string {
  return `${count.toLocaleString(locale)} ${count === 1 ? 'card' : 'cards'} due today`;
}
