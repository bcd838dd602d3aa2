// The core's commands, one function each, generated from the command declarations
// (tools/contract): interface code calls commands only through these. Arguments and results
// whose records the core describes have their generated types; the rest are plain JSON objects
// and `unknown`, which screens narrow with their own types.
//
// Two functions add the interface's own rules to the generated ones.

import {
  flushDiagnostics as flushDiagnosticsCommand,
  saveSettings as saveSettingsCommand,
} from '@contract/commands';
import type { AppSettings, AppSettingsInput } from './types';

export * from '@contract/commands';

// Flushing is best effort: a failure reads as nothing flushed.
export const flushDiagnostics = (): Promise<boolean> => flushDiagnosticsCommand().catch(() => false);

// The interface always sends displayQuestionOnAnswer, true when the settings it holds lack it.
export const saveSettings = (settings: AppSettingsInput): Promise<AppSettings> =>
  saveSettingsCommand({ ...settings, displayQuestionOnAnswer: settings.displayQuestionOnAnswer ?? true });
