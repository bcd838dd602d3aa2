import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetLibrarySessionForTests } from '../bridge/library';
import { installFakeShell, SESSION, type FakeShell } from '../testing/fakeShell';
import { LAST_RESTORE_NOTICE_KEY, RestoreNotice, ROLLBACK_NOTICE_KEY } from './RestoreNotice';

let shell: FakeShell;
const flush = () => act(async () => {
  await new Promise((resolve) => setTimeout(resolve, 0));
});

beforeEach(() => {
  resetLibrarySessionForTests();
  window.sessionStorage.clear();
  window.localStorage.clear();
});
afterEach(() => {
  cleanup();
  shell.uninstall();
});

describe('restore notice', () => {
  it('shows a rollback notice once after the reload and removes it', async () => {
    shell = installFakeShell({ get_library_session: SESSION });
    window.sessionStorage.setItem(ROLLBACK_NOTICE_KEY, 'The restore was rolled back.');
    render(<RestoreNotice />);
    await flush();
    expect(screen.getByRole('status').textContent).toBe('The restore was rolled back.');
    expect(window.sessionStorage.getItem(ROLLBACK_NOTICE_KEY)).toBeNull();
  });

  it('shows the summary of a restore once per operation, also across reloads', async () => {
    const lastRestore = {
      operationId: 'a'.repeat(32),
      completed: true,
      restartRequired: false,
      deckCount: 1,
      cardCount: 0,
      documentCount: 2,
    };
    shell = installFakeShell({ get_library_session: { ...SESSION, lastRestore } });
    const first = render(<RestoreNotice />);
    await flush();
    expect(screen.getByRole('status').textContent).toBe(
      'Restored 1 deck, 0 cards, and 2 documents. Your library is ready.',
    );
    expect(window.localStorage.getItem(LAST_RESTORE_NOTICE_KEY)).toBe(lastRestore.operationId);
    first.unmount();
    render(<RestoreNotice />);
    await flush();
    expect(screen.queryByRole('status')).toBeNull();
  });
});
