// The learner's settings as the interface holds them: the saved settings (the core's answer,
// with missing optional values filled) and the preview a settings screen shows before saving.

import { createContext, useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { saveSettings } from '../../bridge/commands';
import { errorMessage } from '../../bridge/errors';
import type { AppSettings, GuidePdfTheme } from '../../bridge/types';
import { DEFAULT_SETTINGS, normalizeSettings } from '../settings';
import { useToast } from '../ui/toast';
import { useRequiredContext } from './requiredContext';

export interface SettingsState {
  savedSettings: AppSettings;
  // The preview when there is one, else the saved settings.
  activeSettings: AppSettings;
  // The saved settings as of now, for callbacks that run between renders.
  currentSettings(): AppSettings;
  setActiveSettings(settings: AppSettings): void;
  discardPreview(): void;
  // Takes settings the core has saved (or answered) as the saved ones and ends the preview.
  saveSettingsLocally(settings: AppSettings): void;
  saveGuideTheme(theme: GuidePdfTheme): Promise<void>;
}

const SettingsContext = createContext<SettingsState | null>(null);

export function useSettingsState(): SettingsState {
  return useRequiredContext(SettingsContext, 'settings state');
}

export function SettingsStateProvider({ children }: { children: ReactNode }) {
  const showToast = useToast();
  const [savedSettings, setSavedSettings] = useState<AppSettings>(DEFAULT_SETTINGS);
  const [previewSettings, setPreviewSettings] = useState<AppSettings | null>(null);
  const savedSettingsRef = useRef<AppSettings>(DEFAULT_SETTINGS);

  const currentSettings = useCallback(() => savedSettingsRef.current, []);
  const discardPreview = useCallback(() => setPreviewSettings(null), []);
  const saveSettingsLocally = useCallback((settings: AppSettings) => {
    const normalized = normalizeSettings(settings);
    savedSettingsRef.current = normalized;
    setSavedSettings(normalized);
    setPreviewSettings(null);
  }, []);

  const saveGuideTheme = useCallback(
    async (theme: GuidePdfTheme) => {
      try {
        const saved = await saveSettings({ ...savedSettingsRef.current, guidePdfTheme: theme });
        saveSettingsLocally(saved);
      } catch (error) {
        showToast('error', errorMessage(error));
      }
    },
    [saveSettingsLocally, showToast],
  );

  const value = useMemo<SettingsState>(
    () => ({
      savedSettings,
      activeSettings: previewSettings ?? savedSettings,
      currentSettings,
      setActiveSettings: setPreviewSettings,
      discardPreview,
      saveSettingsLocally,
      saveGuideTheme,
    }),
    [savedSettings, previewSettings, currentSettings, discardPreview, saveSettingsLocally, saveGuideTheme],
  );
  return <SettingsContext.Provider value={value}>{children}</SettingsContext.Provider>;
}
