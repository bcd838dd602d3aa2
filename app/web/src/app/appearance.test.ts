import { describe, expect, it } from 'vitest';
import { computeAppearance, type SystemPreferences } from './appearance';
import { fontStack } from './fonts';
import { DEFAULT_SETTINGS } from './settings';

const plain: SystemPreferences = {
  prefersReducedMotion: false,
  prefersReducedTransparency: false,
  forcedColors: false,
  coarsePointer: false,
  hoverAvailable: true,
};

describe('appearance', () => {
  it('simplifies material and hides artwork with forced colours, whatever the settings', () => {
    const a = computeAppearance({ ...DEFAULT_SETTINGS, materialPreference: 'rich' }, { ...plain, forcedColors: true });
    expect(a.attributes['data-material']).toBe('simple');
    expect(a.attributes['data-artwork']).toBe('disabled');
    expect(a.attributes['data-contrast']).toBe('forced');
  });

  it('follows the system to reduced motion and then turns celebrations off', () => {
    const a = computeAppearance(DEFAULT_SETTINGS, { ...plain, prefersReducedMotion: true });
    expect(a.attributes['data-motion']).toBe('reduced');
    expect(a.attributes['data-celebrations']).toBe('disabled');
    const b = computeAppearance(DEFAULT_SETTINGS, plain);
    expect(b.attributes['data-motion']).toBe('full');
    expect(b.attributes['data-celebrations']).toBe('enabled');
  });

  it.each([
    ['automatic', 'standard'],
    ['rich', 'rich'],
    ['simple', 'simple'],
  ] as const)('material %s gives %s', (setting, expected) => {
    expect(computeAppearance({ ...DEFAULT_SETTINGS, materialPreference: setting }, plain).attributes['data-material']).toBe(expected);
  });

  it('sets the scale, card size, colour scheme and input attributes', () => {
    const a = computeAppearance({ ...DEFAULT_SETTINGS, uiScale: 125, cardBaseSize: 20, theme: 'light' }, { ...plain, coarsePointer: true });
    expect(a.variables['--ui-scale']).toBe('1.25');
    expect(a.variables['--card-base-size']).toBe('20px');
    expect(a.colorScheme).toBe('light');
    expect(a.attributes['data-input']).toBe('coarse');
    expect(computeAppearance({ ...DEFAULT_SETTINGS, theme: 'synthwave' }, plain).colorScheme).toBe('dark');
  });
});

describe('fonts', () => {
  it.each([
    ['plex', undefined, '"IBM Plex Sans", var(--varnel-font-family-system)'],
    ['roboto-slab', undefined, '"Roboto Slab", var(--varnel-font-family-serif)'],
    ['system', 'console', 'var(--varnel-font-family-mono)'],
    ['system', 'dark', 'var(--varnel-font-family-system)'],
    ['custom:   ', undefined, 'var(--varnel-font-family-system)'],
    ["custom:'Fira Sans'", undefined, '"Fira Sans", var(--varnel-font-family-system)'],
    ['unknown', undefined, 'var(--varnel-font-family-system)'],
  ])('%j with theme %j uses %s', (value, theme, stack) => {
    expect(fontStack(value, theme)).toBe(stack);
  });
});
