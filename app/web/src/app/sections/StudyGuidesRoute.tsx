import { SectionPlaceholder } from './Placeholder';

export default function StudyGuidesRoute() {
  return <SectionPlaceholder title="Study guides" description="Study guides made from your documents and subjects will appear here." />;
}
