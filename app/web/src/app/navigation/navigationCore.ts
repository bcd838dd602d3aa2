// What the navigation operations share: the current navigation (read between renders through the
// reference), the one way to change it, the request identifiers and the guards of unsaved work.

import type { MutableRefObject } from 'react';
import type { NavigationState, RequestIds } from './state';

export interface NavigationCore {
  navRef: MutableRefObject<NavigationState>;
  commit(next: NavigationState): void;
  ids: RequestIds;
  // False when the learner chose to stay with unsaved work. Practice launches skip the practice
  // guard (withPracticeGuard false).
  runGuards(withPracticeGuard: boolean): Promise<boolean>;
}
