// The window frame: navigation and the screen of the current section.

import { lazy, Suspense, useEffect, type ComponentType, type LazyExoticComponent } from 'react';
import { useAppState } from './navigation/AppState';
import { AI_SECTIONS, isLibrarySection, type Section } from './navigation/state';
import { Navigation } from './Navigation';
import { useAiFeatures } from './state/aiFeatures';
import Home from './sections/Home';
import LibraryOverview from './sections/LibraryOverview';
import { RenderFailureBoundary } from './ui/ErrorBoundary';

const load = {
  LibraryWorkbench: () => import('./sections/LibraryWorkbench'),
  DocumentsSection: () => import('./sections/DocumentsSection'),
  StudyGuidesRoute: () => import('./sections/StudyGuidesRoute'),
  LibraryNotes: () => import('./sections/LibraryNotes'),
  PracticeScreen: () => import('./sections/PracticeScreen'),
  ProgressScreen: () => import('./sections/ProgressScreen'),
  TutorWorkspace: () => import('./sections/TutorWorkspace'),
  SettingsScreen: () => import('./sections/SettingsScreen'),
};

const screens: Record<keyof typeof load, LazyExoticComponent<ComponentType>> = {
  LibraryWorkbench: lazy(load.LibraryWorkbench),
  DocumentsSection: lazy(load.DocumentsSection),
  StudyGuidesRoute: lazy(load.StudyGuidesRoute),
  LibraryNotes: lazy(load.LibraryNotes),
  PracticeScreen: lazy(load.PracticeScreen),
  ProgressScreen: lazy(load.ProgressScreen),
  TutorWorkspace: lazy(load.TutorWorkspace),
  SettingsScreen: lazy(load.SettingsScreen),
};

export const PREFETCH_DELAY_MS = 750;

// Fetches every lazily loaded screen in the background; a failure is ignored.
export function prefetchScreens(): void {
  for (const loader of Object.values(load)) loader().catch(() => undefined);
}

// The section actually shown: AI sections fall back while AI features are off.
export function shownSection(section: Section, aiEnabled: boolean): Section {
  if (aiEnabled || !AI_SECTIONS.includes(section)) return section;
  return section === 'tutor' ? 'home' : 'decks';
}

function screenFor(section: Section): ComponentType {
  switch (section) {
    case 'home':
    case 'review':
      return Home;
    case 'overview':
    case 'lessons':
    case 'podcasts':
      return LibraryOverview;
    case 'decks':
      return screens.LibraryWorkbench;
    case 'study-guides':
      return screens.StudyGuidesRoute;
    case 'documents':
      return screens.DocumentsSection;
    case 'notes':
      return screens.LibraryNotes;
    case 'tutor':
      return screens.TutorWorkspace;
    case 'analytics':
      return screens.ProgressScreen;
    case 'settings':
      return screens.SettingsScreen;
  }
}

export function Frame() {
  const app = useAppState();
  const ai = useAiFeatures();

  useEffect(() => {
    const timer = setTimeout(prefetchScreens, PREFETCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  const section = shownSection(app.section, ai.enabled);
  const practice = app.activeWorkflow === 'practice';
  const Screen = practice ? screens.PracticeScreen : screenFor(section);
  const routeKey = practice ? 'practice' : isLibrarySection(section) ? 'library' : section;

  return (
    <div className="frame" data-section={section}>
      <Navigation />
      <main className="screen-area" key={routeKey}>
        <RenderFailureBoundary>
          <Suspense fallback={<p className="section-loading">Opening section…</p>}>
            <Screen />
          </Suspense>
        </RenderFailureBoundary>
      </main>
    </div>
  );
}
