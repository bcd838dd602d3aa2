import { describe, expect, it } from 'vitest';
import { badgeDescription, badgeText } from '../state/homeSummary';
import { layoutModeFor } from '../state/layoutMode';
import { compactTitle } from '../Navigation';
import { shownSection } from '../Frame';
import { confettiPiece, pulseFor } from './effects';
import { topmostOverlay } from './overlay';
import { toastDuration } from './toast';

describe('toast timing', () => {
  const now = 1_000_000;
  const run = async (): Promise<number> => 0;
  it.each([
    [{ kind: 'info' as const }, 4500],
    [{ kind: 'success' as const }, 4500],
    [{ kind: 'error' as const }, 7000],
    [{ kind: 'info' as const, action: { label: 'Undo', run } }, 10000],
    [{ kind: 'info' as const, action: { label: 'Undo', run, expiresAt: now + 3000 } }, 3000],
    [{ kind: 'info' as const, action: { label: 'Undo', run, expiresAt: now - 5 } }, 1],
  ])('%j stays %i ms', (toast, ms) => {
    expect(toastDuration(toast, now)).toBe(ms);
  });
});

describe('overlay stack', () => {
  it('picks the deepest chain, then the latest registered', () => {
    const entries = [
      { id: 'a', parentId: null, order: 1 },
      { id: 'b', parentId: 'a', order: 2 },
      { id: 'c', parentId: null, order: 3 },
    ];
    expect(topmostOverlay(entries)?.id).toBe('b');
    expect(topmostOverlay([entries[0], entries[2]])?.id).toBe('c');
    expect(topmostOverlay([])).toBeNull();
  });
});

describe('effects', () => {
  it('places confetti pieces by column and row', () => {
    expect(confettiPiece(0)).toEqual({ left: 8, drift: -44, fall: 72, rotation: 360, delay: 0 });
    expect(confettiPiece(23)).toEqual({ left: 92, drift: 22, fall: 84, rotation: 630, delay: 120 });
  });
  it.each([
    [{ type: 'review_committed' as const, score: 3 }, 'medium'],
    [{ type: 'review_committed' as const, score: 2 }, 'light'],
    [{ type: 'session_completed' as const }, 'strong'],
    [{ type: 'operation_failed' as const }, 'light'],
  ])('%j pulses %s', (event, pulse) => {
    expect(pulseFor(event)).toBe(pulse);
  });
});

describe('frame', () => {
  it('writes large badges as 999+ and describes the full count', () => {
    expect(badgeText(1000)).toBe('999+');
    expect(badgeText(999)).toBe('999');
    expect(badgeDescription(1000, 'en-US')).toBe('1,000 cards due today');
    expect(badgeDescription(1, 'en-US')).toBe('1 card due today');
  });
  it.each([
    [759, 'compact'],
    [760, 'medium'],
    [1179, 'medium'],
    [1180, 'wide'],
  ] as const)('width %i is %s', (width, mode) => {
    expect(layoutModeFor(width)).toBe(mode);
  });
  it('titles the compact bar', () => {
    expect(compactTitle('notes', true, 'home')).toBe('Practice');
    expect(compactTitle('settings', false, null)).toBe('Settings');
    expect(compactTitle('home', false, 'home')).toBeNull();
    expect(compactTitle('documents', false, 'library')).toBe('Library');
  });
  it('shows AI sections as their fallbacks while AI features are off', () => {
    expect(shownSection('tutor', false)).toBe('home');
    expect(shownSection('study-guides', false)).toBe('decks');
    expect(shownSection('tutor', true)).toBe('tutor');
    expect(shownSection('notes', false)).toBe('notes');
  });
});
