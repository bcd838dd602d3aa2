// The modal overlay stack. Every dialog registers itself with its parent overlay; the topmost is
// the one with the longest chain of parents (the last registered among equals). While any modal
// is open the application root is inert and hidden from assistive technology. Confirmations
// queue and are shown one at a time.

import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useId,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from 'react';
import { createPortal } from 'react-dom';

export type CloseReason = 'escape' | 'close_button' | 'backdrop' | 'platform_back';

interface OverlayEntry {
  id: string;
  parentId: string | null;
  order: number;
  dismissible: () => boolean;
  busy: () => boolean;
  alert: boolean;
  close: (reason: CloseReason) => void;
}

export interface ConfirmOptions {
  title: string;
  description: string;
  confirmLabel?: string;
  cancelLabel?: string;
  destructive?: boolean;
}

interface OverlayApi {
  register(entry: OverlayEntry): () => void;
  isTopmost(id: string): boolean;
  // Closes the topmost overlay for a platform back request; false when none is open.
  requestBack(): boolean;
  openCount: number;
  confirm(options: ConfirmOptions): Promise<boolean>;
}

const OverlayContext = createContext<OverlayApi | null>(null);
const ParentContext = createContext<string | null>(null);

export function useOverlays(): OverlayApi {
  const api = useContext(OverlayContext);
  if (!api) throw new Error('The overlay stack is missing.');
  return api;
}

export function useConfirm(): (options: ConfirmOptions) => Promise<boolean> {
  return useOverlays().confirm;
}

// The topmost overlay: the deepest chain of parents, the latest registered among equals.
export function topmostOverlay<T extends { id: string; parentId: string | null; order: number }>(entries: readonly T[]): T | null {
  const byId = new Map(entries.map((e) => [e.id, e]));
  const depth = (entry: T): number => {
    let d = 0;
    let parent = entry.parentId;
    const seen = new Set<string>();
    while (parent && byId.has(parent) && !seen.has(parent)) {
      seen.add(parent);
      d += 1;
      parent = byId.get(parent)!.parentId;
    }
    return d;
  };
  let best: T | null = null;
  let bestDepth = -1;
  for (const entry of entries) {
    const d = depth(entry);
    if (d > bestDepth || (d === bestDepth && best !== null && entry.order > best.order)) {
      best = entry;
      bestDepth = d;
    }
  }
  return best;
}

interface QueuedConfirm {
  id: number;
  options: ConfirmOptions;
  resolve: (answer: boolean) => void;
}

export function OverlayProvider({ children, rootId = 'root' }: { children: ReactNode; rootId?: string }) {
  const entries = useRef<OverlayEntry[]>([]);
  const order = useRef(0);
  const [openCount, setOpenCount] = useState(0);
  const [confirms, setConfirms] = useState<QueuedConfirm[]>([]);
  const confirmId = useRef(1);

  const register = useCallback((entry: OverlayEntry) => {
    entries.current = [...entries.current, { ...entry, order: ++order.current }];
    setOpenCount(entries.current.length);
    return () => {
      entries.current = entries.current.filter((e) => e.id !== entry.id);
      setOpenCount(entries.current.length);
    };
  }, []);

  const isTopmost = useCallback((id: string) => topmostOverlay(entries.current)?.id === id, []);

  const requestBack = useCallback(() => {
    const top = topmostOverlay(entries.current);
    if (!top) return false;
    if (top.dismissible() && !top.busy()) top.close('platform_back');
    return true;
  }, []);

  const confirm = useCallback((options: ConfirmOptions) => {
    return new Promise<boolean>((resolve) => {
      setConfirms((queue) => [...queue, { id: confirmId.current++, options, resolve }]);
    });
  }, []);

  // The root is inert while a modal is open; its previous state comes back afterwards.
  useEffect(() => {
    const root = document.getElementById(rootId);
    const html = document.documentElement;
    if (openCount === 0 || !root) {
      html.removeAttribute('data-overlay-active');
      return undefined;
    }
    const previousInert = root.hasAttribute('inert');
    const previousHidden = root.getAttribute('aria-hidden');
    root.setAttribute('inert', '');
    root.setAttribute('aria-hidden', 'true');
    html.setAttribute('data-overlay-active', 'true');
    return () => {
      if (!previousInert) root.removeAttribute('inert');
      if (previousHidden === null) root.removeAttribute('aria-hidden');
      else root.setAttribute('aria-hidden', previousHidden);
      html.removeAttribute('data-overlay-active');
    };
  }, [openCount, rootId]);

  const api = useMemo<OverlayApi>(
    () => ({ register, isTopmost, requestBack, openCount, confirm }),
    [register, isTopmost, requestBack, openCount, confirm],
  );

  const current = confirms[0];
  const answer = (value: boolean) => {
    if (!current) return;
    current.resolve(value);
    setConfirms((queue) => queue.filter((c) => c.id !== current.id));
  };

  return (
    <OverlayContext.Provider value={api}>
      {children}
      {current && (
        <Dialog key={current.id} title={current.options.title} alert onClose={() => answer(false)}>
          <p className="dialog-description">{current.options.description}</p>
          <div className="dialog-actions">
            <button type="button" className="button secondary" autoFocus onClick={() => answer(false)}>
              {current.options.cancelLabel ?? 'Cancel'}
            </button>
            <button
              type="button"
              className={current.options.destructive ? 'button danger' : 'button primary'}
              onClick={() => answer(true)}
            >
              {current.options.confirmLabel ?? 'Continue'}
            </button>
          </div>
        </Dialog>
      )}
    </OverlayContext.Provider>
  );
}

export interface DialogProps {
  title: string;
  onClose: (reason: CloseReason) => void;
  children: ReactNode;
  alert?: boolean;
  dismissible?: boolean;
  busy?: boolean;
}

export function Dialog({ title, onClose, children, alert = false, dismissible = true, busy = false }: DialogProps) {
  const overlays = useOverlays();
  const parentId = useContext(ParentContext);
  const id = useId();
  const titleId = `${id}-title`;
  const state = useRef({ dismissible, busy, onClose });
  state.current = { dismissible, busy, onClose };

  const close = useCallback(
    (reason: CloseReason) => {
      if (!overlays.isTopmost(id)) return;
      if (!state.current.dismissible || state.current.busy) return;
      state.current.onClose(reason);
    },
    [overlays, id],
  );

  useEffect(
    () =>
      overlays.register({
        id,
        parentId,
        order: 0,
        alert,
        dismissible: () => state.current.dismissible,
        busy: () => state.current.busy,
        close: (reason) => state.current.onClose(reason),
      }),
    // Registration lives as long as the dialog.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || !overlays.isTopmost(id)) return;
      event.preventDefault();
      event.stopPropagation();
      close('escape');
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [overlays, id, close]);

  return createPortal(
    <ParentContext.Provider value={id}>
      <div
        className="dialog-backdrop"
        onMouseDown={(event) => {
          if (event.target === event.currentTarget && !alert) close('backdrop');
        }}
      >
        <section
          className="dialog"
          role={alert ? 'alertdialog' : 'dialog'}
          aria-modal="true"
          aria-labelledby={titleId}
        >
          <header className="dialog-header">
            <h2 id={titleId}>{title}</h2>
            <button type="button" className="icon-button" aria-label="Close dialog" onClick={() => close('close_button')}>
              ×
            </button>
          </header>
          {children}
        </section>
      </div>
    </ParentContext.Provider>,
    document.body,
  );
}
