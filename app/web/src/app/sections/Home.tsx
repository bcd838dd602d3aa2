import { useHomeSummary, dueToday } from '../state/homeSummary';
import { SectionPlaceholder } from './Placeholder';

export default function Home() {
  const summary = useHomeSummary();
  const due = dueToday(summary);
  return (
    <>
      <SectionPlaceholder
        title="Home"
        description="Today's study plan, the question of the day and your subjects will be shown here."
      />
      {summary && (
        <p className="section-note" data-testid="home-due">
          {due === 1 ? '1 card is due today.' : `${due.toLocaleString()} cards are due today.`}
        </p>
      )}
    </>
  );
}
