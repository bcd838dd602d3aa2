import { SectionPlaceholder } from './Placeholder';

export default function LibraryNotes() {
  return <SectionPlaceholder title="Notes" description="Your notebooks, folders and source notes will be kept here." />;
}
