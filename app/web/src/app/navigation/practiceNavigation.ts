// Practice navigation: launching practice from a deck, a subject, a scope, a selection or cards,
// returning from it (to where it was launched, or to a chosen target), its analytics hand-off and
// the practice checkpoint.

import { useCallback, useMemo } from 'react';
import { errorMessage } from '../../bridge/errors';
import { useDeckList } from '../state/deckList';
import { useSettingsState } from '../state/settingsState';
import { useToast } from '../ui/toast';
import type { NavigationCore } from './navigationCore';
import {
  currentReturnTarget,
  endPractice,
  resolvePracticeReturn,
  uniqueCardIds,
  type PracticeCursor,
  type PracticeLaunch,
  type PracticeRequest,
  type PracticeWorkflow,
  type ReturnTarget,
  type Section,
  type SelectedPracticeRequest,
} from './state';

export function usePracticeNavigation({ navRef, commit, ids, runGuards }: NavigationCore) {
  const showToast = useToast();
  const { currentSettings } = useSettingsState();
  const { currentDecks, refreshDecks } = useDeckList();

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
        shuffle: currentSettings().practiceShuffle,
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
      await launchPractice({ kind: 'cards', cardIds: unique, shuffle: currentSettings().practiceShuffle });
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
      commit(resolvePracticeReturn(navRef.current, destination, currentDecks(), ids));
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

  return useMemo(
    () => ({
      launchPractice,
      practiceDeck,
      practiceSubject,
      practiceScope,
      practiceSelected,
      practiceCards,
      returnFromPractice,
      choosePracticeDecks,
      viewSessionAnalytics,
      reportPracticeCheckpoint,
    }),
    [
      launchPractice,
      practiceDeck,
      practiceSubject,
      practiceScope,
      practiceSelected,
      practiceCards,
      returnFromPractice,
      choosePracticeDecks,
      viewSessionAnalytics,
      reportPracticeCheckpoint,
    ],
  );
}
