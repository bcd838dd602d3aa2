// The start-up readiness probe: the core is ready once get_settings answers. Attempts are limited
// in time and repeated until one succeeds; only a library that needs recovery stops the probing.

import { errorCode } from '../bridge/errors';
import { RECOVERY_REQUIRED_CODE } from '../bridge/library';

export const PROBE_TIMEOUT_MS = 750;
export const PROBE_RETRY_MS = 40;
export const SLOW_AFTER_MS = 30000;

export function withTimeout<T>(work: Promise<T>, limitMs: number): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`Native startup readiness probe timed out after ${limitMs} ms.`)),
      limitMs,
    );
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error: unknown) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export interface ProbeOptions {
  timeoutMs?: number;
  retryMs?: number;
  isCancelled?: () => boolean;
}

export async function probeReadiness(
  attempt: () => Promise<unknown>,
  options: ProbeOptions = {},
): Promise<'ready' | 'failed' | 'cancelled'> {
  const timeoutMs = options.timeoutMs ?? PROBE_TIMEOUT_MS;
  const retryMs = options.retryMs ?? PROBE_RETRY_MS;
  const cancelled = options.isCancelled ?? (() => false);
  for (;;) {
    if (cancelled()) return 'cancelled';
    try {
      await withTimeout(attempt(), timeoutMs);
      return 'ready';
    } catch (error) {
      if (errorCode(error) === RECOVERY_REQUIRED_CODE) {
        console.error('Native startup readiness failed:', error);
        return 'failed';
      }
    }
    await sleep(retryMs);
  }
}
