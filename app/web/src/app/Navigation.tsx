// The top-level destinations: a rail in medium and wide layouts, a top bar and a bottom bar in
// compact layout.

import { useAppState } from './navigation/AppState';
import { destinationOf, sectionForDestination, type Destination } from './navigation/state';
import { useAiFeatures } from './state/aiFeatures';
import { badgeDescription, badgeText, dueToday, useHomeSummary } from './state/homeSummary';
import { useLayoutMode } from './state/layoutMode';
import { Artwork } from './ui/Artwork';
import { Icon } from './Icons';

interface DestinationInfo {
  id: Destination;
  label: string;
  icon: string;
}

const DESTINATIONS: DestinationInfo[] = [
  { id: 'home', label: 'Home', icon: 'home' },
  { id: 'library', label: 'Library', icon: 'library' },
  { id: 'notes', label: 'Notes', icon: 'sticky-note' },
  { id: 'tutor', label: 'Tutor', icon: 'chat' },
  { id: 'progress', label: 'Progress', icon: 'analytics' },
];

export function compactTitle(section: string, practiceRunning: boolean, destination: Destination | null): string | null {
  if (practiceRunning) return 'Practice';
  if (section === 'settings') return 'Settings';
  if (destination === null || destination === 'home') return null;
  return DESTINATIONS.find((d) => d.id === destination)?.label ?? null;
}

export function Navigation() {
  const app = useAppState();
  const ai = useAiFeatures();
  const layout = useLayoutMode();
  const summary = useHomeSummary();
  const practiceRunning = app.activeWorkflow === 'practice';
  const active = destinationOf(app.section, practiceRunning);
  const due = dueToday(summary);
  const visible = DESTINATIONS.filter((d) => d.id !== 'tutor' || ai.enabled);

  const choose = (destination: Destination) => {
    if (destination === 'library') {
      // Ends a running practice through its guards, like every tab but Home.
      void app.openLibrary();
      return;
    }
    const section = sectionForDestination(destination);
    if (section) void app.navigate(section);
  };

  const tabs = (
    <ul className="destinations">
      {visible.map((d) => (
        <li key={d.id}>
          <button
            type="button"
            className="destination"
            data-destination={d.id}
            aria-current={active === d.id ? 'page' : undefined}
            onClick={() => choose(d.id)}
          >
            <Icon name={d.icon} />
            <span className="destination-label">{d.label}</span>
            {d.id === 'home' && due > 0 && (
              <span className="badge" aria-label={badgeDescription(due)}>
                {badgeText(due)}
              </span>
            )}
          </button>
        </li>
      ))}
    </ul>
  );

  const tools = (
    <div className="nav-tools">
      <button type="button" className="round-button" aria-label="Search" title="Search cards" onClick={() => void app.openSearch()}>
        <Icon name="search" />
      </button>
      <button
        type="button"
        className="round-button"
        aria-label="Settings"
        aria-current={app.section === 'settings' ? 'page' : undefined}
        onClick={() => void app.navigate('settings')}
      >
        <Icon name="settings" />
      </button>
    </div>
  );

  if (layout === 'compact') {
    const title = compactTitle(app.section, practiceRunning, active);
    return (
      <>
        <header className="top-bar">
          <Artwork slot="brand.logo.compact" className="logo-compact" />
          <span className="top-bar-title">{title}</span>
          {tools}
        </header>
        <nav className="bottom-bar" aria-label="Main">
          {tabs}
        </nav>
      </>
    );
  }
  return (
    <nav className="rail" aria-label="Main">
      <Artwork slot="brand.logo.compact" className="logo-rail" />
      {tabs}
      {tools}
    </nav>
  );
}
