import { afterEach, describe, expect, it, vi } from 'vitest';
import type { DiagnosticEventInput } from '../bridge/types';
import {
  buildWebViewErrorInput,
  DiagnosticQueue,
  failureClass,
  normalizeDiagnostic,
  normalizeEventCode,
  normalizeFields,
  normalizeTarget,
  REDACTED,
  STRUCTURED_OMITTED,
  truncateCodePoints,
} from './diagnostics';

afterEach(() => vi.useRealTimers());

describe('normalisation', () => {
  it('cuts texts by code points and says how many were removed', () => {
    expect(truncateCodePoints('a'.repeat(4001), 4000)).toBe(`${'a'.repeat(4000)}… [truncated 1 characters]`);
    // Astral characters count once each.
    expect(truncateCodePoints('😀😀😀', 2)).toBe('😀😀… [truncated 1 characters]');
    expect(truncateCodePoints('😀😀', 2)).toBe('😀😀');
  });

  it.each([
    ['Sync-Failed ', 'sync_failed'],
    ['1st_event', 'webview_error'],
    ['', 'webview_error'],
    ['a'.repeat(97), 'webview_error'],
    ['ok_code', 'ok_code'],
  ])('event code %j becomes %j', (input, expected) => {
    expect(normalizeEventCode(input)).toBe(expected);
  });

  it.each([
    ['Editor::Media', 'editor.media'],
    [' frontend.platform ', 'frontend.platform'],
    ['9lives', 'frontend.webview'],
    ['has space', 'frontend.webview'],
  ])('target %j becomes %j', (input, expected) => {
    expect(normalizeTarget(input)).toBe(expected);
  });

  it('redacts sensitive fields and omits structured values', () => {
    const fields = normalizeFields({
      apiKey: 'sk-1',
      'x-api_key': 'sk-2',
      Authorization: 'Bearer',
      requestBody: 'text',
      list: [1, 2],
      nested: { a: 1 },
      missing: undefined,
      count: 42,
      ok: true,
      none: null,
      long: 'b'.repeat(2001),
    });
    expect(fields).toEqual({
      apiKey: REDACTED,
      'x-api_key': REDACTED,
      Authorization: REDACTED,
      requestBody: REDACTED,
      list: STRUCTURED_OMITTED,
      nested: STRUCTURED_OMITTED,
      missing: STRUCTURED_OMITTED,
      count: 42,
      ok: true,
      none: null,
      long: `${'b'.repeat(2000)}… [truncated 1 characters]`,
    });
  });

  it('keeps the first 64 fields in their order', () => {
    const many = Object.fromEntries(Array.from({ length: 70 }, (_, i) => [`f${i}`, i]));
    const kept = Object.keys(normalizeFields(many));
    expect(kept).toHaveLength(64);
    expect(kept[63]).toBe('f63');
  });

  it('keeps an empty fields object and leaves out absent fields and stack', () => {
    const base = { level: 'warn' as const, target: 't', event: 'e', message: 'm' };
    expect(normalizeDiagnostic({ ...base, fields: {} })).toEqual({ ...base, fields: {} });
    const without = normalizeDiagnostic(base);
    expect(Object.keys(without)).toEqual(['level', 'target', 'event', 'message']);
  });
});

describe('queue', () => {
  const event = (level: 'debug' | 'warn' | 'error', n = 0) => ({
    level,
    target: 'frontend.test',
    event: 'test_event',
    message: `event ${n}`,
  });

  it('sends an error at once and a lone warning after 250 ms', async () => {
    vi.useFakeTimers();
    const batches: DiagnosticEventInput[][] = [];
    const queue = new DiagnosticQueue(async (b) => void batches.push(b));
    queue.report(event('warn'));
    await vi.advanceTimersByTimeAsync(249);
    expect(batches).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(batches).toHaveLength(1);
    queue.report(event('error'));
    await vi.advanceTimersByTimeAsync(0);
    expect(batches).toHaveLength(2);
  });

  it('drops the 129th event and reports the drop first in the next delivery', async () => {
    vi.useFakeTimers();
    const batches: DiagnosticEventInput[][] = [];
    let release: () => void = () => undefined;
    const blocked = new Promise<void>((r) => (release = r));
    let first = true;
    const queue = new DiagnosticQueue(async (b) => {
      batches.push(b);
      if (first) {
        first = false;
        await blocked;
      }
    });
    // The first error starts a delivery that waits; the next 128 fill the queue.
    queue.report(event('error', -1));
    await vi.advanceTimersByTimeAsync(0);
    for (let i = 0; i < 129; i += 1) queue.report(event('debug', i));
    expect(queue.pending()).toBe(128);
    release();
    await vi.advanceTimersByTimeAsync(0);
    await queue.flush();
    const second = batches[1];
    expect(second).toHaveLength(32);
    expect(second[0]).toMatchObject({ event: 'frontend_diagnostics_dropped', level: 'warn', fields: { count: 1 } });
    expect(second[1].message).toBe('event 0');
    expect(second[31].message).toBe('event 30');
    expect(batches.flat().filter((e) => e.event === 'test_event')).toHaveLength(129);
  });

  it('loses a failed batch without queueing it again', async () => {
    const queue = new DiagnosticQueue(async () => {
      throw new Error('refused');
    });
    queue.report(event('error'));
    await queue.flush();
    expect(queue.pending()).toBe(0);
  });
});

describe('error reports', () => {
  it.each([
    ['', 'Unhandled WebView error'],
    [undefined, 'Unhandled WebView error'],
    ['boom', 'boom'],
    [new TypeError(''), 'TypeError'],
    [new Error('bad thing'), 'bad thing'],
  ])('reads %j as %j', (error, message) => {
    expect(buildWebViewErrorInput('webview_unhandled_rejection', error).message).toBe(message);
  });

  it('uses the given stack before the error stack', () => {
    const error = new Error('x');
    expect(buildWebViewErrorInput('e', error, 'given').stack).toBe('given');
    expect(buildWebViewErrorInput('e', error).stack).toBe(error.stack);
  });

  it.each([
    [new DOMException('no', 'NotAllowedError'), 'permission_denied'],
    [new DOMException('no', 'SecurityError'), 'permission_denied'],
    [new DOMException('no', 'NotSupportedError'), 'unsupported'],
    [new DOMException('no', 'AbortError'), 'aborted'],
    [{ code: 'library_recovery_required' }, 'library_recovery_required'],
    [{ code: 'something_else' }, 'unexpected'],
    ['text', 'unexpected'],
  ])('classifies %j as %j', (error, expected) => {
    expect(failureClass(error)).toBe(expected);
  });
});
