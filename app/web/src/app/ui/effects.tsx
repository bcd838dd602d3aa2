// The feedback effects layer: short visual responses to study events, with a haptic pulse where
// the device has one.

import { createContext, useCallback, useContext, useEffect, useRef, useState, type ReactNode } from 'react';

export type EffectEvent =
  | { type: 'review_committed'; score: number }
  | { type: 'session_completed' }
  | { type: 'operation_failed' };

type Pulse = 'light' | 'medium' | 'strong';
const PULSE_MS: Record<Pulse, number> = { light: 8, medium: 16, strong: 28 };

const EffectsContext = createContext<(event: EffectEvent) => void>(() => undefined);

export function useEmitEffect(): (event: EffectEvent) => void {
  return useContext(EffectsContext);
}

export function pulseFor(event: EffectEvent): Pulse {
  if (event.type === 'review_committed') return event.score >= 3 ? 'medium' : 'light';
  if (event.type === 'session_completed') return 'strong';
  return 'light';
}

export function effectDuration(event: EffectEvent): number {
  return event.type === 'session_completed' ? 1200 : 500;
}

export interface ConfettiPiece {
  left: number;
  drift: number;
  fall: number;
  rotation: number;
  delay: number;
}

export function confettiPiece(i: number): ConfettiPiece {
  const column = i % 12;
  const row = Math.floor(i / 12);
  return {
    left: 8 + (column * 84) / 11,
    drift: ((i % 5) - 2) * 22,
    fall: 72 + row * 12,
    rotation: 360 + (i % 4) * 90,
    delay: (i % 6) * 24,
  };
}

export const CONFETTI_COUNT = 24;

function celebrationsAllowed(): boolean {
  const root = document.documentElement;
  const motion = root.getAttribute('data-motion');
  return root.getAttribute('data-celebrations') === 'enabled' && motion !== 'reduced' && motion !== 'none';
}

export function EffectsProvider({ children, hapticsAvailable }: { children: ReactNode; hapticsAvailable: boolean }) {
  const [current, setCurrent] = useState<{ id: number; event: EffectEvent; confetti: boolean } | null>(null);
  const nextId = useRef(1);

  const emitEffect = useCallback(
    (event: EffectEvent) => {
      const pulse = pulseFor(event);
      if (hapticsAvailable && typeof navigator.vibrate === 'function') navigator.vibrate(PULSE_MS[pulse]);
      const confetti = event.type === 'session_completed' && celebrationsAllowed();
      setCurrent({ id: nextId.current++, event, confetti });
    },
    [hapticsAvailable],
  );

  useEffect(() => {
    if (!current) return undefined;
    const timer = setTimeout(() => setCurrent((c) => (c?.id === current.id ? null : c)), effectDuration(current.event));
    return () => clearTimeout(timer);
  }, [current]);

  return (
    <EffectsContext.Provider value={emitEffect}>
      {children}
      <div className="effects-layer" aria-hidden="true" data-effect={current?.event.type}>
        {current?.confetti &&
          Array.from({ length: CONFETTI_COUNT }, (_, i) => {
            const piece = confettiPiece(i);
            return (
              <span
                key={`${current.id}-${i}`}
                className="confetti"
                ref={(el) => {
                  if (!el) return;
                  el.style.setProperty('--left', `${piece.left}%`);
                  el.style.setProperty('--drift', `${piece.drift}px`);
                  el.style.setProperty('--fall', `${piece.fall}vh`);
                  el.style.setProperty('--rotation', `${piece.rotation}deg`);
                  el.style.setProperty('--delay', `${piece.delay}ms`);
                }}
              />
            );
          })}
      </div>
    </EffectsContext.Provider>
  );
}
