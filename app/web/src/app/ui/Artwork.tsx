// Artwork slots: the mascot drawing where a slot has one, its label otherwise. Decorative slots
// disappear when decorative artwork is disabled (the style sheet reads data-artwork); brand
// slots always show.

export type ArtworkSlot =
  | 'brand.logo.sidebar'
  | 'brand.logo.compact'
  | 'empty.deck'
  | 'empty.folder'
  | 'empty.library'
  | 'empty.search'
  | 'empty.documents'
  | 'empty.templates'
  | 'practice.complete'
  | 'tutor.welcome'
  | 'tutorial.welcome'
  | 'document.processing';

interface SlotInfo {
  aspect: string;
  category: 'brand' | 'empty' | 'completion' | 'tutorial' | 'status';
  label: string;
  picture: boolean;
}

export const ARTWORK_SLOTS: Record<ArtworkSlot, SlotInfo> = {
  'brand.logo.sidebar': { aspect: '5 / 2', category: 'brand', label: 'varnel', picture: false },
  'brand.logo.compact': { aspect: '1 / 1', category: 'brand', label: 'varnel', picture: true },
  'empty.deck': { aspect: '4 / 3', category: 'empty', label: 'Empty flashcard deck', picture: false },
  'empty.folder': { aspect: '4 / 3', category: 'empty', label: 'Empty folder', picture: false },
  'empty.library': { aspect: '1 / 1', category: 'empty', label: 'Welcome to varnel', picture: true },
  'empty.search': { aspect: '4 / 3', category: 'empty', label: 'No matching flashcards', picture: false },
  'empty.documents': { aspect: '4 / 3', category: 'empty', label: 'No documents', picture: false },
  'empty.templates': { aspect: '4 / 3', category: 'empty', label: 'No templates', picture: false },
  'practice.complete': { aspect: '1 / 1', category: 'completion', label: 'Practice complete', picture: true },
  'tutor.welcome': { aspect: '1 / 1', category: 'empty', label: 'What are we studying today?', picture: true },
  'tutorial.welcome': { aspect: '4 / 3', category: 'tutorial', label: 'Welcome to varnel', picture: false },
  'document.processing': { aspect: '4 / 3', category: 'status', label: 'Processing document', picture: false },
};

// The mascot: a raccoon head drawn with plain shapes.
function Mascot() {
  return (
    <svg viewBox="0 0 64 64" role="img" aria-hidden="true" className="mascot">
      <path d="M10 12 L22 20 L14 30 Z" fill="#6b7280" />
      <path d="M54 12 L42 20 L50 30 Z" fill="#6b7280" />
      <ellipse cx="32" cy="36" rx="24" ry="20" fill="#9ca3af" />
      <path d="M10 34 Q20 26 32 34 Q44 26 54 34 Q46 44 32 40 Q18 44 10 34 Z" fill="#1f2937" />
      <circle cx="23" cy="35" r="3.5" fill="#f9fafb" />
      <circle cx="41" cy="35" r="3.5" fill="#f9fafb" />
      <circle cx="23" cy="35" r="1.6" fill="#111827" />
      <circle cx="41" cy="35" r="1.6" fill="#111827" />
      <ellipse cx="32" cy="47" rx="9" ry="6" fill="#e5e7eb" />
      <ellipse cx="32" cy="45" rx="3" ry="2" fill="#111827" />
    </svg>
  );
}

export function Artwork({ slot, className }: { slot: ArtworkSlot; className?: string }) {
  const info = ARTWORK_SLOTS[slot];
  return (
    <div
      className={`artwork artwork-${info.category} ${className ?? ''}`}
      data-artwork-slot={slot}
      data-aspect={info.aspect}
      role="img"
      aria-label={info.label}
    >
      {info.picture ? <Mascot /> : <span className="artwork-label">{info.label}</span>}
    </div>
  );
}
