// The application root: the application state, then the shared states and the frame once the
// initial load has finished.

import { BackHandling } from './BackHandling';
import { AppStateProvider, useAppState } from './navigation/AppState';
import { Frame } from './Frame';
import { AiFeatureProvider } from './state/aiFeatures';
import { AppearanceProvider } from './state/appearanceProvider';
import { HomeSummaryProvider } from './state/homeSummary';
import { LayoutModeProvider } from './state/layoutMode';
import { Artwork } from './ui/Artwork';

function LoadedApp() {
  const app = useAppState();
  if (app.isLoading) {
    return (
      <main className="startup-gate">
        <Artwork slot="brand.logo.compact" className="startup-logo" />
        <h1>Opening varnel</h1>
        <p role="status">Loading your library…</p>
      </main>
    );
  }
  if (app.fatalError !== null) {
    return (
      <main className="startup-gate">
        <h1>varnel could not open the library</h1>
        <p className="error-strip" role="alert">
          {app.fatalError}
        </p>
        <button type="button" className="button primary" onClick={() => window.location.reload()}>
          Try again
        </button>
      </main>
    );
  }
  return (
    <AiFeatureProvider section={app.section}>
      <LayoutModeProvider>
        <AppearanceProvider settings={app.activeSettings}>
          <HomeSummaryProvider section={app.section}>
            <Frame />
            <BackHandling />
          </HomeSummaryProvider>
        </AppearanceProvider>
      </LayoutModeProvider>
    </AiFeatureProvider>
  );
}

export function AppRoot() {
  return (
    <AppStateProvider>
      <LoadedApp />
    </AppStateProvider>
  );
}
