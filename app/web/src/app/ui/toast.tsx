// One toast at a time: a newer toast replaces the current one.

import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import { errorMessage } from '../../bridge/errors';

export type ToastKind = 'success' | 'info' | 'error';

export interface ToastAction {
  label: string;
  run: () => Promise<unknown>;
  // Epoch milliseconds after which the action can no longer run.
  expiresAt?: number;
}

export interface ToastRequest {
  id: number;
  kind: ToastKind;
  text: string;
  action?: ToastAction;
}

export type ShowToast = (kind: ToastKind, text: string, action?: ToastAction) => void;

const ToastContext = createContext<ShowToast>(() => undefined);

export function useToast(): ShowToast {
  return useContext(ToastContext);
}

export const UNDO_TOAST_MS = 10000;
export const ERROR_TOAST_MS = 7000;
export const TOAST_MS = 4500;

export function toastDuration(toast: Pick<ToastRequest, 'kind' | 'action'>, now: number): number {
  if (toast.action) {
    if (toast.action.expiresAt === undefined) return UNDO_TOAST_MS;
    return Math.max(1, Math.min(UNDO_TOAST_MS, toast.action.expiresAt - now));
  }
  return toast.kind === 'error' ? ERROR_TOAST_MS : TOAST_MS;
}

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toast, setToast] = useState<ToastRequest | null>(null);
  const nextId = useRef(1);
  const show = useCallback<ShowToast>((kind, text, action) => {
    setToast({ id: nextId.current++, kind, text, action });
  }, []);
  return (
    <ToastContext.Provider value={show}>
      {children}
      {toast && <Toast key={toast.id} toast={toast} onClose={() => setToast((t) => (t?.id === toast.id ? null : t))} />}
    </ToastContext.Provider>
  );
}

function Toast({ toast, onClose }: { toast: ToastRequest; onClose: () => void }) {
  const [running, setRunning] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);
  const deadline = useRef(Date.now() + toastDuration(toast, Date.now()));
  const expired = useRef(false);

  useEffect(() => {
    if (running) return undefined;
    const remaining = deadline.current - Date.now();
    if (remaining <= 0) {
      onClose();
      return undefined;
    }
    const timer = setTimeout(() => {
      expired.current = true;
      onClose();
    }, remaining);
    return () => clearTimeout(timer);
  }, [running, onClose]);

  const runAction = async () => {
    const action = toast.action;
    if (!action) return;
    if (action.expiresAt !== undefined && Date.now() >= action.expiresAt) {
      onClose();
      return;
    }
    setRunning(true);
    setActionError(null);
    try {
      await action.run();
      onClose();
    } catch (error) {
      const now = Date.now();
      const timeRanOut = now >= deadline.current;
      const actionExpired = action.expiresAt !== undefined && now >= action.expiresAt;
      if (timeRanOut || actionExpired) {
        onClose();
        return;
      }
      setActionError(errorMessage(error));
      setRunning(false);
    }
  };

  return (
    <div
      className={`toast toast-${toast.kind}`}
      role={toast.kind === 'error' ? 'alert' : 'status'}
      aria-live={toast.kind === 'error' ? 'assertive' : 'polite'}
    >
      <span className="toast-text">{toast.text}</span>
      {actionError && <span className="toast-action-error">{actionError}</span>}
      {toast.action && (
        <button type="button" className="button secondary" disabled={running} onClick={runAction}>
          {running ? 'Restoring…' : toast.action.label}
        </button>
      )}
      <button type="button" className="icon-button" aria-label="Dismiss notification" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
