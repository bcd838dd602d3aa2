import { SectionPlaceholder } from './Placeholder';

export default function LibraryWorkbench() {
  return <SectionPlaceholder title="Flashcards" description="Your decks and cards: browse, search, edit and organise flashcards here." />;
}
