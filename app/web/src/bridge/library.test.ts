import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { CommandFailure, installFakeShell, SESSION, type FakeShell } from '../testing/fakeShell';
import { errorCode, errorMessage } from './errors';
import {
  acceptUpgradeProgress,
  BackInterceptionCoordinator,
  invokeLibraryCommand,
  newOperationId,
  resetLibrarySessionForTests,
  subscribeUpgradeProgress,
} from './library';
import { listDecks, saveSettings } from './commands';
import { DEFAULT_SETTINGS } from '../app/settings';

let shell: FakeShell;

beforeEach(() => {
  resetLibrarySessionForTests();
  shell = installFakeShell({ get_library_session: SESSION, list_decks: [], save_settings: (a: Record<string, unknown>) => a.input });
});
afterEach(() => shell.uninstall());

const sent = (command: string) => shell.calls.filter((c) => c.command === command);

describe('invokeLibraryCommand', () => {
  it('adds only the generation to a command without arguments', async () => {
    await listDecks();
    expect(sent('list_decks')).toEqual([{ command: 'list_decks', args: { libraryGeneration: 3 } }]);
  });

  it.each([[[1, 2]], [null], [new Uint8Array(2)], [new ArrayBuffer(4)], ['text']])(
    'refuses %j as arguments without calling the core',
    async (bad) => {
      const failure = await invokeLibraryCommand('list_decks', bad as never).catch((e: unknown) => e);
      expect(errorCode(failure)).toBe('invalid_library_request');
      expect(errorMessage(failure)).toBe('Library commands require typed object arguments.');
      expect(shell.calls).toEqual([]);
    },
  );

  it('asks for the session once for commands issued together, and sends them in order', async () => {
    await Promise.all([listDecks(), invokeLibraryCommand('get_settings', {}), listDecks()].map((p) => p.catch(() => null)));
    expect(sent('get_library_session')).toHaveLength(1);
    expect(shell.calls.map((c) => c.command)).toEqual(['get_library_session', 'list_decks', 'get_settings', 'list_decks']);
  });

  it('refuses every command while recovery is required and asks again next time', async () => {
    shell.answers.set('get_library_session', { ...SESSION, recoveryRequired: true });
    const first = await listDecks().catch((e: unknown) => e);
    expect(errorCode(first)).toBe('library_recovery_required');
    shell.answers.set('get_library_session', SESSION);
    await listDecks();
    expect(sent('get_library_session')).toHaveLength(2);
    expect(sent('list_decks')).toHaveLength(1);
  });

  it.each([-1, 1.5, '3', null])('fails on the session generation %j', async (generation) => {
    shell.answers.set('get_library_session', { ...SESSION, generation });
    const failure = await listDecks().catch((e: unknown) => e);
    expect(errorMessage(failure)).toBe('The native library generation is invalid.');
  });

  it('passes command errors through unchanged and does not retry', async () => {
    shell.answers.set('list_decks', () => {
      throw new CommandFailure('library_generation_changed', 'The active library changed.');
    });
    const failure = await listDecks().catch((e: unknown) => e);
    expect(failure).toEqual({ code: 'library_generation_changed', message: 'The active library changed.' });
    expect(sent('list_decks')).toHaveLength(1);
  });

  it('sends save_settings with displayQuestionOnAnswer true when absent', async () => {
    await saveSettings({ ...DEFAULT_SETTINGS, displayQuestionOnAnswer: undefined });
    const input = sent('save_settings')[0].args.input as Record<string, unknown>;
    expect(input.displayQuestionOnAnswer).toBe(true);
    expect(input.theme).toBe('dark');
  });
});

describe('upgrade progress', () => {
  it.each([
    [{ sequence: 1, message: 'Updating', completed: false }, 0, true],
    [{ sequence: 3, message: 'Updating', completed: false, permille: null }, 5, false],
    [{ sequence: 6, message: 'x'.repeat(513), completed: false }, 5, false],
    [{ sequence: 6, message: 'x'.repeat(512), completed: false, permille: 1000 }, 5, true],
    [{ sequence: 6, message: 'Updating', completed: false, permille: 1001 }, 5, false],
    [{ sequence: 6, message: 'Updating', completed: false, permille: 2.5 }, 5, false],
    [{ sequence: 0, message: 'Updating', completed: false }, -1, false],
    [{ sequence: 2, message: 'Updating' }, 0, false],
  ])('accepts %j after sequence %i: %s', (payload, last, expected) => {
    expect(acceptUpgradeProgress(payload, last)).toBe(expected);
  });

  it('subscribes, then asks the core to re-send, and drops older sequences', async () => {
    const seen: number[] = [];
    const unsubscribe = await subscribeUpgradeProgress((p) => seen.push(p.sequence));
    const listenIndex = shell.calls.findIndex((c) => c.command === 'plugin:event|listen');
    const requestIndex = shell.calls.findIndex(
      (c) => c.command === 'plugin:event|emit' && c.args.event === 'varnel-library-upgrade-progress-request',
    );
    expect(listenIndex).toBeGreaterThanOrEqual(0);
    expect(requestIndex).toBeGreaterThan(listenIndex);
    for (const sequence of [5, 3, 6]) {
      shell.emitEvent('varnel-library-upgrade-progress', { sequence, message: 'm', completed: false, permille: null });
    }
    expect(seen).toEqual([5, 6]);
    unsubscribe();
    shell.emitEvent('varnel-library-upgrade-progress', { sequence: 9, message: 'm', completed: false });
    expect(seen).toEqual([5, 6]);
  });
});

describe('operation identifiers', () => {
  it('are 32 lower-case hexadecimal characters of a version-4 UUID', () => {
    const ids = new Set(Array.from({ length: 50 }, newOperationId));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$/);
  });
});

describe('BackInterceptionCoordinator', () => {
  it('collapses rapid toggles into the last wanted value without overlapping calls', async () => {
    const coordinator = new BackInterceptionCoordinator();
    const applied: boolean[] = [];
    let running = 0;
    const apply = async (enabled: boolean) => {
      running += 1;
      expect(running).toBe(1);
      await new Promise((r) => setTimeout(r, 5));
      applied.push(enabled);
      running -= 1;
    };
    const a = coordinator.request(true, apply);
    coordinator.request(false, apply);
    const c = coordinator.request(true, apply);
    expect(a).toBe(c);
    await c;
    expect(applied).toEqual([true]);
    await coordinator.request(false, apply);
    expect(applied).toEqual([true, false]);
  });
});
