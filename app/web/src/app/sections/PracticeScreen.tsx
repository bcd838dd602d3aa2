import { SectionPlaceholder } from './Placeholder';

export default function PracticeScreen() {
  return <SectionPlaceholder title="Practice" description="Practice sessions run here: cards are shown one at a time and your answers update their schedules." />;
}
