// The library's deck list as the frame holds it. Reads may overlap; only the answer of the latest
// read is taken.

import { createContext, useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { listDecks } from '../../bridge/commands';
import { errorMessage } from '../../bridge/errors';
import type { DeckSummary } from '../../bridge/types';
import { useToast } from '../ui/toast';
import { useRequiredContext } from './requiredContext';

// The library's decks, as list_decks answers them.
export function readDecks(): Promise<DeckSummary[]> {
  return listDecks();
}

export interface DeckListState {
  decks: DeckSummary[];
  // The list as of now, for callbacks that run between renders.
  currentDecks(): DeckSummary[];
  // Starts a read; the returned function takes its answer unless a later read started since.
  startDeckRead(): (list: DeckSummary[]) => void;
  refreshDecks(): Promise<void>;
  // Refreshes and shows a failure as an error toast, after `prefix`.
  refreshDecksWithToast(prefix?: string): void;
}

const DeckListContext = createContext<DeckListState | null>(null);

export function useDeckList(): DeckListState {
  return useRequiredContext(DeckListContext, 'deck list');
}

export function DeckListProvider({ children }: { children: ReactNode }) {
  const showToast = useToast();
  const [decks, setDecks] = useState<DeckSummary[]>([]);
  const decksRef = useRef<DeckSummary[]>([]);
  const latestRead = useRef(0);

  const currentDecks = useCallback(() => decksRef.current, []);
  const startDeckRead = useCallback(() => {
    const read = ++latestRead.current;
    return (list: DeckSummary[]) => {
      if (read !== latestRead.current) return;
      decksRef.current = list;
      setDecks(list);
    };
  }, []);

  const refreshDecks = useCallback(async () => {
    const adopt = startDeckRead();
    adopt(await readDecks());
  }, [startDeckRead]);

  const refreshDecksWithToast = useCallback(
    (prefix = '') => {
      refreshDecks().catch((error: unknown) => showToast('error', `${prefix}${errorMessage(error)}`));
    },
    [refreshDecks, showToast],
  );

  const value = useMemo<DeckListState>(
    () => ({ decks, currentDecks, startDeckRead, refreshDecks, refreshDecksWithToast }),
    [decks, currentDecks, startDeckRead, refreshDecks, refreshDecksWithToast],
  );
  return <DeckListContext.Provider value={value}>{children}</DeckListContext.Provider>;
}
