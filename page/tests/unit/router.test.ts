import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import * as app from '../../src/entry/app';
import { start, type AppTable } from '../../src/router/client';
import Broken from './fixtures/Broken.svelte';
import { FakeHost } from './fakeHost';

let target: HTMLElement;
let log: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  new FakeHost().install();
  target = document.createElement('div');
  document.body.append(target);
  log = vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
});
afterEach(() => {
  target.remove();
  delete window.__TARVEL__;
  vi.useRealTimers();
});

async function open(path: string, table: AppTable = app) {
  history.replaceState(null, '', path);
  const router = await start(table, target);
  flushSync();
  return router;
}

// The error view is drawn straight into the target; the server list has a heading of its own.
const shown = () => ({
  frame: target.querySelector('main.container') !== null,
  dragStrip: target.querySelector('[data-tarvel-drag-region]') !== null,
  status: target.querySelector(':scope > h1')?.textContent ?? null,
  message: target.querySelector(':scope > p')?.textContent ?? null,
});

const failingNode = () => Promise.reject(new Error('module failed to load'));

describe('router', () => {
  test.each(['/', '/?from=host#top'])('%s shows the server list inside the frame', async (path) => {
    await open(path);
    expect(shown()).toMatchObject({ frame: true, dragStrip: true, status: null });
    expect(target.querySelector('.page__title')?.textContent).toBe('Список серверов');
    expect(log).not.toHaveBeenCalled();
  });

  test.each(['/servers', '/index.html', '/servers/', '/%2F'])('%s shows 404 without the frame and logs it', async (path) => {
    await open(path);
    expect(shown()).toEqual({ frame: false, dragStrip: false, status: '404', message: 'Not Found' });
    expect(log).toHaveBeenCalledExactlyOnceWith(expect.objectContaining({ message: expect.stringContaining('Not found') }));
  });

  test.each<[string, Partial<AppTable>]>([
    ['a view module that fails to load', { nodes: [app.nodes[0], app.nodes[1], failingNode] }],
    ['a view that fails while rendering', { nodes: [app.nodes[0], app.nodes[1], async () => ({ component: Broken })] }],
  ])('%s shows 500 and logs the error', async (_, change) => {
    await open('/', { ...app, ...change });
    await vi.waitFor(() => expect(shown().status).toBe('500'));
    expect(shown()).toEqual({ frame: false, dragStrip: false, status: '500', message: 'Internal Error' });
    expect(log).toHaveBeenCalledWith(expect.objectContaining({ message: expect.stringMatching(/module failed|broken view/) }));
  });

  test('when even the error view cannot load, the status is written as plain text', async () => {
    await open('/missing', { ...app, nodes: [failingNode, failingNode, failingNode] });
    expect(target.textContent).toContain('404 Not Found');
    expect(log).toHaveBeenCalledTimes(2);
  });

  test('follows real paths through the history API', async () => {
    const router = await open('/');
    await router.goto('/elsewhere');
    expect(location.pathname).toBe('/elsewhere');
    expect(shown().status).toBe('404');
    history.back();
    await vi.waitFor(() => expect(shown().frame).toBe(true));
    expect(target.querySelectorAll('main.container')).toHaveLength(1);
  });
});
