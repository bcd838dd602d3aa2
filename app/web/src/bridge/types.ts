// Records that cross the bridge and that the frame reads. Those the core describes come from the
// generated contract (tools/contract), so they cannot drift from what the core accepts and
// answers; the others are the frame's views of results the core does not describe yet. Screens
// add theirs beside their code.

import type {
  AppSettingsDto,
  AppSettingsDtoInput,
  DeckSummaryDto,
  DiagnosticConfigSnapshot,
  PlatformCapabilitySnapshot,
  WebviewDiagnosticEventInput,
} from '@contract/contract';

export type {
  AnalyticsCheckpoint,
  AppInfoDto as AppInfo,
  CheckpointReturnTarget,
  HomeSummaryDto as HomeSummary,
  PracticeCheckpoint,
  RestoreReceipt,
  SaveUiCheckpointInput,
  UiCheckpointDto as UiCheckpoint,
} from '@contract/contract';

// The settings as the core answers them (every key present), and as it accepts them.
export type AppSettings = AppSettingsDto;
export type AppSettingsInput = AppSettingsDtoInput;
export type Theme = AppSettings['theme'];
export type MotionPreference = AppSettings['motionPreference'];
export type MaterialPreference = AppSettings['materialPreference'];
export type GuidePdfTheme = AppSettings['guidePdfTheme'];

export type PlatformCapabilities = PlatformCapabilitySnapshot;
export type DiagnosticEventInput = WebviewDiagnosticEventInput;
export type DiagnosticConfiguration = DiagnosticConfigSnapshot;

// The workspaces of the Flashcards section that the interface has.
export type FlashcardsWorkspace = 'decks' | 'search';

export type DeckSummary = DeckSummaryDto;

export interface AiProviderProfileSummary {
  enabled?: boolean;
  [field: string]: unknown;
}
