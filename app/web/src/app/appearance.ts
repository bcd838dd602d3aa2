// Appearance: root attributes and variables computed from the settings and from what the system
// reports (reduced motion, reduced transparency, forced colours, pointer).

import type { AppSettings } from '../bridge/types';
import { fontStack } from './fonts';

export interface SystemPreferences {
  prefersReducedMotion: boolean;
  prefersReducedTransparency: boolean;
  forcedColors: boolean;
  coarsePointer: boolean;
  hoverAvailable: boolean;
}

export interface Appearance {
  attributes: Record<string, string>;
  variables: Record<string, string>;
  colorScheme: 'light' | 'dark';
}

export function computeAppearance(settings: AppSettings, system: SystemPreferences): Appearance {
  const motion =
    settings.motionPreference === 'system'
      ? system.prefersReducedMotion
        ? 'reduced'
        : 'full'
      : settings.motionPreference;
  const material =
    settings.materialPreference === 'simple' || system.prefersReducedTransparency || system.forcedColors
      ? 'simple'
      : settings.materialPreference === 'rich'
        ? 'rich'
        : 'standard';
  const artwork = settings.decorativeArtwork !== false && !system.forcedColors ? 'enabled' : 'disabled';
  const celebrations = settings.celebrationsEnabled !== false && motion === 'full' ? 'enabled' : 'disabled';
  return {
    attributes: {
      'data-theme': settings.theme,
      'data-motion': motion,
      'data-material': material,
      'data-artwork': artwork,
      'data-celebrations': celebrations,
      'data-tutorials': settings.tutorialsEnabled ? 'enabled' : 'disabled',
      'data-contrast': system.forcedColors ? 'forced' : 'normal',
      'data-input': system.coarsePointer ? 'coarse' : 'fine',
      'data-hover': system.hoverAvailable ? 'available' : 'unavailable',
    },
    variables: {
      '--ui-scale': String(settings.uiScale / 100),
      '--card-base-size': `${settings.cardBaseSize}px`,
      '--ui-font-family': fontStack(settings.uiFont, settings.theme),
      '--card-font-family': fontStack(settings.cardFont, settings.theme),
    },
    colorScheme: settings.theme === 'light' ? 'light' : 'dark',
  };
}

function matches(query: string): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' && window.matchMedia(query).matches;
}

export function readSystemPreferences(): SystemPreferences {
  return {
    prefersReducedMotion: matches('(prefers-reduced-motion: reduce)'),
    prefersReducedTransparency: matches('(prefers-reduced-transparency: reduce)'),
    forcedColors: matches('(forced-colors: active)'),
    coarsePointer: matches('(pointer: coarse)'),
    hoverAvailable: matches('(hover: hover)'),
  };
}

export const SYSTEM_QUERIES = [
  '(prefers-reduced-motion: reduce)',
  '(prefers-reduced-transparency: reduce)',
  '(forced-colors: active)',
  '(pointer: coarse)',
  '(hover: hover)',
];

export function applyAppearance(root: HTMLElement, appearance: Appearance): void {
  for (const [name, value] of Object.entries(appearance.attributes)) root.setAttribute(name, value);
  for (const [name, value] of Object.entries(appearance.variables)) root.style.setProperty(name, value);
  root.style.colorScheme = appearance.colorScheme;
}
