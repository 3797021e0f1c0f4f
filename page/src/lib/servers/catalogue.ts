import { settings } from './settings';

export type ProjectKey = 'cr' | 'v';

export interface ServerEntry {
  name: string;
  address: string;
}

// Key order matters: `projectKeyFor` searches "v" before "cr".
export const catalogue: Readonly<Record<ProjectKey, readonly ServerEntry[]>> = {
  v: [
    { name: 'Сервер №1', address: settings.serverV1 },
    { name: 'Сервер №2', address: settings.serverV2 },
    { name: 'Сервер №3', address: settings.serverV3 },
  ],
  cr: [{ name: 'Тарвель', address: settings.serverCr }],
};

export function projectKeyFor(address: unknown): ProjectKey {
  for (const key of Object.keys(catalogue) as ProjectKey[]) {
    if (catalogue[key].some((entry) => entry.address === address)) return key;
  }
  return 'v';
}
