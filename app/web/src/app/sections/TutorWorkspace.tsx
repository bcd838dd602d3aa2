import { SectionPlaceholder } from './Placeholder';

export default function TutorWorkspace() {
  return <SectionPlaceholder title="Tutor" description="Conversations with the tutor about your material will take place here." />;
}
