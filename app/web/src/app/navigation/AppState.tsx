// The application state, from focused providers: the settings (state/settingsState), the deck
// list (state/deckList), the guards of unsaved work (state/unsavedWork) and, here, the
// navigation: the initial load, every navigation operation, the back handling and the interface
// checkpoint (checkpointSaving). useAppState gives all of it to the frame and the screens; a
// screen that needs one part may use that part's own hook.

import { createContext, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { AppSettings, DeckSummary, FlashcardsWorkspace, GuidePdfTheme } from '../../bridge/types';
import { DeckListProvider, useDeckList } from '../state/deckList';
import { useRequiredContext } from '../state/requiredContext';
import { SettingsStateProvider, useSettingsState } from '../state/settingsState';
import { UnsavedWorkProvider, useUnsavedWork, type GuardedPlace, type PracticeExitGuard } from '../state/unsavedWork';
import { useToast, type ShowToast } from '../ui/toast';
import { BackStack } from './backStack';
import { useCheckpointSaving } from './checkpointSaving';
import { useInitialLoad } from './initialLoad';
import { useLibraryNavigation } from './libraryNavigation';
import type { NavigationCore } from './navigationCore';
import { usePracticeNavigation } from './practiceNavigation';
import {
  applyNavigate,
  endPractice,
  initialNavigation,
  RequestIds,
  type AnalyticsLaunch,
  type FlashcardsRoute,
  type LibrarySubject,
  type NavigationState,
  type PracticeCursor,
  type PracticeRequest,
  type PracticeWorkflow,
  type ReturnTarget,
  type Section,
} from './state';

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
  saveGuideTheme(theme: GuidePdfTheme): Promise<void>;
  refreshDecks(): Promise<void>;
  showToast: ShowToast;
}

// What the navigation provider holds: everything of AppStateValue but the parts of the focused
// providers.
type NavigationValue = Omit<
  AppStateValue,
  | 'decks'
  | 'refreshDecks'
  | 'savedSettings'
  | 'activeSettings'
  | 'setActiveSettings'
  | 'saveSettingsLocally'
  | 'saveGuideTheme'
  | 'registerPracticeExitGuard'
  | 'setHasUnsavedCard'
  | 'setHasUnsavedSettings'
  | 'showToast'
>;

const NavigationContext = createContext<NavigationValue | null>(null);

export function useAppState(): AppStateValue {
  const navigation = useRequiredContext(NavigationContext, 'application state');
  const settings = useSettingsState();
  const deckList = useDeckList();
  const unsaved = useUnsavedWork();
  const showToast = useToast();
  return useMemo<AppStateValue>(
    () => ({
      ...navigation,
      decks: deckList.decks,
      refreshDecks: deckList.refreshDecks,
      savedSettings: settings.savedSettings,
      activeSettings: settings.activeSettings,
      setActiveSettings: settings.setActiveSettings,
      saveSettingsLocally: settings.saveSettingsLocally,
      saveGuideTheme: settings.saveGuideTheme,
      registerPracticeExitGuard: unsaved.registerPracticeExitGuard,
      setHasUnsavedCard: unsaved.setHasUnsavedCard,
      setHasUnsavedSettings: unsaved.setHasUnsavedSettings,
      showToast,
    }),
    [navigation, settings, deckList, unsaved, showToast],
  );
}

export function AppStateProvider({ children }: { children: ReactNode }) {
  return (
    <SettingsStateProvider>
      <DeckListProvider>
        <UnsavedWorkProvider>
          <NavigationProvider>{children}</NavigationProvider>
        </UnsavedWorkProvider>
      </DeckListProvider>
    </SettingsStateProvider>
  );
}

function NavigationProvider({ children }: { children: ReactNode }) {
  const { refreshDecksWithToast } = useDeckList();
  const unsaved = useUnsavedWork();
  const ids = useRef(new RequestIds()).current;
  const backStack = useRef(new BackStack()).current;

  const [nav, setNav] = useState<NavigationState>(() => initialNavigation(ids));
  const navRef = useRef(nav);
  const commit = useCallback((next: NavigationState) => {
    navRef.current = next;
    setNav(next);
  }, []);

  const { isLoading, fatalError } = useInitialLoad(commit, ids);
  useCheckpointSaving(nav, navRef, !isLoading && !fatalError);

  // Where the learner is, as the guards of unsaved work read it.
  const place = useCallback(
    (): GuardedPlace => ({
      inPractice: navRef.current.practiceWorkflow !== null,
      inSettings: navRef.current.section === 'settings',
    }),
    [],
  );
  const guard = unsaved.runGuards;
  const runGuards = useCallback((withPracticeGuard: boolean) => guard(withPracticeGuard, place), [guard, place]);
  const core: NavigationCore = { navRef, commit, ids, runGuards };
  const library = useLibraryNavigation(core);
  const practice = usePracticeNavigation(core);
  const { returnFromPractice } = practice;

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

  const consume = useCallback(
    (update: (state: NavigationState) => NavigationState) => commit(update(navRef.current)),
    [commit],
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

  const value = useMemo<NavigationValue>(
    () => ({
      section: nav.section,
      activeWorkflow: nav.practiceWorkflow ? 'practice' : null,
      practiceWorkflow: nav.practiceWorkflow,
      flashcardsRoute: nav.flashcardsRoute,
      flashcardsWorkspace: nav.flashcardsRoute.workspace,
      librarySubject: nav.librarySubject,
      analyticsLaunch: nav.analyticsLaunch,
      aiSetupRequest: nav.aiSetupRequest,
      isLoading,
      fatalError,
      finishedPracticeSessions: nav.finishedPracticeSessions,
      backStack,
      navigate,
      ...library,
      ...practice,
      openAiSetup,
      consumePracticeLaunch: () =>
        consume((s) => (s.practiceWorkflow ? { ...s, practiceWorkflow: { ...s.practiceWorkflow, launchRequest: null } } : s)),
      consumePracticeRestore: () =>
        consume((s) =>
          s.practiceWorkflow ? { ...s, practiceWorkflow: { ...s.practiceWorkflow, restoreCheckpoint: null } } : s,
        ),
      consumeAnalyticsLaunch: () => consume((s) => ({ ...s, analyticsLaunch: null })),
      consumeAiSetup: () => consume((s) => ({ ...s, aiSetupRequest: null })),
    }),
    [
      nav,
      isLoading,
      fatalError,
      backStack,
      navigate,
      library,
      practice,
      openAiSetup,
      consume,
    ],
  );

  return <NavigationContext.Provider value={value}>{children}</NavigationContext.Provider>;
}
