// Font choices for the interface and for cards. The stacks are variables of the style sheet.

export type FontGroup = 'bundled' | 'system';

export interface FontChoice {
  value: string;
  label: string;
  group: FontGroup;
  stack: string;
}

const SYSTEM = 'var(--varnel-font-family-system)';
const SERIF = 'var(--varnel-font-family-serif)';
const STUDY = 'var(--varnel-font-family-study)';
const MONO = 'var(--varnel-font-family-mono)';

const bundled = (value: string, label: string, fallback = SYSTEM): FontChoice => ({
  value,
  label,
  group: 'bundled',
  stack: `"${label}", ${fallback}`,
});

export const FONT_CHOICES: readonly FontChoice[] = [
  bundled('plex', 'IBM Plex Sans'),
  bundled('albert', 'Albert Sans'),
  bundled('space-grotesk', 'Space Grotesk'),
  bundled('spline-sans', 'Spline Sans'),
  bundled('sora', 'Sora'),
  bundled('roboto', 'Roboto'),
  bundled('roboto-slab', 'Roboto Slab', SERIF),
  bundled('sofia-sans', 'Sofia Sans'),
  bundled('lato', 'Lato'),
  bundled('ubuntu', 'Ubuntu'),
  { value: 'system', label: 'System sans-serif', group: 'system', stack: SYSTEM },
  { value: 'atkinson', label: 'Atkinson Hyperlegible', group: 'system', stack: STUDY },
  {
    value: 'humanist',
    label: 'Humanist sans-serif',
    group: 'system',
    stack: '"Trebuchet MS", "Segoe UI", ui-sans-serif, sans-serif',
  },
  { value: 'serif', label: 'System serif', group: 'system', stack: SERIF },
  { value: 'mono', label: 'Monospace', group: 'system', stack: MONO },
];

export const DEFAULT_FONT = 'plex';

const CUSTOM_PREFIX = 'custom:';

// The font stack of a setting value. With the "console" theme the system font is shown as the
// monospace one.
export function fontStack(value: string, theme?: string): string {
  const effective = theme === 'console' && value === 'system' ? 'mono' : value;
  const choice = FONT_CHOICES.find((c) => c.value === effective);
  if (choice) return choice.stack;
  if (effective.startsWith(CUSTOM_PREFIX)) {
    const family = effective.slice(CUSTOM_PREFIX.length).replaceAll("'", '').trim();
    if (family.length === 0) return SYSTEM;
    return `"${family.replaceAll('"', '')}", ${SYSTEM}`;
  }
  return SYSTEM;
}
