import { describe, expect, it, vi } from 'vitest';
import { CommandFailure } from '../testing/fakeShell';
import { LAST_RESTORE_NOTICE_KEY, restoreSummary, UNCONFIRMED_RESTORE_MESSAGE } from './RestoreNotice';
import { probeReadiness, withTimeout } from './readiness';
import { GATE_TEXT, gateText, percentDone } from './StartupGate';

describe('readiness probe', () => {
  it('retries failed attempts until one succeeds', async () => {
    let attempts = 0;
    const outcome = await probeReadiness(
      async () => {
        attempts += 1;
        if (attempts < 4) throw new CommandFailure('native_command_executor_unavailable', 'not yet');
        return {};
      },
      { retryMs: 1 },
    );
    expect(outcome).toBe('ready');
    expect(attempts).toBe(4);
  });

  it('stops at a library that needs recovery', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let attempts = 0;
    const outcome = await probeReadiness(
      async () => {
        attempts += 1;
        throw new CommandFailure('library_recovery_required', 'recover');
      },
      { retryMs: 1 },
    );
    expect(outcome).toBe('failed');
    expect(attempts).toBe(1);
    expect(error).toHaveBeenCalledWith('Native startup readiness failed:', expect.anything());
    error.mockRestore();
  });

  it('limits each attempt in time', async () => {
    const failure = await withTimeout(new Promise(() => undefined), 5).catch((e: Error) => e.message);
    expect(failure).toBe('Native startup readiness probe timed out after 5 ms.');
  });
});

describe('gate texts', () => {
  const progress = { sequence: 2, message: 'Verifying the updated library…', completed: false, permille: 537 };
  it.each([
    ['waiting', null, GATE_TEXT.waiting.heading],
    ['slow', null, GATE_TEXT.slow.heading],
    ['slow', progress, 'Updating your Varnel library'],
    ['failed', progress, GATE_TEXT.failed.heading],
  ] as const)('%s with progress %j is headed %s', (state, p, heading) => {
    expect(gateText(state, p).heading).toBe(heading);
  });

  it('shows per mille as whole per cent done', () => {
    expect(percentDone(537)).toBe('53% done');
    expect(percentDone(1000)).toBe('100% done');
    expect(percentDone(9)).toBe('0% done');
  });
});

describe('restore summary', () => {
  const record = { operationId: 'op', completed: true, restartRequired: false, deckCount: 1, cardCount: 0, documentCount: 2 };
  it('counts with singular and plural nouns', () => {
    expect(restoreSummary(record)).toEqual({
      ok: true,
      text: 'Restored 1 deck, 0 cards, and 2 documents. Your library is ready.',
    });
  });
  it.each([{ completed: false }, { restartRequired: true }, { cardCount: -1 }, { deckCount: 1.5 }])(
    'refuses a record with %j',
    (change) => {
      expect(restoreSummary({ ...record, ...change })).toEqual({ ok: false, error: UNCONFIRMED_RESTORE_MESSAGE });
    },
  );
  it('uses the documented storage key', () => {
    expect(LAST_RESTORE_NOTICE_KEY).toBe('varnel.last-restore-notice');
  });
});
