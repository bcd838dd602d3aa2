// The command wrapper and the library session: every library command carries the generation of
// the library this page was loaded against, so that a command prepared before a restore is
// refused instead of running against the new library. The generation is fetched once per page.

import { COMMANDS_WITHOUT_LIBRARY, type SessionStatus } from '@contract/contract';
import { BridgeError } from './errors';
import {
  addPluginListener,
  emit,
  invokeShell,
  isInsideShell,
  listen,
  type InvokeOptions,
  type JsonObject,
  type Unlisten,
} from './shell';

export type LibrarySession = SessionStatus;

export const RECOVERY_REQUIRED_CODE = 'library_recovery_required';
export const RECOVERY_REQUIRED_MESSAGE =
  'Library recovery needs attention. Preserve the backup and recovery files and reopen Varnel.';
export const INVALID_REQUEST_CODE = 'invalid_library_request';
export const INVALID_REQUEST_MESSAGE = 'Library commands require typed object arguments.';
export const INVALID_GENERATION_MESSAGE = 'The native library generation is invalid.';

let cachedGeneration: Promise<number> | null = null;

function fetchGeneration(): Promise<number> {
  if (cachedGeneration) return cachedGeneration;
  const pending = (async () => {
    // The session status is the one command that this module names itself: it is how the
    // generation is learned (the generated getLibrarySession sends the same call).
    const session = await invokeShell<LibrarySession>('get_library_session');
    if (session?.recoveryRequired === true) {
      throw new BridgeError(RECOVERY_REQUIRED_CODE, RECOVERY_REQUIRED_MESSAGE);
    }
    const generation = session?.generation;
    if (typeof generation !== 'number' || !Number.isSafeInteger(generation) || generation < 0) {
      throw new Error(INVALID_GENERATION_MESSAGE);
    }
    return generation;
  })();
  cachedGeneration = pending;
  pending.catch(() => {
    if (cachedGeneration === pending) cachedGeneration = null;
  });
  return pending;
}

function isPlainArgumentObject(value: unknown): value is JsonObject {
  return (
    typeof value === 'object' &&
    value !== null &&
    !Array.isArray(value) &&
    !(value instanceof ArrayBuffer) &&
    !ArrayBuffer.isView(value)
  );
}

export async function invokeLibraryCommand<T = unknown>(
  command: string,
  args?: JsonObject,
  options?: InvokeOptions,
): Promise<T> {
  if (command.startsWith('plugin:') || COMMANDS_WITHOUT_LIBRARY.has(command)) {
    return invokeShell<T>(command, args ?? {}, options);
  }
  if (args !== undefined && !isPlainArgumentObject(args)) {
    throw new BridgeError(INVALID_REQUEST_CODE, INVALID_REQUEST_MESSAGE);
  }
  const libraryGeneration = await fetchGeneration();
  return invokeShell<T>(command, { ...(args ?? {}), libraryGeneration }, options);
}

// For tests: forget the cached generation, as a page reload does.
export function resetLibrarySessionForTests(): void {
  cachedGeneration = null;
}

// Operation identifiers: a random version-4 UUID without dashes, lower case.
export function newOperationId(): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
}

const noop: Unlisten = () => undefined;

export async function listenAppEvent<T = unknown>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  if (!isInsideShell()) return noop;
  return listen<T>(event, (e) => handler(e.payload));
}

export async function emitAppEvent(event: string, payload?: unknown): Promise<void> {
  if (!isInsideShell()) return;
  await emit(event, payload);
}

export type PlatformFailureReporter = (code: 'platform_listener_cleanup_failed', error: unknown) => void;
let platformFailureReporter: PlatformFailureReporter = () => undefined;

// The diagnostics module installs its reporter here (it depends on this module, not the reverse).
export function setPlatformFailureReporter(reporter: PlatformFailureReporter): void {
  platformFailureReporter = reporter;
}

export async function listenPlatformEvent<T = unknown>(
  plugin: string,
  event: string,
  handler: (payload: T) => void,
): Promise<Unlisten> {
  if (!isInsideShell()) return noop;
  const registration = await addPluginListener<T>(plugin, event, handler);
  let cleaned = false;
  return () => {
    if (cleaned) return;
    cleaned = true;
    registration.unregister().catch((error) => platformFailureReporter('platform_listener_cleanup_failed', error));
  };
}

// Subscriptions whose registration is still running when their owner goes: the unsubscribe is
// applied as soon as the registration finishes.
export function deferredUnsubscribe(pending: Promise<Unlisten>): Unlisten {
  let unlisten: Unlisten | null = null;
  let cancelled = false;
  pending.then(
    (fn) => {
      if (cancelled) fn();
      else unlisten = fn;
    },
    () => undefined,
  );
  return () => {
    cancelled = true;
    if (unlisten) {
      unlisten();
      unlisten = null;
    }
  };
}

export interface OperationProgressPayload {
  schemaVersion: number;
  operationId: string;
  [field: string]: unknown;
}

export function subscribeOperationProgress(
  operationId: string,
  handler: (payload: OperationProgressPayload) => void,
): Promise<Unlisten> {
  return listenAppEvent<OperationProgressPayload>('varnel-operation-progress', (payload) => {
    if (payload && payload.schemaVersion === 1 && payload.operationId === operationId) handler(payload);
  });
}

export function subscribeDeviceSyncProgress(handler: (payload: unknown) => void): Promise<Unlisten> {
  return listenAppEvent('varnel-device-sync-progress', handler);
}

export interface LifecyclePayload {
  schemaVersion?: number;
  sequence?: number;
  phase: string;
  observedAtUtcMillis?: number;
}

export async function subscribeLifecycle(handler: (payload: LifecyclePayload) => void): Promise<Unlisten> {
  const app = await listenAppEvent<LifecyclePayload>('varnel-lifecycle', handler);
  let platform: Unlisten = noop;
  try {
    platform = await listenPlatformEvent<LifecyclePayload>('varnel-platform', 'lifecycle', handler);
  } catch {
    // Platforms without their own lifecycle events only send the application event.
  }
  return () => {
    app();
    platform();
  };
}

export interface UpgradeProgressPayload {
  sequence: number;
  message: string;
  completed: boolean;
  permille?: number | null;
}

export const MAX_PROGRESS_MESSAGE_LENGTH = 512;

export function acceptUpgradeProgress(payload: unknown, lastSequence: number): payload is UpgradeProgressPayload {
  if (typeof payload !== 'object' || payload === null) return false;
  const p = payload as Record<string, unknown>;
  if (typeof p.sequence !== 'number' || !Number.isSafeInteger(p.sequence) || p.sequence <= 0) return false;
  if (typeof p.message !== 'string' || p.message.length > MAX_PROGRESS_MESSAGE_LENGTH) return false;
  if (typeof p.completed !== 'boolean') return false;
  if (p.permille !== undefined && p.permille !== null) {
    if (typeof p.permille !== 'number' || !Number.isInteger(p.permille) || p.permille < 0 || p.permille > 1000) {
      return false;
    }
  }
  return p.sequence > lastSequence;
}

export async function subscribeUpgradeProgress(handler: (payload: UpgradeProgressPayload) => void): Promise<Unlisten> {
  if (!isInsideShell()) return noop;
  let lastSequence = 0;
  let active = true;
  const unlisten = await listenAppEvent<unknown>('varnel-library-upgrade-progress', (payload) => {
    if (!active || !acceptUpgradeProgress(payload, lastSequence)) return;
    lastSequence = payload.sequence;
    handler(payload);
  });
  // The core may have reported before this listener existed; it re-sends its latest report.
  emitAppEvent('varnel-library-upgrade-progress-request').catch(() => undefined);
  return () => {
    active = false;
    unlisten();
  };
}

// Serialises changes of a platform switch: rapid toggles collapse into the last wanted value, and
// the apply calls never overlap.
export class BackInterceptionCoordinator {
  private desired = false;
  private applied = false;
  private running: Promise<void> | null = null;

  request(wanted: boolean, apply: (enabled: boolean) => Promise<unknown>): Promise<void> {
    this.desired = wanted;
    if (this.running) return this.running;
    const run = (async () => {
      try {
        while (this.applied !== this.desired) {
          const target = this.desired;
          await apply(target);
          this.applied = target;
        }
      } finally {
        this.running = null;
      }
    })();
    this.running = run;
    return run;
  }
}
