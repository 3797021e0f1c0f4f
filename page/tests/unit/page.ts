// Mounts the server page into jsdom and reads back what it shows.
import { flushSync, mount, unmount } from 'svelte';
import { vi } from 'vitest';
import ServerListPage from '../../src/views/ServerListPage.svelte';
import type { FakeHost, FeedAnswer } from './fakeHost';

export interface ShownRow {
  name: string;
  online: boolean;
  badge: string | null;
  badgeMap: string | null;
}

export function settle(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0)).then(() => flushSync());
}

export function renderPage() {
  const target = document.createElement('div');
  document.body.append(target);
  const component = mount(ServerListPage, { target });
  flushSync();

  function rows(): Record<string, ShownRow> {
    const shown: Record<string, ShownRow> = {};
    for (const server of target.querySelectorAll('.server')) {
      const title = server.querySelector('.server__title')!;
      const badge = title.querySelector('.server-bonus');
      const name = [...title.childNodes]
        .filter((node) => node.nodeType === Node.TEXT_NODE)
        .map((node) => node.textContent)
        .join('')
        .trim();
      const dot = title.querySelector('svg circle[r="3"]')!.getAttribute('fill');
      shown[name] = {
        name,
        online: dot === '#00A63E',
        badge: badge?.textContent ?? null,
        badgeMap: badge ? [...badge.classList].find((c) => c.startsWith('server-bonus_game-map-'))!.slice(22) : null,
      };
    }
    return shown;
  }

  return {
    target,
    rows,
    /** The text of each column's server cards, columns from the left. */
    columns: () =>
      [...target.querySelectorAll('.projects > .project')].map((column) =>
        [...column.querySelectorAll('.server')].map((card) => card.textContent!.replace(/\s+/g, ' ').trim()),
      ),
    buttons: () => [...target.querySelectorAll<HTMLElement>('.base-button')],
    /** Lets the next timer poll (fake interval timer) answer `feed` and waits until it has been applied. */
    async poll(feed: FeedAnswer, host: FakeHost) {
      host.feed = feed;
      vi.advanceTimersByTime(60000);
      await settle();
    },
    banner: () => target.querySelector('.errors .error .error__text')?.textContent ?? null,
    destroy() {
      void unmount(component);
      target.remove();
    },
  };
}
