// Settings as the interface holds them: defaults before the core answers, and missing optional
// values filled when it does.

import type { AppSettings, AppSettingsInput } from '../bridge/types';

export const DEFAULT_SETTINGS: AppSettings = {
  theme: 'dark',
  uiFont: 'plex',
  cardFont: 'plex',
  uiScale: 100,
  cardBaseSize: 18,
  motionPreference: 'system',
  materialPreference: 'automatic',
  decorativeArtwork: true,
  celebrationsEnabled: true,
  tutorialsEnabled: false,
  confirmDeletions: true,
  practiceShuffle: true,
  displayQuestionOnAnswer: true,
  desiredRetention: 0.9,
  dailyNewLimit: 20,
  dailyReviewLimit: 200,
  newDayStartHour: 4,
  guidePdfTheme: 'sage',
  guidePdfIncludeNotes: true,
  lectureAudioWithNewLessons: true,
  speechAutoSendSeconds: 2,
};

export function normalizeSettings(settings: AppSettingsInput): AppSettings {
  return {
    ...settings,
    motionPreference: settings.motionPreference ?? 'system',
    materialPreference: settings.materialPreference ?? 'automatic',
    decorativeArtwork: settings.decorativeArtwork ?? true,
    celebrationsEnabled: settings.celebrationsEnabled ?? true,
    tutorialsEnabled: settings.tutorialsEnabled ?? false,
    displayQuestionOnAnswer: settings.displayQuestionOnAnswer ?? true,
    guidePdfTheme: settings.guidePdfTheme ?? 'sage',
    guidePdfIncludeNotes: settings.guidePdfIncludeNotes ?? true,
    lectureAudioWithNewLessons: settings.lectureAudioWithNewLessons ?? true,
    speechAutoSendSeconds: settings.speechAutoSendSeconds ?? 2,
  };
}
