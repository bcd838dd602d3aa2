import { useAppState } from '../navigation/AppState';
import { SectionPlaceholder } from './Placeholder';

const TITLES: Record<string, string> = {
  overview: 'Library',
  lessons: 'Lessons',
  podcasts: 'Podcasts',
};

export default function LibraryOverview() {
  const { section, decks } = useAppState();
  return (
    <>
      <SectionPlaceholder
        title={TITLES[section] ?? 'Library'}
        description="Your subjects with their decks, documents, guides, lessons and podcasts will be gathered here."
      />
      <p className="section-note" data-testid="deck-count">
        {decks.length === 1 ? 'This library holds 1 deck.' : `This library holds ${decks.length} decks.`}
      </p>
    </>
  );
}
