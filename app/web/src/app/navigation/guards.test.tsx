import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetLibrarySessionForTests } from '../../bridge/library';
import { installFakeShell, SESSION, type FakeShell } from '../../testing/fakeShell';
import { DEFAULT_SETTINGS } from '../settings';
import { Dialog, OverlayProvider } from '../ui/overlay';
import { ToastProvider } from '../ui/toast';
import { AppStateProvider, useAppState } from './AppState';

let shell: FakeShell;

// Stands in for the card editor (it marks its flashcard as changed) and for the navigation.
function Screen() {
  const app = useAppState();
  useEffect(() => app.setHasUnsavedCard(true), [app.setHasUnsavedCard]);
  return (
    <>
      <output data-testid="section">{app.isLoading ? 'loading' : app.section}</output>
      <button type="button" onClick={() => void app.navigate('notes')}>
        Go to notes
      </button>
    </>
  );
}

async function until<T>(condition: () => T | null | undefined): Promise<T> {
  for (let i = 0; i < 100; i += 1) {
    const value = condition();
    if (value) return value;
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10);
    });
  }
  throw new Error('The interface did not reach the expected state.');
}

beforeEach(() => {
  vi.useFakeTimers();
  resetLibrarySessionForTests();
  shell = installFakeShell({
    get_library_session: SESSION,
    get_settings: DEFAULT_SETTINGS,
    list_decks: [],
    get_ui_checkpoint: null,
    save_ui_checkpoint: null,
  });
});
afterEach(() => {
  cleanup();
  shell.uninstall();
  vi.useRealTimers();
});

describe('navigation guards', () => {
  it('asks before discarding an unsaved flashcard, stays when declined and goes when confirmed', async () => {
    render(
      <ToastProvider>
        <OverlayProvider>
          <AppStateProvider>
            <Screen />
          </AppStateProvider>
        </OverlayProvider>
      </ToastProvider>,
    );
    await until(() => screen.getByTestId('section').textContent === 'home');

    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Go to notes' }));
    });
    await until(() => screen.queryByRole('alertdialog'));
    expect(screen.getByText('Discard flashcard changes?')).toBeTruthy();
    expect(screen.getByText('The unsaved changes to this flashcard will be lost.')).toBeTruthy();
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    });
    expect(screen.getByTestId('section').textContent).toBe('home');

    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Go to notes' }));
    });
    await until(() => screen.queryByRole('alertdialog'));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Discard changes' }));
    });
    await until(() => screen.getByTestId('section').textContent === 'notes');
  });
});

describe('overlay stack', () => {
  it('closes only the inner of two nested dialogs on Escape and makes the root inert meanwhile', async () => {
    const root = document.createElement('div');
    root.id = 'root';
    document.body.appendChild(root);
    const closed: string[] = [];
    render(
      <OverlayProvider>
        <Dialog title="Outer" onClose={() => closed.push('outer')}>
          <Dialog title="Inner" onClose={() => closed.push('inner')}>
            <p>inner</p>
          </Dialog>
        </Dialog>
      </OverlayProvider>,
    );
    expect(root.hasAttribute('inert')).toBe(true);
    expect(document.documentElement.getAttribute('data-overlay-active')).toBe('true');
    await act(async () => {
      fireEvent.keyDown(document, { key: 'Escape' });
    });
    expect(closed).toEqual(['inner']);
    cleanup();
    expect(root.hasAttribute('inert')).toBe(false);
    root.remove();
  });
});
