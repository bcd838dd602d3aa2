// Unsaved work and the guards that protect it: an edited flashcard, unsaved settings and a
// running practice session each ask before the learner leaves them, and the browser's own leave
// confirmation is armed while anything is unsaved.

import { createContext, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useConfirm } from '../ui/overlay';
import { useToast } from '../ui/toast';
import { useRequiredContext } from './requiredContext';
import { useSettingsState } from './settingsState';

export const PRACTICE_EXIT_CONFIRM = {
  title: 'Terminate this practice session?',
  description:
    'Cards you already reviewed are saved and will keep their updated schedules and review history. Leaving now ends this session without showing its summary.',
  confirmLabel: 'Yes, terminate',
  destructive: true,
};
export const PRACTICE_EXIT_FAILED =
  'The practice session could not be ended safely. Resolve the practice error before leaving.';
export const UNSAVED_CARD_CONFIRM = {
  title: 'Discard flashcard changes?',
  description: 'The unsaved changes to this flashcard will be lost.',
  confirmLabel: 'Discard changes',
  destructive: true,
};
export const UNSAVED_SETTINGS_CONFIRM = {
  title: 'Discard settings changes?',
  description:
    'Unsaved preference previews, AI provider metadata, credential entry, and card template edits will be discarded. Saved credentials are unchanged.',
  confirmLabel: 'Discard changes',
  destructive: true,
};

export type PracticeExitGuard = () => Promise<boolean> | boolean;

// Where the learner is when a guard runs, read again after every question asked.
export interface GuardedPlace {
  inPractice: boolean;
  inSettings: boolean;
}

export interface UnsavedWork {
  // Runs the guards in their fixed order: the running practice session (unless a practice
  // launch asks), the edited flashcard, the unsaved settings. False when the learner stays.
  runGuards(withPracticeGuard: boolean, place: () => GuardedPlace): Promise<boolean>;
  registerPracticeExitGuard(guard: PracticeExitGuard): () => void;
  setHasUnsavedCard(value: boolean): void;
  setHasUnsavedSettings(value: boolean): void;
}

const UnsavedWorkContext = createContext<UnsavedWork | null>(null);

export function useUnsavedWork(): UnsavedWork {
  return useRequiredContext(UnsavedWorkContext, 'unsaved-work guard');
}

export function UnsavedWorkProvider({ children }: { children: ReactNode }) {
  const confirm = useConfirm();
  const showToast = useToast();
  const { discardPreview } = useSettingsState();
  const unsavedCard = useRef(false);
  const unsavedSettings = useRef(false);
  const [hasUnsaved, setHasUnsaved] = useState(false);
  const practiceExitGuard = useRef<PracticeExitGuard | null>(null);

  const syncUnsaved = useCallback(() => setHasUnsaved(unsavedCard.current || unsavedSettings.current), []);

  // The browser's own leave confirmation while work is unsaved.
  useEffect(() => {
    if (!hasUnsaved) return undefined;
    const onBeforeUnload = (event: BeforeUnloadEvent) => {
      event.preventDefault();
      event.returnValue = '';
    };
    window.addEventListener('beforeunload', onBeforeUnload);
    return () => window.removeEventListener('beforeunload', onBeforeUnload);
  }, [hasUnsaved]);

  const runGuards = useCallback(
    async (withPracticeGuard: boolean, place: () => GuardedPlace): Promise<boolean> => {
      if (withPracticeGuard && place().inPractice && practiceExitGuard.current) {
        if (!(await confirm(PRACTICE_EXIT_CONFIRM))) return false;
        const guard = practiceExitGuard.current;
        let ended = false;
        try {
          ended = guard ? await guard() : true;
        } catch {
          ended = false;
        }
        if (!ended) {
          showToast('error', PRACTICE_EXIT_FAILED);
          return false;
        }
      }
      if (unsavedCard.current) {
        if (!(await confirm(UNSAVED_CARD_CONFIRM))) return false;
        unsavedCard.current = false;
        syncUnsaved();
      }
      if (unsavedSettings.current && place().inSettings) {
        if (!(await confirm(UNSAVED_SETTINGS_CONFIRM))) return false;
        discardPreview();
        unsavedSettings.current = false;
        syncUnsaved();
      }
      return true;
    },
    [confirm, showToast, discardPreview, syncUnsaved],
  );

  const registerPracticeExitGuard = useCallback((guard: PracticeExitGuard) => {
    practiceExitGuard.current = guard;
    return () => {
      if (practiceExitGuard.current === guard) practiceExitGuard.current = null;
    };
  }, []);

  const setHasUnsavedCard = useCallback(
    (value: boolean) => {
      unsavedCard.current = value;
      syncUnsaved();
    },
    [syncUnsaved],
  );
  const setHasUnsavedSettings = useCallback(
    (value: boolean) => {
      unsavedSettings.current = value;
      syncUnsaved();
    },
    [syncUnsaved],
  );

  const value = useMemo<UnsavedWork>(
    () => ({ runGuards, registerPracticeExitGuard, setHasUnsavedCard, setHasUnsavedSettings }),
    [runGuards, registerPracticeExitGuard, setHasUnsavedCard, setHasUnsavedSettings],
  );
  return <UnsavedWorkContext.Provider value={value}>{children}</UnsavedWorkContext.Provider>;
}
