// Navigation within the library: the overview, subjects, the flashcards workspaces and decks.
// Leaving practice for the library runs the guards and ends the practice workflow.

import { useCallback, useMemo } from 'react';
import type { FlashcardsWorkspace } from '../../bridge/types';
import { useDeckList } from '../state/deckList';
import type { NavigationCore } from './navigationCore';
import { endPractice, rootRoute, subjectRoot, type FlashcardsRoute, type LibrarySubject, type NavigationState, type Section } from './state';

export function useLibraryNavigation({ navRef, commit, ids, runGuards }: NavigationCore) {
  const { refreshDecksWithToast } = useDeckList();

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

  return useMemo(
    () => ({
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
    }),
    [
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
    ],
  );
}
