// A stand-in for the desktop shell's message handler, for tests that run the interface outside
// the shell. It answers commands from a table and records every message.

type Answer = unknown | ((args: Record<string, unknown>) => unknown | Promise<unknown>);

export interface FakeShell {
  calls: { command: string; args: Record<string, unknown> }[];
  answers: Map<string, Answer>;
  deliver(callbackId: number, payload: unknown): void;
  listeners: Map<string, number[]>;
  emitEvent(event: string, payload: unknown): void;
  uninstall(): void;
}

export class CommandFailure {
  constructor(
    readonly code: string,
    readonly message: string,
  ) {}
}

export function installFakeShell(answers: Record<string, Answer> = {}): FakeShell {
  const shell: FakeShell = {
    calls: [],
    answers: new Map(Object.entries(answers)),
    listeners: new Map(),
    deliver(callbackId, payload) {
      window.__varnelShell?.deliver(callbackId, payload);
    },
    emitEvent(event, payload) {
      for (const id of shell.listeners.get(event) ?? []) shell.deliver(id, { event, id: 0, payload });
    },
    uninstall() {
      delete (window as { webkit?: unknown }).webkit;
    },
  };
  let nextEventId = 1;
  const handler = {
    async postMessage(message: { kind: string; command: string; args: Record<string, unknown> }) {
      const { command, args } = message;
      shell.calls.push({ command, args });
      if (command === 'plugin:event|listen') {
        const list = shell.listeners.get(String(args.event)) ?? [];
        list.push(Number(args.handler));
        shell.listeners.set(String(args.event), list);
        return { ok: true, value: nextEventId++ };
      }
      if (command.startsWith('plugin:')) return { ok: true, value: null };
      if (!shell.answers.has(command)) {
        return { ok: false, error: { code: 'unknown_native_command', message: 'The requested native command is not registered.' } };
      }
      const answer = shell.answers.get(command);
      try {
        const value = typeof answer === 'function' ? await (answer as (a: Record<string, unknown>) => unknown)(args) : answer;
        return { ok: true, value };
      } catch (error) {
        if (error instanceof CommandFailure) return { ok: false, error: { code: error.code, message: error.message } };
        throw error;
      }
    },
  };
  (window as { webkit?: unknown }).webkit = { messageHandlers: { varnel: handler } };
  return shell;
}

export const SESSION = { generation: 3, ready: true, restoring: false, recoveryRequired: false, lastRestore: null };
