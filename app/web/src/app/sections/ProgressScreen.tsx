import { SectionPlaceholder } from './Placeholder';

export default function ProgressScreen() {
  return <SectionPlaceholder title="Progress" description="Your review history, forecast, card strength and study activity will be charted here." />;
}
