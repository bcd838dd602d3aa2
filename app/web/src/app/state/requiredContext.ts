// The value of a provider that must be above the caller; a missing provider is a programming
// error, named in the thrown text.

import { useContext, type Context } from 'react';

export function useRequiredContext<T>(context: Context<T | null>, what: string): T {
  const value = useContext(context);
  if (!value) throw new Error(`The ${what} is missing.`);
  return value;
}
