// The few icons of the frame, drawn inline so that they follow the text colour.

const PATHS: Record<string, string> = {
  home: 'M3 11 L12 3 L21 11 V21 H14 V15 H10 V21 H3 Z',
  library: 'M4 4 H8 V20 H4 Z M10 4 H14 V20 H10 Z M16 5 L19.5 4 L22 19 L18.5 20 Z',
  'sticky-note': 'M4 4 H20 V14 L14 20 H4 Z M14 20 V14 H20',
  chat: 'M4 5 H20 V16 H10 L5 20 V16 H4 Z',
  analytics: 'M4 20 V10 H8 V20 Z M10 20 V4 H14 V20 Z M16 20 V13 H20 V20 Z',
  search: 'M10 4 A6 6 0 1 1 9.99 4 Z M14.5 14.5 L20 20',
  settings: 'M12 8 A4 4 0 1 1 11.99 8 Z M12 2 V5 M12 19 V22 M2 12 H5 M19 12 H22 M4.9 4.9 L7 7 M17 17 L19.1 19.1 M4.9 19.1 L7 17 M17 7 L19.1 4.9',
};

export function Icon({ name }: { name: keyof typeof PATHS | string }) {
  return (
    <svg className="icon" viewBox="0 0 24 24" aria-hidden="true" focusable="false">
      <path d={PATHS[name] ?? ''} fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinejoin="round" strokeLinecap="round" />
    </svg>
  );
}
