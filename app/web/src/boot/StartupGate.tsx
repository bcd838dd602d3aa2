// The start-up gate: shows that the core is opening (or upgrading) the library and renders the
// interface once the core answers commands.

import { useEffect, useState, type ReactNode } from 'react';
import { getSettings } from '../bridge/commands';
import { deferredUnsubscribe, subscribeUpgradeProgress, type UpgradeProgressPayload } from '../bridge/library';
import { Artwork } from '../app/ui/Artwork';
import { RestoreNotice } from './RestoreNotice';
import { probeReadiness, SLOW_AFTER_MS } from './readiness';

export type GateState = 'waiting' | 'slow' | 'ready' | 'failed';

export interface GateText {
  heading: string;
  paragraph: string;
}

export const GATE_TEXT = {
  failed: {
    heading: 'Library recovery needs attention',
    paragraph:
      'The library could not be opened safely. Preserve its backup and recovery files, close Varnel, and reopen it to recover the recorded transaction. Do not reset or delete the library.',
  },
  slow: {
    heading: 'Still opening varnel',
    paragraph:
      'Preparing this library is taking longer than usual. varnel will open automatically when native startup finishes.',
  },
  waiting: { heading: 'Opening varnel', paragraph: 'Preparing your library…' },
} as const;

export function gateText(state: GateState, progress: UpgradeProgressPayload | null): GateText {
  if (state === 'failed') return GATE_TEXT.failed;
  if (progress) return { heading: 'Updating your Varnel library', paragraph: progress.message };
  if (state === 'slow') return GATE_TEXT.slow;
  return GATE_TEXT.waiting;
}

export function percentDone(permille: number): string {
  return `${Math.floor(permille / 10)}% done`;
}

export function StartupGate({ children }: { children: ReactNode }) {
  const [state, setState] = useState<GateState>('waiting');
  const [progress, setProgress] = useState<UpgradeProgressPayload | null>(null);
  const [completionDismissed, setCompletionDismissed] = useState(false);

  useEffect(() => deferredUnsubscribe(subscribeUpgradeProgress(setProgress)), []);

  useEffect(() => {
    let cancelled = false;
    const slowTimer = setTimeout(() => setState((s) => (s === 'waiting' ? 'slow' : s)), SLOW_AFTER_MS);
    void probeReadiness(() => getSettings(), { isCancelled: () => cancelled }).then((outcome) => {
      if (cancelled || outcome === 'cancelled') return;
      clearTimeout(slowTimer);
      setState(outcome);
    });
    return () => {
      cancelled = true;
      clearTimeout(slowTimer);
    };
  }, []);

  if (state !== 'ready') {
    const text = gateText(state, progress);
    const permille = progress?.permille;
    return (
      <main className="startup-gate" data-gate-state={state}>
        <Artwork slot="brand.logo.compact" className="startup-logo" />
        <h1>{text.heading}</h1>
        <p role="status" aria-live="polite">
          {text.paragraph}
        </p>
        {state !== 'failed' && typeof permille === 'number' && (
          <div className="startup-progress">
            <progress max={1000} value={permille} aria-label="Library update progress" />
            <span>{percentDone(permille)}</span>
          </div>
        )}
      </main>
    );
  }

  return (
    <>
      {children}
      {progress?.completed && !completionDismissed && (
        <div className="toast toast-success startup-complete" role="status">
          <span className="toast-text">{progress.message}</span>
          <button
            type="button"
            className="icon-button"
            aria-label="Dismiss notification"
            onClick={() => setCompletionDismissed(true)}
          >
            ×
          </button>
        </div>
      )}
      <RestoreNotice />
    </>
  );
}
