// Records that cross the bridge and that the frame reads. Screens add theirs beside their code.

export type Theme = 'dark' | 'light' | 'console' | 'synthwave';
export type MotionPreference = 'full' | 'reduced' | 'none' | 'system';
export type MaterialPreference = 'simple' | 'standard' | 'rich' | 'automatic';

export interface AppSettings {
  theme: Theme;
  uiFont: string;
  cardFont: string;
  uiScale: number;
  cardBaseSize: number;
  motionPreference: MotionPreference;
  materialPreference: MaterialPreference;
  decorativeArtwork: boolean;
  celebrationsEnabled: boolean;
  tutorialsEnabled: boolean;
  confirmDeletions: boolean;
  practiceShuffle: boolean;
  displayQuestionOnAnswer?: boolean;
  desiredRetention: number;
  dailyNewLimit: number;
  dailyReviewLimit: number;
  newDayStartHour: number;
  guidePdfTheme?: string;
  guidePdfIncludeNotes?: boolean;
  lectureAudioWithNewLessons?: boolean;
  speechAutoSendSeconds?: number;
}

export interface AppInfo {
  appVersion: string;
  dataDirectory?: string;
  databasePath?: string;
  imageDirectory?: string;
  diagnosticLogPath?: string;
  databaseSchemaVersion: number;
}

export type FlashcardsWorkspace = 'decks' | 'search';

export interface CheckpointReturnTarget {
  section: string;
  flashcardsWorkspace: FlashcardsWorkspace | null;
  deckId: string | null;
}

export interface PracticeCheckpoint {
  sessionId: string;
  position: number;
  revealed: boolean;
  returnTarget: CheckpointReturnTarget;
}

export interface AnalyticsCheckpoint {
  range: string;
  deckIds: string[];
  tagIds: string[];
}

export interface UiCheckpoint {
  section: string;
  flashcardsWorkspace?: FlashcardsWorkspace | null;
  deckId?: string | null;
  practice?: PracticeCheckpoint | null;
  analytics?: AnalyticsCheckpoint | null;
}

export interface DeckSummary {
  id: string;
  name: string;
  revision: number;
  archivedAt: number | null;
  [field: string]: unknown;
}

export interface HomeSummaryCounts {
  scheduledReviews: number;
  scheduledNew: number;
  [field: string]: unknown;
}

export interface HomeSummary {
  studyDate: string;
  today: HomeSummaryCounts;
  [field: string]: unknown;
}

export interface AiProviderProfileSummary {
  enabled?: boolean;
  [field: string]: unknown;
}

export interface DiagnosticEventInput {
  level: string;
  target: string;
  event: string;
  message: string;
  stack?: string;
  fields?: Record<string, unknown>;
}

export interface DiagnosticConfiguration {
  [field: string]: unknown;
}
