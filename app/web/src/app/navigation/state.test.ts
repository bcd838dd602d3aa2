import { describe, expect, it } from 'vitest';
import type { DeckSummary } from '../../bridge/types';
import {
  applyNavigate,
  buildCheckpoint,
  destinationOf,
  initialNavigation,
  RequestIds,
  resolvePracticeReturn,
  restoreFromCheckpoint,
  uniqueCardIds,
  type NavigationState,
} from './state';

const deck = (id: string, revision = 1, archivedAt: number | null = null): DeckSummary => ({
  id,
  name: id,
  description: '',
  sourceNoteCount: 0,
  generatedCardCount: 0,
  studyableDueCount: 0,
  archivedAt,
  createdAt: 0,
  updatedAt: 0,
  revision,
});
const DECKS = [deck('d1'), deck('d2', 4), deck('d3', 1, 99)];

describe('restoring the checkpoint', () => {
  it.each([
    [{ section: 'lessons' }, 'overview'],
    [{ section: 'podcasts' }, 'overview'],
    [{ section: 'study-guides' }, 'overview'],
    [{ section: 'documents' }, 'overview'],
    [{ section: 'notes' }, 'notes'],
    [{ section: 'settings' }, 'settings'],
    [{ section: 'nowhere' }, 'home'],
  ])('%j restores to %s', (checkpoint, section) => {
    expect(restoreFromCheckpoint(checkpoint, DECKS, new RequestIds()).section).toBe(section);
  });

  it('opens a saved deck that still exists', () => {
    const state = restoreFromCheckpoint({ section: 'decks', flashcardsWorkspace: 'decks', deckId: 'd2' }, DECKS, new RequestIds());
    expect(state.flashcardsRoute).toMatchObject({ view: 'deck', deckId: 'd2', workspace: 'decks' });
  });

  it('falls back to the saved workspace root when the deck was deleted', () => {
    const state = restoreFromCheckpoint({ section: 'decks', flashcardsWorkspace: 'search', deckId: 'gone' }, DECKS, new RequestIds());
    expect(state.section).toBe('decks');
    expect(state.flashcardsRoute).toMatchObject({ view: 'root', workspace: 'search' });
  });

  it('resumes practice with its cursor and a return target resolved against the decks', () => {
    const state = restoreFromCheckpoint(
      {
        section: 'home',
        practice: {
          sessionId: 's1',
          position: 4,
          revealed: true,
          returnTarget: { section: 'decks', flashcardsWorkspace: 'decks', deckId: 'gone' },
        },
      },
      DECKS,
      new RequestIds(),
    );
    expect(state.practiceCursor).toEqual({ sessionId: 's1', position: 4, revealed: true });
    expect(state.practiceWorkflow?.launchRequest).toBeNull();
    expect(state.practiceWorkflow?.returnTarget).toEqual({ section: 'decks', flashcardsWorkspace: 'decks', deckId: null });
  });

  it('issues an analytics launch from a saved analytics filter', () => {
    const state = restoreFromCheckpoint(
      { section: 'analytics', analytics: { range: '90d', deckIds: ['d1'], tagIds: [] } },
      DECKS,
      new RequestIds(),
    );
    expect(state.analyticsLaunch).toMatchObject({ range: '90d', deckIds: ['d1'], tagIds: [] });
  });
});

describe('building the checkpoint', () => {
  it('holds the workspace and deck only on decks, practice only with a cursor, analytics only there', () => {
    const ids = new RequestIds();
    const base = initialNavigation(ids);
    expect(buildCheckpoint(base)).toEqual({ section: 'home' });
    const onDeck: NavigationState = {
      ...base,
      section: 'decks',
      flashcardsRoute: { requestId: 9, workspace: 'decks', view: 'deck', deckId: 'd1' },
    };
    expect(buildCheckpoint(onDeck)).toEqual({ section: 'decks', flashcardsWorkspace: 'decks', deckId: 'd1' });
    const practising: NavigationState = {
      ...base,
      section: 'notes',
      practiceWorkflow: {
        kind: 'practice',
        launchRequest: null,
        restoreCheckpoint: null,
        returnTarget: { section: 'notes', flashcardsWorkspace: null, deckId: null },
      },
    };
    expect(buildCheckpoint(practising)).toEqual({ section: 'notes' });
    expect(buildCheckpoint({ ...practising, practiceCursor: { sessionId: 's', position: 2, revealed: false } })).toEqual({
      section: 'notes',
      practice: {
        sessionId: 's',
        position: 2,
        revealed: false,
        returnTarget: { section: 'notes', flashcardsWorkspace: null, deckId: null },
      },
    });
    expect(buildCheckpoint({ ...base, section: 'analytics' }).analytics).toEqual({ range: '30d', deckIds: [], tagIds: [] });
  });
});

describe('navigate', () => {
  const ids = new RequestIds();
  const practising = (): NavigationState => ({
    ...initialNavigation(ids),
    section: 'notes',
    practiceWorkflow: {
      kind: 'practice',
      launchRequest: null,
      restoreCheckpoint: null,
      returnTarget: { section: 'notes', flashcardsWorkspace: null, deckId: null },
    },
    practiceCursor: { sessionId: 's', position: 0, revealed: false },
  });

  it('ignores home and review while practice runs', () => {
    expect(applyNavigate(practising(), 'home', ids)).toBeNull();
    expect(applyNavigate(practising(), 'review', ids)).toBeNull();
  });

  it('does nothing for the current section unless it is decks', () => {
    const state = { ...initialNavigation(ids), section: 'notes' as const };
    expect(applyNavigate(state, 'notes', ids)).toBeNull();
    expect(applyNavigate({ ...state, section: 'decks' }, 'decks', ids)).not.toBeNull();
  });

  it('ends practice and counts the finished session', () => {
    const result = applyNavigate(practising(), 'notes', ids)!;
    expect(result.state.practiceWorkflow).toBeNull();
    expect(result.state.finishedPracticeSessions).toBe(1);
  });

  it('launches analytics for 30 days and refreshes decks on the deck list', () => {
    const analytics = applyNavigate(initialNavigation(ids), 'analytics', ids)!;
    expect(analytics.state.analyticsLaunch).toMatchObject({ range: '30d', deckIds: [], tagIds: [] });
    const decks = applyNavigate({ ...initialNavigation(ids), librarySubject: { kind: 'subject', subjectId: 'sub' } }, 'decks', ids)!;
    expect(decks.refreshDecks).toBe(true);
    expect(decks.state.flashcardsRoute.subjectFocus?.subjectId).toBe('sub');
  });

  it('shows the open deck again when coming back to decks from another section', () => {
    const state: NavigationState = {
      ...initialNavigation(ids),
      section: 'notes',
      flashcardsRoute: { requestId: 1, workspace: 'decks', view: 'deck', deckId: 'd1' },
    };
    expect(applyNavigate(state, 'decks', ids)!.state.flashcardsRoute).toMatchObject({ view: 'deck', deckId: 'd1' });
  });

  it('maps sections to destinations', () => {
    expect(destinationOf('documents', false)).toBe('library');
    expect(destinationOf('review', false)).toBe('home');
    expect(destinationOf('analytics', false)).toBe('progress');
    expect(destinationOf('settings', false)).toBeNull();
    expect(destinationOf('settings', true)).toBe('home');
  });
});

describe('practice', () => {
  it('keeps each card once, first occurrence first', () => {
    expect(uniqueCardIds(['b', 'a', 'b', 'c', 'a'])).toEqual(['b', 'a', 'c']);
    expect(uniqueCardIds([])).toEqual([]);
  });

  it('returns to a deck that still exists, else restores only unchanged, unarchived selections', () => {
    const ids = new RequestIds();
    const state = initialNavigation(ids);
    const toDeck = resolvePracticeReturn(state, { section: 'decks', flashcardsWorkspace: 'decks', deckId: 'd1' }, DECKS, ids);
    expect(toDeck.flashcardsRoute).toMatchObject({ view: 'deck', deckId: 'd1' });
    const revisions = new Map([
      ['d1', 1],
      ['d2', 3],
    ]);
    const toList = resolvePracticeReturn(
      state,
      { section: 'decks', flashcardsWorkspace: 'decks', deckId: null, deckSelection: ['d1', 'd2', 'd3', 'gone'] },
      DECKS,
      ids,
      revisions,
    );
    expect(toList.flashcardsRoute.restoreDeckSelection).toEqual(['d1']);
    const toLessons = resolvePracticeReturn(state, { section: 'lessons', flashcardsWorkspace: null, deckId: null }, DECKS, ids);
    expect(toLessons.section).toBe('overview');
  });
});
