// The initial load: the checkpoint, the settings and the deck list together. Only the checkpoint
// may fail (the interface then starts at home); a failure of the others is fatal.

import { useEffect, useState } from 'react';
import { getSettings, getUiCheckpoint } from '../../bridge/commands';
import { errorMessage } from '../../bridge/errors';
import { readDecks, useDeckList } from '../state/deckList';
import { useSettingsState } from '../state/settingsState';
import { restoreFromCheckpoint, type NavigationState, type RequestIds } from './state';

export interface InitialLoad {
  isLoading: boolean;
  fatalError: string | null;
}

// `commit` receives the navigation restored from the checkpoint.
export function useInitialLoad(commit: (state: NavigationState) => void, ids: RequestIds): InitialLoad {
  const { saveSettingsLocally } = useSettingsState();
  const { startDeckRead, currentDecks } = useDeckList();
  const [isLoading, setLoading] = useState(true);
  const [fatalError, setFatalError] = useState<string | null>(null);

  useEffect(() => {
    let active = true;
    const checkpoint = getUiCheckpoint().catch((error: unknown) => {
      console.warn('Unable to restore the device navigation checkpoint:', errorMessage(error));
      return null;
    });
    const adoptDecks = startDeckRead();
    Promise.all([getSettings(), readDecks(), checkpoint])
      .then(([settings, deckList, saved]) => {
        if (!active) return;
        saveSettingsLocally(settings);
        adoptDecks(deckList);
        commit(restoreFromCheckpoint(saved, currentDecks(), ids));
      })
      .catch((error: unknown) => {
        if (active) setFatalError(errorMessage(error));
      })
      .finally(() => {
        if (active) setLoading(false);
      });
    return () => {
      active = false;
    };
  }, [commit, ids, saveSettingsLocally, startDeckRead, currentDecks]);

  return { isLoading, fatalError };
}
