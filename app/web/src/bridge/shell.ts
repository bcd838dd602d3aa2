// The page's side of the desktop shell's bridge. The shell registers a script-message handler
// with replies named "varnel": every call is one message ({kind: "invoke", command, args}) whose
// promise resolves to {ok: true, value} or {ok: false, error}. Events and plug-in callbacks come
// back as calls of window.__varnelShell.deliver(callbackId, payload), which the shell evaluates in
// the page.

export type JsonObject = Record<string, unknown>;

export interface InvokeOptions {
  headers?: Record<string, string>;
}

interface ScriptMessageHandler {
  postMessage(message: unknown): Promise<unknown>;
}

interface ShellDelivery {
  deliver(callbackId: number, payload: unknown): void;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ScriptMessageHandler | undefined> };
    __varnelShell?: ShellDelivery;
  }
}

export const MESSAGE_HANDLER = 'varnel';

function handler(): ScriptMessageHandler | undefined {
  if (typeof window === 'undefined') return undefined;
  return window.webkit?.messageHandlers?.[MESSAGE_HANDLER];
}

export function isInsideShell(): boolean {
  return handler() !== undefined;
}

// Callback table: the shell names a callback by its number when it delivers to it.
const callbacks = new Map<number, (payload: unknown) => void>();
let nextCallbackId = 1;

function ensureDeliveryInstalled(): void {
  if (typeof window === 'undefined' || window.__varnelShell) return;
  const delivery: ShellDelivery = {
    deliver(callbackId, payload) {
      const callback = callbacks.get(callbackId);
      if (callback) callback(payload);
    },
  };
  Object.defineProperty(window, '__varnelShell', { value: delivery, writable: false, configurable: false });
}

export function transformCallback(callback: (payload: unknown) => void): number {
  ensureDeliveryInstalled();
  const id = nextCallbackId;
  nextCallbackId += 1;
  callbacks.set(id, callback);
  return id;
}

export function unregisterCallback(id: number): void {
  callbacks.delete(id);
}

export class ShellUnavailableError extends Error {
  readonly code = 'shell_unavailable';
  constructor() {
    super('The desktop shell is not available.');
  }
}

function isReply(value: unknown): value is { ok: boolean; value?: unknown; error?: unknown } {
  return typeof value === 'object' && value !== null && typeof (value as { ok?: unknown }).ok === 'boolean';
}

// Sends one call. A refusal rejects with what the shell sent: a {code, message} object, or a text
// for refusals made before a command ran (for example the permission check).
export async function invokeShell<T = unknown>(
  command: string,
  args: JsonObject = {},
  options?: InvokeOptions,
): Promise<T> {
  const target = handler();
  if (!target) throw new ShellUnavailableError();
  const message: JsonObject = { kind: 'invoke', command, args };
  if (options?.headers) message.headers = options.headers;
  const reply = await target.postMessage(message);
  if (!isReply(reply)) throw new Error('The desktop shell sent a malformed reply.');
  if (reply.ok) return reply.value as T;
  throw reply.error;
}

export interface AppEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void;

// Listens to an application event. The returned function stops delivery at once and removes the
// registration in the shell.
export async function listen<T = unknown>(event: string, onEvent: (event: AppEvent<T>) => void): Promise<Unlisten> {
  const callbackId = transformCallback((payload) => onEvent(payload as AppEvent<T>));
  let eventId: number;
  try {
    eventId = await invokeShell<number>('plugin:event|listen', { event, handler: callbackId });
  } catch (error) {
    unregisterCallback(callbackId);
    throw error;
  }
  let done = false;
  return () => {
    if (done) return;
    done = true;
    unregisterCallback(callbackId);
    invokeShell('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  await invokeShell('plugin:event|emit', { event, payload: payload ?? null });
}

export interface PluginListener {
  readonly channelId: number;
  unregister(): Promise<void>;
}

// Registers a listener for an event of a shell plug-in. The registration command is
// "register_listener"; an older shell spelled it "registerListener", which is tried once.
export async function addPluginListener<T = unknown>(
  plugin: string,
  event: string,
  onEvent: (payload: T) => void,
): Promise<PluginListener> {
  const channelId = transformCallback((payload) => onEvent(payload as T));
  const args = { event, handler: channelId };
  try {
    try {
      await invokeShell(`plugin:${plugin}|register_listener`, args);
    } catch {
      await invokeShell(`plugin:${plugin}|registerListener`, args);
    }
  } catch (error) {
    unregisterCallback(channelId);
    throw error;
  }
  return {
    channelId,
    async unregister() {
      unregisterCallback(channelId);
      await invokeShell(`plugin:${plugin}|remove_listener`, { event, channelId });
    },
  };
}

// The URL under which the web view reads a managed image or media file.
export function assetUrl(assetId: string): string {
  return `varnel-asset://localhost/${encodeURIComponent(assetId)}`;
}

// For tests: forget every callback.
export function resetShellCallbacksForTests(): void {
  callbacks.clear();
  nextCallbackId = 1;
}
