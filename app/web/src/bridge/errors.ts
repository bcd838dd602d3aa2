// Errors as the interface reads them. Commands fail with the core's {code, message} object; the
// bridge raises its own errors in the same shape.

export interface CommandErrorShape {
  code: string;
  message: string;
}

export class BridgeError extends Error implements CommandErrorShape {
  readonly code: string;
  constructor(code: string, message: string) {
    super(message);
    this.name = 'BridgeError';
    this.code = code;
  }
}

export function errorCode(error: unknown): string | null {
  if (typeof error === 'object' && error !== null) {
    const code = (error as { code?: unknown }).code;
    if (typeof code === 'string') return code;
  }
  return null;
}

export const FALLBACK_ERROR_MESSAGE = 'An unexpected error occurred.';

export function errorMessage(error: unknown): string {
  if (typeof error === 'string' && error.length > 0) return error;
  if (typeof error === 'object' && error !== null) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string' && message.length > 0) return message;
  }
  if (error instanceof Error && error.message.length > 0) return error.message;
  return FALLBACK_ERROR_MESSAGE;
}
