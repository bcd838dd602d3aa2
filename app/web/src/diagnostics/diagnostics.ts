// Interface diagnostics: the interface keeps no log of its own. Events are normalised, bounded,
// queued and handed to the core's diagnostic commands in batches; uncaught errors go at once.
// Nothing here ever throws to its caller or shows anything to the learner.

import { flushDiagnostics, recordWebviewDiagnostic, recordWebviewDiagnosticBatch } from '../bridge/commands';
import { setPlatformFailureReporter } from '../bridge/library';
import type { DiagnosticEventInput } from '../bridge/types';

export const LIMITS = {
  message: 4000,
  stack: 12000,
  fieldValue: 2000,
  fieldKey: 96,
  fieldsPerEvent: 64,
  batch: 32,
  queue: 128,
  flushDelayMs: 250,
} as const;

export const REDACTED = '[redacted]';
export const STRUCTURED_OMITTED = '[structured value omitted by frontend diagnostics]';

export type DiagnosticLevel = 'debug' | 'warn' | 'error';

export interface InterfaceDiagnostic {
  level: DiagnosticLevel;
  target: string;
  event: string;
  message: string;
  stack?: string;
  fields?: Record<string, unknown>;
}

// Cuts a text to `limit` code points; the rest is summarised by its count.
export function truncateCodePoints(text: string, limit: number): string {
  const points = Array.from(text);
  if (points.length <= limit) return text;
  const removed = points.length - limit;
  return `${points.slice(0, limit).join('')}… [truncated ${removed} characters]`;
}

const EVENT_PATTERN = /^[a-z][a-z0-9_]{0,95}$/;
const TARGET_PATTERN = /^[a-z][a-z0-9_.-]{0,127}$/;

export function normalizeEventCode(code: string): string {
  const normalized = String(code).trim().toLowerCase().replaceAll('-', '_');
  return EVENT_PATTERN.test(normalized) ? normalized : 'webview_error';
}

export function normalizeTarget(target: string): string {
  const normalized = String(target).trim().toLowerCase().replaceAll('::', '.');
  return TARGET_PATTERN.test(normalized) ? normalized : 'frontend.webview';
}

// Field names that may carry secrets or learner content; "?" in the list stands for any one
// optional character (api_key, api-key, apikey).
const SENSITIVE_KEY = new RegExp(
  [
    'authorization',
    'api.?key',
    'credential',
    'password',
    'prompt',
    'completion',
    'request.?body',
    'response.?body',
    'secret',
    'token',
    'qr.?contents',
    'document.?text',
    'card.?content',
  ].join('|'),
  'i',
);

export function normalizeFields(fields: Record<string, unknown>): Record<string, unknown> {
  const result: Record<string, unknown> = {};
  const entries = Object.entries(fields).slice(0, LIMITS.fieldsPerEvent);
  for (const [rawKey, value] of entries) {
    const key = truncateCodePoints(rawKey, LIMITS.fieldKey);
    if (SENSITIVE_KEY.test(key)) {
      result[key] = REDACTED;
    } else if (typeof value === 'string') {
      result[key] = truncateCodePoints(value, LIMITS.fieldValue);
    } else if (typeof value === 'number' || typeof value === 'boolean' || value === null) {
      result[key] = value;
    } else {
      result[key] = STRUCTURED_OMITTED;
    }
  }
  return result;
}

export function normalizeDiagnostic(event: InterfaceDiagnostic): DiagnosticEventInput {
  const normalized: DiagnosticEventInput = {
    level: event.level,
    target: normalizeTarget(event.target),
    event: normalizeEventCode(event.event),
    message: truncateCodePoints(String(event.message), LIMITS.message),
  };
  if (event.stack !== undefined) normalized.stack = truncateCodePoints(String(event.stack), LIMITS.stack);
  if (event.fields !== undefined && typeof event.fields === 'object' && event.fields !== null) {
    normalized.fields = normalizeFields(event.fields);
  }
  return normalized;
}

type BatchSender = (events: DiagnosticEventInput[]) => Promise<unknown>;

// The queue of one page. Exported as a class so that tests can give it its own sender and clock.
export class DiagnosticQueue {
  private queue: DiagnosticEventInput[] = [];
  private dropped = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private delivering = false;

  constructor(private readonly send: BatchSender) {}

  report(event: InterfaceDiagnostic): void {
    try {
      if (this.queue.length >= LIMITS.queue) {
        this.countDropped();
        return;
      }
      let normalized: DiagnosticEventInput;
      try {
        normalized = normalizeDiagnostic(event);
      } catch {
        this.countDropped();
        return;
      }
      this.queue.push(normalized);
      if (this.delivering) return;
      if (this.queue.length >= LIMITS.batch || normalized.level === 'error') {
        void this.flush();
        return;
      }
      if (this.timer === null) {
        this.timer = setTimeout(() => {
          this.timer = null;
          void this.flush();
        }, LIMITS.flushDelayMs);
      }
    } catch {
      // Reporting must never disturb the caller.
    }
  }

  async flush(): Promise<void> {
    if (this.delivering || (this.queue.length === 0 && this.dropped === 0)) return;
    this.delivering = true;
    if (this.timer !== null) {
      clearTimeout(this.timer);
      this.timer = null;
    }
    try {
      while (this.queue.length > 0 || this.dropped > 0) {
        const batch: DiagnosticEventInput[] = [];
        if (this.dropped > 0) {
          batch.push({
            level: 'warn',
            target: 'frontend.diagnostics',
            event: 'frontend_diagnostics_dropped',
            message: 'Frontend diagnostics were dropped before native delivery.',
            fields: { count: this.dropped },
          });
          this.dropped = 0;
        }
        const room = LIMITS.batch - batch.length;
        batch.push(...this.queue.splice(0, room));
        try {
          await this.send(batch);
        } catch {
          // A failed batch is lost; it is not queued again.
        }
      }
    } catch {
      // Never throws to the caller.
    } finally {
      this.delivering = false;
    }
  }

  pending(): number {
    return this.queue.length;
  }

  private countDropped(): void {
    if (this.dropped < Number.MAX_SAFE_INTEGER) this.dropped += 1;
  }
}

const pageQueue = new DiagnosticQueue((events) => recordWebviewDiagnosticBatch({ events }));

export function reportInterfaceDiagnostic(event: InterfaceDiagnostic): void {
  pageQueue.report(event);
}

export function flushInterfaceDiagnostics(): Promise<void> {
  return pageQueue.flush();
}

interface ReadError {
  message: string;
  stack?: string;
}

export function readError(error: unknown): ReadError {
  if (error instanceof Error) {
    const message = error.message.length > 0 ? error.message : error.name.length > 0 ? error.name : 'WebView error';
    return { message, stack: error.stack };
  }
  if (typeof error === 'object' && error !== null && typeof (error as { message?: unknown }).message === 'string') {
    const message = (error as { message: string }).message;
    if (message.length > 0) return { message };
  }
  if (typeof error === 'string' && error.length > 0) return { message: error };
  return { message: 'Unhandled WebView error' };
}

export function buildWebViewErrorInput(
  eventCode: string,
  error: unknown,
  stack?: string,
): { event: string; message: string; stack?: string } {
  const read = readError(error);
  const input: { event: string; message: string; stack?: string } = {
    event: normalizeEventCode(eventCode),
    message: truncateCodePoints(read.message, LIMITS.message),
  };
  const chosenStack = stack ?? read.stack;
  if (chosenStack !== undefined && chosenStack !== '') input.stack = truncateCodePoints(chosenStack, LIMITS.stack);
  return input;
}

export function reportWebViewError(eventCode: string, error: unknown, stack?: string): void {
  try {
    recordWebviewDiagnostic(buildWebViewErrorInput(eventCode, error, stack)).catch(() => undefined);
  } catch {
    // Diagnostics never throw.
  }
}

export const PLATFORM_FAILURES = {
  platform_initialization_failed: 'Native platform capability initialization failed.',
  android_back_interception_failed: 'Android Back interception could not be updated.',
  android_back_listener_failed: 'The Android Back listener could not be registered.',
  android_insets_listener_failed: 'The Android insets listener could not be registered.',
  android_network_listener_failed: 'The Android network listener could not be registered.',
  android_back_cleanup_failed: 'Android Back interception cleanup failed.',
  platform_listener_cleanup_failed: 'A platform listener could not be unregistered.',
  incoming_share_list_failed: 'Pending Android shares could not be listed.',
  incoming_share_listener_failed: 'The Android incoming-share listener could not be registered.',
  clipboard_image_read_failed: 'Clipboard image acquisition was unavailable.',
} as const;

export type PlatformFailureCode = keyof typeof PLATFORM_FAILURES;

const PASSED_THROUGH_CODES = new Set([
  'library_generation_mismatch',
  'library_maintenance_busy',
  'library_recovery_required',
  'platform_unavailable',
  'permission_denied',
]);

export function failureClass(error: unknown): string {
  try {
    if (typeof error === 'object' && error !== null) {
      const name = (error as { name?: unknown }).name;
      const isDomException = typeof DOMException !== 'undefined' && error instanceof DOMException;
      if (isDomException) {
        if (name === 'NotAllowedError' || name === 'SecurityError') return 'permission_denied';
        if (name === 'NotSupportedError') return 'unsupported';
        if (name === 'AbortError') return 'aborted';
      }
      const code = (error as { code?: unknown }).code;
      if (typeof code === 'string' && PASSED_THROUGH_CODES.has(code)) return code;
    }
  } catch {
    // Classification itself failed.
  }
  return 'unexpected';
}

export function reportPlatformFailure(code: PlatformFailureCode, error: unknown): void {
  const clipboard = code === 'clipboard_image_read_failed';
  reportInterfaceDiagnostic({
    level: clipboard ? 'debug' : 'warn',
    target: clipboard ? 'frontend.clipboard' : 'frontend.platform',
    event: code,
    message: PLATFORM_FAILURES[code],
    fields: { code: failureClass(error) },
  });
}

setPlatformFailureReporter((code, error) => reportPlatformFailure(code, error));

let captureInstalled = false;

export function installWebViewErrorCapture(): void {
  if (captureInstalled || typeof window === 'undefined') return;
  captureInstalled = true;
  window.addEventListener('error', (event: ErrorEvent) => {
    const error: unknown = event.error ?? event.message;
    const stack = event.error instanceof Error ? event.error.stack : undefined;
    reportWebViewError('webview_uncaught_error', error, stack);
  });
  window.addEventListener('unhandledrejection', (event: PromiseRejectionEvent) => {
    reportWebViewError('webview_unhandled_rejection', event.reason);
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState !== 'hidden') return;
    void flushInterfaceDiagnostics().then(() => flushDiagnostics());
  });
}
