// After a live restore the page reloads so that the new library generation is fetched; this
// banner tells the learner what was restored (once per restore) or why it was rolled back.

import { useEffect, useState } from 'react';
import { getLibrarySession } from '../bridge/commands';
import { deferredUnsubscribe, listenAppEvent } from '../bridge/library';
import type { RestoreReceipt } from '../bridge/types';
import { isInsideShell, type Unlisten } from '../bridge/shell';

export const ROLLBACK_NOTICE_KEY = 'varnel.restore-rollback-notice';
export const LAST_RESTORE_NOTICE_KEY = 'varnel.last-restore-notice';
export const UNCONFIRMED_RESTORE_MESSAGE =
  'The backup was not confirmed as the active library. Its recovery files were preserved.';

function countPhrase(count: number, noun: string): string {
  return `${count} ${noun}${count === 1 ? '' : 's'}`;
}

const isCount = (value: unknown): value is number =>
  typeof value === 'number' && Number.isSafeInteger(value) && value >= 0;

// The summary of a completed restore, or an error for a record that does not confirm one.
// The part of the last restore's receipt that the notice reads.
export type LastRestore = Pick<
  RestoreReceipt,
  'operationId' | 'completed' | 'restartRequired' | 'deckCount' | 'cardCount' | 'documentCount'
>;

export function restoreSummary(record: LastRestore): { ok: true; text: string } | { ok: false; error: string } {
  if (
    record.completed !== true ||
    record.restartRequired !== false ||
    !isCount(record.deckCount) ||
    !isCount(record.cardCount) ||
    !isCount(record.documentCount)
  ) {
    return { ok: false, error: UNCONFIRMED_RESTORE_MESSAGE };
  }
  return {
    ok: true,
    text: `Restored ${countPhrase(record.deckCount, 'deck')}, ${countPhrase(record.cardCount, 'card')}, and ${countPhrase(record.documentCount, 'document')}. Your library is ready.`,
  };
}

function readAndRemove(storage: Storage, key: string): string | null {
  try {
    const value = storage.getItem(key);
    if (value !== null) storage.removeItem(key);
    return value;
  } catch {
    return null;
  }
}

export function RestoreNotice() {
  const [notice, setNotice] = useState<string | null>(() => readAndRemove(window.sessionStorage, ROLLBACK_NOTICE_KEY));

  useEffect(() => {
    const subscriptions: Unlisten[] = [];
    subscriptions.push(
      deferredUnsubscribe(
        listenAppEvent<{ completed?: boolean; restartRequired?: boolean }>('varnel-library-restored', (payload) => {
          if (payload?.completed === true && payload.restartRequired === false) window.location.reload();
        }),
      ),
    );
    subscriptions.push(
      deferredUnsubscribe(
        listenAppEvent<{ message?: string }>('varnel-library-restore-rolled-back', (payload) => {
          try {
            window.sessionStorage.setItem(ROLLBACK_NOTICE_KEY, String(payload?.message ?? ''));
          } catch {
            // The reload still happens; the notice is lost.
          }
          window.location.reload();
        }),
      ),
    );
    let active = true;
    if (isInsideShell()) {
      getLibrarySession()
        .then((session) => {
          const record = session?.lastRestore;
          if (!active || !record || record.completed !== true) return;
          let shown: string | null = null;
          try {
            shown = window.localStorage.getItem(LAST_RESTORE_NOTICE_KEY);
          } catch {
            shown = null;
          }
          if (record.operationId === shown) return;
          try {
            window.localStorage.setItem(LAST_RESTORE_NOTICE_KEY, record.operationId);
          } catch {
            // Shown again next time; nothing else depends on it.
          }
          const summary = restoreSummary(record);
          if (summary.ok) setNotice(summary.text);
        })
        .catch(() => undefined);
    }
    return () => {
      active = false;
      subscriptions.forEach((unsubscribe) => unsubscribe());
    };
  }, []);

  if (!notice) return null;
  return (
    <div className="info-strip restore-notice">
      <span role="status">{notice}</span>
      <button type="button" className="button secondary" onClick={() => setNotice(null)}>
        Dismiss
      </button>
    </div>
  );
}
