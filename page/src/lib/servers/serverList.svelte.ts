// State and operations of the server list: the last good statistics, the connection flow.
import { closeWindow, invoke } from '../bridge';
import { projectKeyFor } from './catalogue';
import { fetchStats, type ServerStats, type ServerStatsRow } from './stats';

export const POLL_INTERVAL_MS = 60000;

/** Badge text for a bonus multiplier, or null when the feed did not send a number. */
export function bonusText(row: ServerStats | null): string | null {
  if (row === null || typeof row.bonusMulti !== 'number') return null;
  return `X${String(row.bonusMulti)}`;
}

/** What the badge says to assistive technology: "бонус x2" for the badge X2. */
export const bonusLabel = (badge: string) => `бонус ${badge.toLowerCase()}`;

function toRows(feed: unknown): ServerStatsRow[] {
  if (!Array.isArray(feed)) throw new TypeError('the statistics feed is not a list of rows');
  return feed.map((element: unknown) => {
    if (element === null || element === undefined) throw new TypeError('the statistics feed holds a null row');
    const row = element as ServerStats;
    return { ...row, map: projectKeyFor(row.address) };
  });
}

export class ServerListState {
  statsList: ServerStatsRow[] = $state.raw([]);
  connectError: unknown = $state(null);
  // Not shown anywhere, so not reactive.
  connecting = false;

  findStats(address: unknown): ServerStatsRow | null {
    return this.statsList.find((row) => row.address === address) ?? null;
  }

  isServerOnline(address: unknown): boolean {
    const row = this.findStats(address);
    return row !== null && row.online !== undefined && row.online !== null;
  }

  /**
   * Replaces the list with the next feed. A failed fetch (null) or another false value keeps the
   * last good list; a feed that cannot be turned into rows rejects and keeps it too.
   */
  async refreshStats(): Promise<void> {
    const feed = await fetchStats();
    if (!feed) return;
    this.statsList = toRows(feed);
  }

  async connectToServer(address: string): Promise<void> {
    if (this.connecting) return;
    this.connecting = true;
    this.connectError = null;
    try {
      await invoke('connect', { ip: address });
      closeWindow();
    } catch (error) {
      this.connectError = error;
      console.error(error);
    } finally {
      this.connecting = false;
    }
  }

  /** Polls at once and then every minute; returns the function that stops the timer. */
  startPolling(): () => void {
    const poll = () => {
      this.refreshStats().catch((error: unknown) => console.error(error));
    };
    poll();
    const timer = setInterval(poll, POLL_INTERVAL_MS);
    return () => clearInterval(timer);
  }
}
