// The launcher's own update as the page shows it: the host sends "update-progress" events while it
// downloads a new version, each one the whole state, so the latest alone decides what is shown.
import { onHostEvent } from '../bridge';

export const updateProgressEvent = 'update-progress';

export interface ProgressView {
  label: string;
  /** Whole percent of the package received; null for an indeterminate bar. */
  percent: number | null;
}

const downloading = 'Обновление лаунчера…';
const installing = 'Установка обновления…';

const isCount = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value >= 0;

/** What one event shows; null hides the bar (a failure, or nothing the page understands). */
export function progressView(detail: unknown): ProgressView | null {
  if (detail === null || typeof detail !== 'object') return null;
  const { phase, received, total } = detail as Record<string, unknown>;
  if (phase === 'installing') return { label: installing, percent: null };
  if (phase !== 'downloading') return null;
  if (!isCount(received) || !isCount(total) || total === 0) return { label: downloading, percent: null };
  return { label: downloading, percent: Math.min(100, Math.floor((received * 100) / total)) };
}

export const percentText = (percent: number) => `${percent} %`;

export class UpdateProgressState {
  view = $state<ProgressView | null>(null);

  /** Subscribes to the host's events; returns the unsubscribe. */
  listen(): () => void {
    return onHostEvent(updateProgressEvent, (detail) => {
      this.view = progressView(detail);
    });
  }
}
