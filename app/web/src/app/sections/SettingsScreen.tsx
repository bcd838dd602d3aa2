// The settings section. The full settings screen comes with its own feature; until then this
// page offers the colour theme and shows which library is open.

import { useEffect, useState } from 'react';
import { getAppInfo, getLibrarySession, saveSettings } from '../../bridge/commands';
import { errorMessage } from '../../bridge/errors';
import type { AppInfo, Theme } from '../../bridge/types';
import { useAppState } from '../navigation/AppState';

const THEMES: { value: Theme; label: string }[] = [
  { value: 'dark', label: 'Dark' },
  { value: 'light', label: 'Light' },
  { value: 'console', label: 'Console' },
  { value: 'synthwave', label: 'Synthwave' },
];

export default function SettingsScreen() {
  const { savedSettings, saveSettingsLocally, showToast } = useAppState();
  const [saving, setSaving] = useState(false);
  const [generation, setGeneration] = useState<number | null>(null);
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [infoError, setInfoError] = useState<string | null>(null);

  useEffect(() => {
    let active = true;
    getLibrarySession()
      .then((session) => active && setGeneration(session.generation))
      .catch((error: unknown) => active && setInfoError(errorMessage(error)));
    getAppInfo()
      .then((result) => active && setInfo(result))
      .catch((error: unknown) => active && setInfoError(errorMessage(error)));
    return () => {
      active = false;
    };
  }, []);

  const chooseTheme = async (theme: Theme) => {
    if (theme === savedSettings.theme || saving) return;
    setSaving(true);
    try {
      saveSettingsLocally(await saveSettings({ ...savedSettings, theme }));
    } catch (error) {
      showToast('error', errorMessage(error));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="settings-screen" aria-labelledby="settings-title">
      <h1 id="settings-title">Settings</h1>
      <p>Appearance, study limits, AI providers, speech and device sync will be set here.</p>
      <fieldset className="theme-choice" disabled={saving}>
        <legend>Theme</legend>
        {THEMES.map((theme) => (
          <label key={theme.value}>
            <input
              type="radio"
              name="theme"
              value={theme.value}
              checked={savedSettings.theme === theme.value}
              onChange={() => void chooseTheme(theme.value)}
            />
            {theme.label}
          </label>
        ))}
      </fieldset>
      <dl className="library-info">
        <dt>Version</dt>
        <dd data-testid="app-version">{info?.appVersion ?? '…'}</dd>
        <dt>Library generation</dt>
        <dd data-testid="library-generation">{generation ?? '…'}</dd>
        <dt>Data folder</dt>
        <dd data-testid="data-directory">{info?.dataDirectory ?? '…'}</dd>
      </dl>
      {infoError && (
        <p className="error-strip" role="alert">
          {infoError}
        </p>
      )}
    </section>
  );
}
