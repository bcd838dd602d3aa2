// Where the learner is: the section, the library's subject and flashcards route, and the practice
// workflow that covers every section while it runs. These are pure transitions; the provider
// (AppState.tsx) runs the guards, the commands and the checkpoint around them.

import type {
  AnalyticsCheckpoint,
  DeckSummary,
  FlashcardsWorkspace,
  PracticeCheckpoint,
  SaveUiCheckpointInput,
} from '../../bridge/types';

export const SECTIONS = [
  'home',
  'review',
  'overview',
  'decks',
  'study-guides',
  'lessons',
  'podcasts',
  'documents',
  'notes',
  'tutor',
  'analytics',
  'settings',
] as const;
export type Section = (typeof SECTIONS)[number];

export const LIBRARY_SECTIONS: readonly Section[] = ['overview', 'decks', 'study-guides', 'lessons', 'podcasts', 'documents'];
export const SUBJECT_SCOPED_SECTIONS: readonly Section[] = ['lessons', 'decks', 'study-guides', 'podcasts', 'documents'];
export const AI_SECTIONS: readonly Section[] = ['tutor', 'lessons', 'study-guides', 'podcasts'];

export type Destination = 'home' | 'library' | 'notes' | 'tutor' | 'progress';

export function isSection(value: unknown): value is Section {
  return typeof value === 'string' && (SECTIONS as readonly string[]).includes(value);
}

export function isLibrarySection(section: Section): boolean {
  return LIBRARY_SECTIONS.includes(section);
}

export function destinationOf(section: Section, practiceRunning: boolean): Destination | null {
  if (practiceRunning) return 'home';
  if (isLibrarySection(section)) return 'library';
  switch (section) {
    case 'home':
    case 'review':
      return 'home';
    case 'notes':
      return 'notes';
    case 'tutor':
      return 'tutor';
    case 'analytics':
      return 'progress';
    default:
      return null;
  }
}

export type LibrarySubject = { kind: 'all' } | { kind: 'none' } | { kind: 'subject'; subjectId: string };
export const ALL_SUBJECTS: LibrarySubject = { kind: 'all' };

export interface SubjectFocus {
  requestId: number;
  subjectId: string;
}

export interface AnalyticsSearchLaunch {
  requestId: number;
  source: 'analytics';
  tagIds: string[];
}

export interface FlashcardsRoute {
  requestId: number;
  workspace: FlashcardsWorkspace;
  view: 'root' | 'deck';
  deckId?: string;
  returnDeckSelection?: string[] | null;
  restoreDeckSelection?: string[] | null;
  subjectFocus?: SubjectFocus | null;
  analyticsSearchLaunch?: AnalyticsSearchLaunch | null;
}

export interface ReturnTarget {
  section: Section;
  flashcardsWorkspace: FlashcardsWorkspace | null;
  deckId: string | null;
  deckSelection?: string[] | null;
}

export interface SelectedPracticeRequest {
  kind: 'selected';
  deckIds: string[];
  tagIds: string[];
  subjectIds?: string[];
  shuffle: boolean;
  mode: 'extra' | 'scheduled';
  [field: string]: unknown;
}

export interface CardsPracticeRequest {
  kind: 'cards';
  cardIds: string[];
  shuffle: boolean;
}

export type PracticeRequest = SelectedPracticeRequest | CardsPracticeRequest;
export type PracticeLaunch = PracticeRequest & { requestId: number };

export interface PracticeWorkflow {
  kind: 'practice';
  launchRequest: PracticeLaunch | null;
  restoreCheckpoint: PracticeCheckpoint | null;
  returnTarget: ReturnTarget;
}

export interface PracticeCursor {
  sessionId: string;
  position: number;
  revealed: boolean;
}

export interface AnalyticsLaunch {
  requestId: number;
  range: string;
  deckIds: string[];
  tagIds: string[];
  highlightedSessionId?: string;
}

export interface AiSetupRequest {
  requestId: number;
  service: string | null;
}

export interface NavigationState {
  section: Section;
  librarySubject: LibrarySubject;
  flashcardsRoute: FlashcardsRoute;
  practiceWorkflow: PracticeWorkflow | null;
  practiceCursor: PracticeCursor | null;
  analyticsLaunch: AnalyticsLaunch | null;
  lastAnalytics: AnalyticsCheckpoint | null;
  aiSetupRequest: AiSetupRequest | null;
  finishedPracticeSessions: number;
}

// Request identifiers grow for the life of the page, so that screens can tell a new request
// from a re-render.
export class RequestIds {
  private last = 0;
  next(): number {
    this.last += 1;
    return this.last;
  }
}

export function rootRoute(ids: RequestIds, workspace: FlashcardsWorkspace = 'decks'): FlashcardsRoute {
  return { requestId: ids.next(), workspace, view: 'root' };
}

export function initialNavigation(ids: RequestIds): NavigationState {
  return {
    section: 'home',
    librarySubject: ALL_SUBJECTS,
    flashcardsRoute: rootRoute(ids),
    practiceWorkflow: null,
    practiceCursor: null,
    analyticsLaunch: null,
    lastAnalytics: null,
    aiSetupRequest: null,
    finishedPracticeSessions: 0,
  };
}

function readWorkspace(value: unknown): FlashcardsWorkspace {
  return value === 'search' ? 'search' : 'decks';
}

// The deck list of the chosen subject: the root, focused on the subject when one is chosen.
export function subjectRoot(ids: RequestIds, subject: LibrarySubject): FlashcardsRoute {
  const route = rootRoute(ids);
  if (subject.kind === 'subject') route.subjectFocus = { requestId: ids.next(), subjectId: subject.subjectId };
  return route;
}

// A restored section: a subject-scoped library section other than "decks" becomes "overview",
// because the restored subject is "all".
export function restoredSection(section: Section): Section {
  return SUBJECT_SCOPED_SECTIONS.includes(section) && section !== 'decks' ? 'overview' : section;
}

export function resolveReturnTarget(
  target: { section: string; flashcardsWorkspace?: string | null; deckId?: string | null },
  decks: readonly DeckSummary[],
): ReturnTarget {
  const section = isSection(target.section) ? target.section : 'home';
  if (section !== 'decks') return { section, flashcardsWorkspace: null, deckId: null };
  const deckId = target.deckId && decks.some((d) => d.id === target.deckId) ? target.deckId : null;
  return { section, flashcardsWorkspace: readWorkspace(target.flashcardsWorkspace), deckId };
}

// The saved checkpoint as the restore reads it: whatever the core answers, each part checked.
export interface SavedPlace {
  section: string;
  flashcardsWorkspace?: string | null;
  deckId?: string | null;
  practice?: PracticeCheckpoint | null;
  analytics?: AnalyticsCheckpoint | null;
}

export function restoreFromCheckpoint(
  checkpoint: SavedPlace | null,
  decks: readonly DeckSummary[],
  ids: RequestIds,
): NavigationState {
  const state = initialNavigation(ids);
  if (!checkpoint || !isSection(checkpoint.section)) return state;
  const saved = checkpoint.section;
  const workspace = readWorkspace(checkpoint.flashcardsWorkspace);
  if (saved === 'decks' && checkpoint.deckId && decks.some((d) => d.id === checkpoint.deckId)) {
    state.flashcardsRoute = { requestId: ids.next(), workspace, view: 'deck', deckId: checkpoint.deckId };
  } else {
    state.flashcardsRoute = rootRoute(ids, workspace);
  }
  state.section = restoredSection(saved);
  if (checkpoint.practice) {
    const p = checkpoint.practice;
    state.practiceCursor = { sessionId: p.sessionId, position: p.position, revealed: p.revealed };
    state.practiceWorkflow = {
      kind: 'practice',
      launchRequest: null,
      restoreCheckpoint: p,
      returnTarget: resolveReturnTarget(p.returnTarget, decks),
    };
  }
  if (checkpoint.analytics) {
    const a = checkpoint.analytics;
    state.lastAnalytics = { range: a.range, deckIds: [...a.deckIds], tagIds: [...a.tagIds] };
    state.analyticsLaunch = { requestId: ids.next(), range: a.range, deckIds: [...a.deckIds], tagIds: [...a.tagIds] };
  }
  return state;
}

// The checkpoint sent to save_ui_checkpoint.
export function buildCheckpoint(state: NavigationState): SaveUiCheckpointInput {
  const checkpoint: SaveUiCheckpointInput = { section: state.section };
  if (state.section === 'decks') {
    checkpoint.flashcardsWorkspace = state.flashcardsRoute.workspace;
    if (state.flashcardsRoute.view === 'deck' && state.flashcardsRoute.deckId) {
      checkpoint.deckId = state.flashcardsRoute.deckId;
    }
  }
  if (state.practiceWorkflow && state.practiceCursor) {
    const target = state.practiceWorkflow.returnTarget;
    checkpoint.practice = {
      sessionId: state.practiceCursor.sessionId,
      position: state.practiceCursor.position,
      revealed: state.practiceCursor.revealed,
      returnTarget: {
        section: target.section,
        flashcardsWorkspace: target.section === 'decks' ? (target.flashcardsWorkspace ?? 'decks') : null,
        deckId: target.deckId ?? null,
      },
    };
  }
  if (state.section === 'analytics') {
    const a = state.lastAnalytics ?? { range: '30d', deckIds: [], tagIds: [] };
    checkpoint.analytics = { range: a.range, deckIds: [...a.deckIds], tagIds: [...a.tagIds] };
  }
  return checkpoint;
}

// The return target of a practice started from where the learner is now.
export function currentReturnTarget(state: NavigationState): ReturnTarget {
  const route = state.flashcardsRoute;
  if (state.section === 'decks') {
    return {
      section: 'decks',
      flashcardsWorkspace: route.workspace,
      deckId: route.view === 'deck' ? (route.deckId ?? null) : null,
    };
  }
  return { section: state.section, flashcardsWorkspace: null, deckId: null };
}

// Ends the practice workflow; clearing a cursor counts as a finished session.
export function endPractice(state: NavigationState): NavigationState {
  if (!state.practiceWorkflow && !state.practiceCursor) return state;
  return {
    ...state,
    practiceWorkflow: null,
    practiceCursor: null,
    finishedPracticeSessions: state.finishedPracticeSessions + (state.practiceCursor ? 1 : 0),
  };
}

export interface NavigateResult {
  state: NavigationState;
  refreshDecks: boolean;
}

// `navigate` after its guards have passed. Returns null when nothing changes.
export function applyNavigate(state: NavigationState, target: Section, ids: RequestIds): NavigateResult | null {
  const practiceRunning = state.practiceWorkflow !== null;
  if (practiceRunning && (target === 'home' || target === 'review')) return null;
  if (target === state.section && target !== 'decks' && !practiceRunning) return null;
  let next = endPractice(state);
  const route = next.flashcardsRoute;
  if (route.view === 'root' && route.analyticsSearchLaunch && target !== 'decks') {
    next = { ...next, flashcardsRoute: rootRoute(ids) };
  }
  let refreshDecks = false;
  if (target === 'analytics') {
    next = {
      ...next,
      lastAnalytics: { range: '30d', deckIds: [], tagIds: [] },
      analyticsLaunch: { requestId: ids.next(), range: '30d', deckIds: [], tagIds: [] },
    };
  }
  if (target === 'decks') {
    const showsDeck = next.flashcardsRoute.view === 'deck' && state.section !== 'decks';
    if (!showsDeck) next = { ...next, flashcardsRoute: subjectRoot(ids, next.librarySubject) };
    refreshDecks = true;
  }
  return { state: { ...next, section: target }, refreshDecks };
}

export function sectionForDestination(destination: Destination): Section | null {
  switch (destination) {
    case 'home':
      return 'home';
    case 'notes':
      return 'notes';
    case 'tutor':
      return 'tutor';
    case 'progress':
      return 'analytics';
    case 'library':
      return null;
  }
}

// Cards without repeats, first occurrence kept.
export function uniqueCardIds(cardIds: readonly string[]): string[] {
  return Array.from(new Set(cardIds));
}

// Where a practice returns to, resolved against the current decks: a deck that still exists is
// opened; otherwise the workspace's root, restoring only selected decks that did not change.
export function resolvePracticeReturn(
  state: NavigationState,
  target: ReturnTarget,
  decks: readonly DeckSummary[],
  ids: RequestIds,
  selectionRevisions?: ReadonlyMap<string, number>,
): NavigationState {
  let next = endPractice(state);
  let section = target.section;
  if (section === 'decks') {
    const deckExists = target.deckId !== null && decks.some((d) => d.id === target.deckId);
    if (deckExists) {
      next = {
        ...next,
        flashcardsRoute: {
          requestId: ids.next(),
          workspace: target.flashcardsWorkspace ?? 'decks',
          view: 'deck',
          deckId: target.deckId ?? undefined,
        },
      };
    } else {
      const route = rootRoute(ids, target.flashcardsWorkspace ?? 'decks');
      if (target.deckSelection && target.deckSelection.length > 0) {
        route.restoreDeckSelection = target.deckSelection.filter((id) => {
          const deck = decks.find((d) => d.id === id);
          if (!deck || deck.archivedAt !== null) return false;
          const expected = selectionRevisions?.get(id);
          return expected === undefined || expected === deck.revision;
        });
      }
      next = { ...next, flashcardsRoute: route };
    }
  }
  if (section === 'analytics') {
    const a = next.lastAnalytics ?? { range: '30d', deckIds: [], tagIds: [] };
    next = { ...next, analyticsLaunch: { requestId: ids.next(), range: a.range, deckIds: a.deckIds, tagIds: a.tagIds } };
  }
  if (SUBJECT_SCOPED_SECTIONS.includes(section) && section !== 'decks' && next.librarySubject.kind === 'all') {
    section = 'overview';
  }
  return { ...next, section };
}
