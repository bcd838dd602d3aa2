// The application state: the initial load of settings, decks and checkpoint, every navigation
// operation with the guards that protect unsaved work, the back handling and the interface
// checkpoint, saved 300 ms after a change and at once when the application leaves the
// foreground.

import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import { getSettings, getUiCheckpoint, listDecks, saveSettings, saveUiCheckpoint } from '../../bridge/commands';
import { errorCode, errorMessage } from '../../bridge/errors';
import { deferredUnsubscribe, subscribeLifecycle } from '../../bridge/library';
import type { AppSettings, DeckSummary, FlashcardsWorkspace, UiCheckpoint } from '../../bridge/types';
import { DEFAULT_SETTINGS, normalizeSettings } from '../settings';
import { useConfirm } from '../ui/overlay';
import { useToast, type ShowToast } from '../ui/toast';
import { BackStack } from './backStack';
import {
  applyNavigate,
  buildCheckpoint,
  currentReturnTarget,
  endPractice,
  initialNavigation,
  resolvePracticeReturn,
  restoreFromCheckpoint,
  RequestIds,
  rootRoute,
  subjectRoot,
  uniqueCardIds,
  type AnalyticsLaunch,
  type FlashcardsRoute,
  type LibrarySubject,
  type NavigationState,
  type PracticeCursor,
  type PracticeLaunch,
  type PracticeRequest,
  type SelectedPracticeRequest,
  type PracticeWorkflow,
  type ReturnTarget,
  type Section,
} from './state';

export const CHECKPOINT_DELAY_MS = 300;

// The deck list. A build without the deck commands has no decks to list: its refusal as an
// unknown command reads as an empty library rather than a library that cannot be opened.
async function readDecks(): Promise<DeckSummary[]> {
  try {
    return await listDecks();
  } catch (error) {
    if (errorCode(error) === 'unknown_native_command') return [];
    throw error;
  }
}
export const SAVE_NOW_PHASES = new Set(['background', 'suspending', 'termination_requested']);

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

type PracticeExitGuard = () => Promise<boolean> | boolean;

export interface AppStateValue {
  section: Section;
  activeWorkflow: 'practice' | null;
  practiceWorkflow: PracticeWorkflow | null;
  flashcardsRoute: FlashcardsRoute;
  flashcardsWorkspace: FlashcardsWorkspace;
  decks: DeckSummary[];
  savedSettings: AppSettings;
  activeSettings: AppSettings;
  librarySubject: LibrarySubject;
  analyticsLaunch: AnalyticsLaunch | null;
  aiSetupRequest: NavigationState['aiSetupRequest'];
  isLoading: boolean;
  fatalError: string | null;
  finishedPracticeSessions: number;
  backStack: BackStack;

  navigate(section: Section): Promise<void>;
  openLibrary(target?: { deckId?: string; subjectId?: string | null }): Promise<void>;
  openSubject(subjectId: string, view?: Section): Promise<void>;
  chooseLibrarySubject(subject: LibrarySubject): void;
  recordLibrarySubject(subject: LibrarySubject): void;
  openSearch(): Promise<void>;
  openAllCards(): Promise<void>;
  navigateFlashcardsWorkspace(workspace: FlashcardsWorkspace): Promise<void>;
  openFlashcardsDeck(deckId: string, returnSelection?: string[] | null): Promise<void>;
  recordLibraryDeck(deckId: string | null): void;
  openAnalyticsTagSearch(tagId: string): Promise<void>;
  returnToFlashcardsLibrary(): void;
  practiceDeck(deckId: string): Promise<void>;
  practiceSubject(subjectId: string): Promise<void>;
  practiceScope(deckIds: string[], tagIds: string[]): Promise<void>;
  practiceSelected(request: Record<string, unknown>, selection: string[]): Promise<void>;
  practiceCards(cardIds: string[]): Promise<void>;
  launchPractice(launch: PracticeRequest, returnTarget?: ReturnTarget): Promise<void>;
  returnFromPractice(target?: ReturnTarget): Promise<void>;
  choosePracticeDecks(): Promise<void>;
  viewSessionAnalytics(sessionId: string, deckIds: string[]): Promise<void>;
  openAiSetup(service?: string): Promise<void>;
  reportPracticeCheckpoint(cursor: PracticeCursor | null): void;
  consumePracticeLaunch(): void;
  consumePracticeRestore(): void;
  consumeAnalyticsLaunch(): void;
  consumeAiSetup(): void;
  registerPracticeExitGuard(guard: PracticeExitGuard): () => void;
  setHasUnsavedCard(value: boolean): void;
  setHasUnsavedSettings(value: boolean): void;
  setActiveSettings(settings: AppSettings): void;
  saveSettingsLocally(settings: AppSettings): void;
  saveGuideTheme(theme: string): Promise<void>;
  refreshDecks(): Promise<void>;
  showToast: ShowToast;
}

const AppStateContext = createContext<AppStateValue | null>(null);

export function useAppState(): AppStateValue {
  const value = useContext(AppStateContext);
  if (!value) throw new Error('The application state is missing.');
  return value;
}

export function AppStateProvider({ children }: { children: ReactNode }) {
  const confirm = useConfirm();
  const showToast = useToast();
  const ids = useRef(new RequestIds()).current;
  const backStack = useRef(new BackStack()).current;

  const [nav, setNav] = useState<NavigationState>(() => initialNavigation(ids));
  const navRef = useRef(nav);
  const commit = useCallback((next: NavigationState) => {
    navRef.current = next;
    setNav(next);
  }, []);

  const [decks, setDecks] = useState<DeckSummary[]>([]);
  const decksRef = useRef<DeckSummary[]>([]);
  const deckRequest = useRef(0);
  const [savedSettings, setSavedSettings] = useState<AppSettings>(DEFAULT_SETTINGS);
  const [previewSettings, setPreviewSettings] = useState<AppSettings | null>(null);
  const savedSettingsRef = useRef<AppSettings>(DEFAULT_SETTINGS);
  const [isLoading, setLoading] = useState(true);
  const [fatalError, setFatalError] = useState<string | null>(null);
  const unsavedCard = useRef(false);
  const unsavedSettings = useRef(false);
  const [hasUnsaved, setHasUnsaved] = useState(false);
  const practiceExitGuard = useRef<PracticeExitGuard | null>(null);

  const syncUnsaved = () => setHasUnsaved(unsavedCard.current || unsavedSettings.current);

  const adoptDecks = (list: DeckSummary[]) => {
    decksRef.current = list;
    setDecks(list);
  };

  // Initial load: checkpoint, settings and decks together; only the checkpoint may fail.
  useEffect(() => {
    let active = true;
    const checkpoint = getUiCheckpoint().catch((error: unknown) => {
      console.warn('Unable to restore the device navigation checkpoint:', errorMessage(error));
      return null;
    });
    const request = ++deckRequest.current;
    Promise.all([getSettings(), readDecks(), checkpoint])
      .then(([settings, deckList, saved]) => {
        if (!active) return;
        const normalized = normalizeSettings(settings);
        savedSettingsRef.current = normalized;
        setSavedSettings(normalized);
        if (request === deckRequest.current) adoptDecks(deckList);
        commit(restoreFromCheckpoint(saved as UiCheckpoint | null, decksRef.current, ids));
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
  }, [commit, ids]);

  const refreshDecks = useCallback(async () => {
    const request = ++deckRequest.current;
    const list = await readDecks();
    if (request === deckRequest.current) adoptDecks(list);
  }, []);

  const refreshDecksWithToast = useCallback(
    (prefix = '') => {
      refreshDecks().catch((error: unknown) => showToast('error', `${prefix}${errorMessage(error)}`));
    },
    [refreshDecks, showToast],
  );

  // Checkpoint saving.
  const saveCheckpointNow = useCallback((failureText: string) => {
    saveUiCheckpoint(buildCheckpoint(navRef.current)).catch((error: unknown) =>
      console.warn(failureText, errorMessage(error)),
    );
  }, []);

  const skipFirstSave = useRef(true);
  useEffect(() => {
    if (isLoading || fatalError) return undefined;
    if (skipFirstSave.current) {
      skipFirstSave.current = false;
      return undefined;
    }
    const timer = setTimeout(
      () => saveCheckpointNow('Unable to save the device navigation checkpoint:'),
      CHECKPOINT_DELAY_MS,
    );
    return () => clearTimeout(timer);
  }, [nav.section, nav.flashcardsRoute, nav.practiceWorkflow, nav.practiceCursor, isLoading, fatalError, saveCheckpointNow]);

  useEffect(() => {
    if (isLoading || fatalError) return undefined;
    const pending = subscribeLifecycle((payload) => {
      if (payload && SAVE_NOW_PHASES.has(payload.phase)) {
        saveCheckpointNow('Unable to save the lifecycle navigation checkpoint:');
      }
    });
    pending.catch((error: unknown) => console.warn('Unable to observe application lifecycle:', errorMessage(error)));
    return deferredUnsubscribe(pending);
  }, [isLoading, fatalError, saveCheckpointNow]);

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

  // Guards, in their fixed order. Practice launches skip the practice guard.
  const runGuards = useCallback(
    async (withPracticeGuard: boolean): Promise<boolean> => {
      const current = navRef.current;
      if (withPracticeGuard && current.practiceWorkflow && practiceExitGuard.current) {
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
      if (unsavedSettings.current && navRef.current.section === 'settings') {
        if (!(await confirm(UNSAVED_SETTINGS_CONFIRM))) return false;
        setPreviewSettings(null);
        unsavedSettings.current = false;
        syncUnsaved();
      }
      return true;
    },
    [confirm, showToast],
  );

  const navigate = useCallback(
    async (section: Section) => {
      const before = navRef.current;
      if (before.practiceWorkflow && (section === 'home' || section === 'review')) return;
      if (section === before.section && section !== 'decks' && !before.practiceWorkflow) return;
      if (!(await runGuards(true))) return;
      const result = applyNavigate(navRef.current, section, ids);
      if (!result) return;
      commit(result.state);
      if (result.refreshDecks) refreshDecksWithToast();
    },
    [commit, ids, refreshDecksWithToast, runGuards],
  );

  const goToDecks = useCallback(
    async (route: (state: NavigationState) => FlashcardsRoute, subject?: LibrarySubject, refresh = true) => {
      if (!(await runGuards(true))) return;
      let next = endPractice(navRef.current);
      if (subject) next = { ...next, librarySubject: subject };
      next = { ...next, flashcardsRoute: route(next), section: 'decks' };
      commit(next);
      if (refresh) refreshDecksWithToast();
    },
    [commit, refreshDecksWithToast, runGuards],
  );

  const openLibrary = useCallback(
    async (target?: { deckId?: string; subjectId?: string | null }) => {
      if (target?.deckId) {
        const deckId = target.deckId;
        await goToDecks(() => ({ requestId: ids.next(), workspace: 'decks', view: 'deck', deckId }), undefined, false);
        return;
      }
      if (target && 'subjectId' in target) {
        const subject: LibrarySubject =
          target.subjectId === null || target.subjectId === undefined
            ? { kind: 'none' }
            : { kind: 'subject', subjectId: target.subjectId };
        await goToDecks((s) => subjectRoot(ids, s.librarySubject), subject);
        return;
      }
      if (!(await runGuards(true))) return;
      commit({ ...endPractice(navRef.current), librarySubject: { kind: 'all' }, section: 'overview' });
    },
    [commit, goToDecks, ids, runGuards],
  );

  const openSubject = useCallback(
    async (subjectId: string, view: Section = 'decks') => {
      if (view === 'decks') {
        await openLibrary({ subjectId });
        return;
      }
      if (!(await runGuards(true))) return;
      commit({ ...endPractice(navRef.current), librarySubject: { kind: 'subject', subjectId }, section: view });
    },
    [commit, openLibrary, runGuards],
  );

  const chooseLibrarySubject = useCallback(
    (subject: LibrarySubject) => {
      const current = navRef.current;
      let next: NavigationState = { ...current, librarySubject: subject };
      if (current.section === 'decks') next = { ...next, flashcardsRoute: subjectRoot(ids, subject) };
      commit(next);
    },
    [commit, ids],
  );

  const recordLibrarySubject = useCallback(
    (subject: LibrarySubject) => commit({ ...navRef.current, librarySubject: subject }),
    [commit],
  );

  const openSearch = useCallback(
    () => goToDecks(() => rootRoute(ids, 'search'), { kind: 'all' }),
    [goToDecks, ids],
  );
  const openAllCards = useCallback(() => goToDecks(() => rootRoute(ids, 'decks'), { kind: 'all' }), [goToDecks, ids]);
  const navigateFlashcardsWorkspace = useCallback(
    (workspace: FlashcardsWorkspace) => goToDecks(() => rootRoute(ids, workspace)),
    [goToDecks, ids],
  );
  const openFlashcardsDeck = useCallback(
    (deckId: string, returnSelection?: string[] | null) =>
      goToDecks(
        (s) => ({
          requestId: ids.next(),
          workspace: s.flashcardsRoute.workspace,
          view: 'deck',
          deckId,
          returnDeckSelection: returnSelection ?? null,
        }),
        undefined,
        false,
      ),
    [goToDecks, ids],
  );
  const recordLibraryDeck = useCallback(
    (deckId: string | null) => {
      const current = navRef.current;
      const route: FlashcardsRoute =
        deckId === null
          ? { requestId: ids.next(), workspace: current.flashcardsRoute.workspace, view: 'root' }
          : { requestId: ids.next(), workspace: current.flashcardsRoute.workspace, view: 'deck', deckId };
      commit({ ...current, flashcardsRoute: route });
    },
    [commit, ids],
  );
  const openAnalyticsTagSearch = useCallback(
    (tagId: string) =>
      goToDecks(() => ({
        ...rootRoute(ids, 'search'),
        analyticsSearchLaunch: { requestId: ids.next(), source: 'analytics', tagIds: [tagId] },
      })),
    [goToDecks, ids],
  );
  const returnToFlashcardsLibrary = useCallback(() => {
    const current = navRef.current;
    const route = rootRoute(ids, current.flashcardsRoute.workspace);
    route.restoreDeckSelection = current.flashcardsRoute.returnDeckSelection ?? null;
    commit({ ...current, flashcardsRoute: route });
  }, [commit, ids]);

  const launchPractice = useCallback(
    async (launch: PracticeRequest, returnTarget?: ReturnTarget) => {
      if (!(await runGuards(false))) return;
      const current = navRef.current;
      const workflow: PracticeWorkflow = {
        kind: 'practice',
        launchRequest: { ...launch, requestId: ids.next() } as PracticeLaunch,
        restoreCheckpoint: null,
        returnTarget: returnTarget ?? current.practiceWorkflow?.returnTarget ?? currentReturnTarget(current),
      };
      commit({ ...endPractice(current), practiceWorkflow: workflow });
    },
    [commit, ids, runGuards],
  );

  const practiceDeck = useCallback(
    (deckId: string) =>
      launchPractice({ kind: 'selected', deckIds: [deckId], tagIds: [], shuffle: true, mode: 'extra' }),
    [launchPractice],
  );
  const practiceSubject = useCallback(
    (subjectId: string) =>
      launchPractice({ kind: 'selected', subjectIds: [subjectId], deckIds: [], tagIds: [], shuffle: true, mode: 'extra' }),
    [launchPractice],
  );
  const practiceScope = useCallback(
    (deckIds: string[], tagIds: string[]) =>
      launchPractice({
        kind: 'selected',
        deckIds,
        tagIds,
        shuffle: savedSettingsRef.current.practiceShuffle,
        mode: 'scheduled',
      }),
    [launchPractice],
  );
  const practiceSelected = useCallback(
    (request: Record<string, unknown>, selection: string[]) =>
      launchPractice(
        { deckIds: [], tagIds: [], shuffle: true, mode: 'extra', ...request, kind: 'selected' } as SelectedPracticeRequest,
        { section: 'decks', flashcardsWorkspace: 'decks', deckId: null, deckSelection: selection },
      ),
    [launchPractice],
  );
  const practiceCards = useCallback(
    async (cardIds: string[]) => {
      const unique = uniqueCardIds(cardIds);
      if (unique.length === 0) return;
      await launchPractice({ kind: 'cards', cardIds: unique, shuffle: savedSettingsRef.current.practiceShuffle });
    },
    [launchPractice],
  );

  const returnFromPractice = useCallback(
    async (target?: ReturnTarget) => {
      const current = navRef.current;
      const destination = target ?? current.practiceWorkflow?.returnTarget ?? {
        section: 'home' as Section,
        flashcardsWorkspace: null,
        deckId: null,
      };
      commit(endPractice(current));
      if (destination.section === 'decks') {
        try {
          await refreshDecks();
        } catch (error) {
          showToast('error', `Deck selection could not be refreshed: ${errorMessage(error)}`);
        }
      }
      commit(resolvePracticeReturn(navRef.current, destination, decksRef.current, ids));
    },
    [commit, ids, refreshDecks, showToast],
  );

  const choosePracticeDecks = useCallback(async () => {
    const target = navRef.current.practiceWorkflow?.returnTarget;
    await returnFromPractice({
      section: 'decks',
      flashcardsWorkspace: 'decks',
      deckId: null,
      deckSelection: target?.deckSelection ?? null,
    });
  }, [returnFromPractice]);

  const viewSessionAnalytics = useCallback(
    async (sessionId: string, deckIds: string[]) => {
      const current = endPractice(navRef.current);
      commit({
        ...current,
        section: 'analytics',
        lastAnalytics: { range: '7d', deckIds, tagIds: [] },
        analyticsLaunch: { requestId: ids.next(), range: '7d', deckIds, tagIds: [], highlightedSessionId: sessionId },
      });
    },
    [commit, ids],
  );

  const openAiSetup = useCallback(
    async (service?: string) => {
      if (!(await runGuards(true))) return;
      commit({
        ...endPractice(navRef.current),
        section: 'settings',
        aiSetupRequest: { requestId: ids.next(), service: service ?? null },
      });
    },
    [commit, ids, runGuards],
  );

  const reportPracticeCheckpoint = useCallback(
    (cursor: PracticeCursor | null) => {
      const current = navRef.current;
      if (cursor === null && current.practiceCursor !== null) {
        commit({ ...current, practiceCursor: null, finishedPracticeSessions: current.finishedPracticeSessions + 1 });
      } else {
        commit({ ...current, practiceCursor: cursor });
      }
    },
    [commit],
  );

  const consume = useCallback(
    (update: (state: NavigationState) => NavigationState) => commit(update(navRef.current)),
    [commit],
  );

  const registerPracticeExitGuard = useCallback((guard: PracticeExitGuard) => {
    practiceExitGuard.current = guard;
    return () => {
      if (practiceExitGuard.current === guard) practiceExitGuard.current = null;
    };
  }, []);

  const saveSettingsLocally = useCallback((settings: AppSettings) => {
    const normalized = normalizeSettings(settings);
    savedSettingsRef.current = normalized;
    setSavedSettings(normalized);
    setPreviewSettings(null);
  }, []);

  const saveGuideTheme = useCallback(
    async (theme: string) => {
      try {
        const saved = await saveSettings({ ...savedSettingsRef.current, guidePdfTheme: theme });
        saveSettingsLocally(saved);
      } catch (error) {
        showToast('error', errorMessage(error));
      }
    },
    [saveSettingsLocally, showToast],
  );

  // Back handling: while away from home, or while practice runs, back goes home (through the
  // guards) or ends practice.
  const awayFromHome = nav.section !== 'home' || nav.practiceWorkflow !== null;
  useEffect(() => {
    if (!awayFromHome) return undefined;
    return backStack.push(() => {
      if (navRef.current.practiceWorkflow) {
        void (async () => {
          if (!(await runGuards(true))) return;
          await returnFromPractice();
        })();
      } else {
        void navigate('home');
      }
      return true;
    });
  }, [awayFromHome, backStack, navigate, returnFromPractice, runGuards]);

  const value = useMemo<AppStateValue>(
    () => ({
      section: nav.section,
      activeWorkflow: nav.practiceWorkflow ? 'practice' : null,
      practiceWorkflow: nav.practiceWorkflow,
      flashcardsRoute: nav.flashcardsRoute,
      flashcardsWorkspace: nav.flashcardsRoute.workspace,
      decks,
      savedSettings,
      activeSettings: previewSettings ?? savedSettings,
      librarySubject: nav.librarySubject,
      analyticsLaunch: nav.analyticsLaunch,
      aiSetupRequest: nav.aiSetupRequest,
      isLoading,
      fatalError,
      finishedPracticeSessions: nav.finishedPracticeSessions,
      backStack,
      navigate,
      openLibrary,
      openSubject,
      chooseLibrarySubject,
      recordLibrarySubject,
      openSearch,
      openAllCards,
      navigateFlashcardsWorkspace,
      openFlashcardsDeck,
      recordLibraryDeck,
      openAnalyticsTagSearch,
      returnToFlashcardsLibrary,
      practiceDeck,
      practiceSubject,
      practiceScope,
      practiceSelected,
      practiceCards,
      launchPractice,
      returnFromPractice,
      choosePracticeDecks,
      viewSessionAnalytics,
      openAiSetup,
      reportPracticeCheckpoint,
      consumePracticeLaunch: () =>
        consume((s) => (s.practiceWorkflow ? { ...s, practiceWorkflow: { ...s.practiceWorkflow, launchRequest: null } } : s)),
      consumePracticeRestore: () =>
        consume((s) =>
          s.practiceWorkflow ? { ...s, practiceWorkflow: { ...s.practiceWorkflow, restoreCheckpoint: null } } : s,
        ),
      consumeAnalyticsLaunch: () => consume((s) => ({ ...s, analyticsLaunch: null })),
      consumeAiSetup: () => consume((s) => ({ ...s, aiSetupRequest: null })),
      registerPracticeExitGuard,
      setHasUnsavedCard: (v: boolean) => {
        unsavedCard.current = v;
        syncUnsaved();
      },
      setHasUnsavedSettings: (v: boolean) => {
        unsavedSettings.current = v;
        syncUnsaved();
      },
      setActiveSettings: (settings: AppSettings) => setPreviewSettings(settings),
      saveSettingsLocally,
      saveGuideTheme,
      refreshDecks,
      showToast,
    }),
    [
      nav,
      decks,
      savedSettings,
      previewSettings,
      isLoading,
      fatalError,
      backStack,
      navigate,
      openLibrary,
      openSubject,
      chooseLibrarySubject,
      recordLibrarySubject,
      openSearch,
      openAllCards,
      navigateFlashcardsWorkspace,
      openFlashcardsDeck,
      recordLibraryDeck,
      openAnalyticsTagSearch,
      returnToFlashcardsLibrary,
      practiceDeck,
      practiceSubject,
      practiceScope,
      practiceSelected,
      practiceCards,
      launchPractice,
      returnFromPractice,
      choosePracticeDecks,
      viewSessionAnalytics,
      openAiSetup,
      reportPracticeCheckpoint,
      consume,
      registerPracticeExitGuard,
      saveSettingsLocally,
      saveGuideTheme,
      refreshDecks,
      showToast,
    ],
  );

  return <AppStateContext.Provider value={value}>{children}</AppStateContext.Provider>;
}
