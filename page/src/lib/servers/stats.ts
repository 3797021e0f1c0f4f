import { hostFetch } from '../http';
import { settings } from './settings';
import type { ProjectKey } from './catalogue';

/** One row of the statistics feed; every other field of the row is kept as sent. */
export interface ServerStats {
  address?: unknown;
  online?: unknown;
  bonusMulti?: unknown;
  [field: string]: unknown;
}

export type ServerStatsRow = ServerStats & { map: ProjectKey };

export const statsUrl = `https://${settings.webHost}/stats.json`;

/** The parsed feed, or null when the request or the parsing failed (logged). Never throws. */
export async function fetchStats(): Promise<unknown> {
  try {
    const response = await hostFetch(statsUrl);
    if (!response.ok) {
      // The host holds a body until it is read or released, and nothing reads this one.
      response.body?.cancel().catch(() => {});
      throw new Error(`HTTP error! Status: ${response.status}`);
    }
    return await response.json();
  } catch (error) {
    console.error('Failed to fetch todo:', error);
    return null;
  }
}
