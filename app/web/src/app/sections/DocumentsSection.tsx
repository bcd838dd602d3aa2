import { SectionPlaceholder } from './Placeholder';

export default function DocumentsSection() {
  return <SectionPlaceholder title="Documents" description="Imported documents and their processing progress will be listed here." />;
}
