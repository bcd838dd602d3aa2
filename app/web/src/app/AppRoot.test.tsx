import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { resetLibrarySessionForTests } from '../bridge/library';
import { CommandFailure, installFakeShell, SESSION, type FakeShell } from '../testing/fakeShell';
import { AppRoot } from './AppRoot';
import { DEFAULT_SETTINGS } from './settings';
import { OverlayProvider } from './ui/overlay';
import { ToastProvider } from './ui/toast';

let shell: FakeShell;

function setup(checkpoint: unknown) {
  resetLibrarySessionForTests();
  shell = installFakeShell({
    get_library_session: SESSION,
    get_settings: { ...DEFAULT_SETTINGS, theme: 'light' },
    list_decks: [{ id: 'd1', name: 'Deck', revision: 1, archivedAt: null }],
    get_ui_checkpoint: checkpoint,
    save_ui_checkpoint: null,
  });
  return render(
    <ToastProvider>
      <OverlayProvider>
        <AppRoot />
      </OverlayProvider>
    </ToastProvider>,
  );
}

// Lets the interface run (inside act) until the condition holds.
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

const saves = () => shell.calls.filter((c) => c.command === 'save_ui_checkpoint').map((c) => c.args.input);

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  shell.uninstall();
  vi.useRealTimers();
});

describe('application root', () => {
  it('restores the saved section, applies the saved theme and saves once after three quick changes', async () => {
    const { container } = setup({ section: 'lessons' });
    const frame = await until(() => container.querySelector('.frame'));
    expect(frame.getAttribute('data-section')).toBe('overview');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(screen.getByTestId('deck-count').textContent).toBe('This library holds 1 deck.');
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
    });
    expect(saves()).toEqual([]);

    const step = async (work: () => unknown) => {
      await act(async () => {
        await work();
      });
    };
    await step(() => void fireEvent.click(screen.getByRole('button', { name: 'Notes' })));
    await step(() => vi.advanceTimersByTimeAsync(100));
    await step(() => void fireEvent.click(screen.getByRole('button', { name: 'Progress' })));
    await step(() => vi.advanceTimersByTimeAsync(100));
    await step(() => void fireEvent.click(screen.getByRole('button', { name: 'Home' })));
    await step(() => vi.advanceTimersByTimeAsync(290));
    expect(saves()).toEqual([]);
    await step(() => vi.advanceTimersByTimeAsync(20));
    expect(saves()).toEqual([{ section: 'home' }]);
  });

  it('saves at once when the lifecycle goes to the background', async () => {
    const { container } = setup(null);
    await until(() => container.querySelector('.frame'));
    await act(async () => {
      await vi.advanceTimersByTimeAsync(10);
    });
    await act(async () => {
      shell.emitEvent('varnel-lifecycle', { phase: 'background', sequence: 2 });
      await vi.advanceTimersByTimeAsync(0);
    });
    expect(saves()).toEqual([{ section: 'home' }]);
  });

  it('shows the failure panel when the decks cannot be read, but not for a failed checkpoint read', async () => {
    resetLibrarySessionForTests();
    shell = installFakeShell({
      get_library_session: SESSION,
      get_settings: DEFAULT_SETTINGS,
      list_decks: () => {
        throw new CommandFailure('database_operation_failed', 'The local database could not be read.');
      },
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    render(
      <ToastProvider>
        <OverlayProvider>
          <AppRoot />
        </OverlayProvider>
      </ToastProvider>,
    );
    await until(() => screen.queryByText('varnel could not open the library'));
    expect(screen.getByRole('alert').textContent).toBe('The local database could not be read.');
    expect(screen.getByRole('button', { name: 'Try again' })).toBeTruthy();
    expect(warn).toHaveBeenCalledWith('Unable to restore the device navigation checkpoint:', expect.any(String));
    warn.mockRestore();
  });

  it('leaves a running practice for the library overview when the Library tab is chosen, but ignores Home', async () => {
    const { container } = setup({
      section: 'notes',
      practice: {
        sessionId: 's1',
        position: 2,
        revealed: false,
        returnTarget: { section: 'notes', flashcardsWorkspace: null, deckId: null },
      },
    });
    await until(() => screen.queryByRole('heading', { name: 'Practice' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Home' }));
    });
    expect(screen.getByRole('heading', { name: 'Practice' })).toBeTruthy();

    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Library' }));
    });
    await until(
      () => container.querySelector('.frame')?.getAttribute('data-section') === 'overview' && screen.queryByTestId('deck-count'),
    );
    expect(screen.queryByRole('heading', { name: 'Practice' })).toBeNull();
  });
});
