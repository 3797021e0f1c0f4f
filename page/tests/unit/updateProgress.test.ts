import { flushSync, mount, unmount } from 'svelte';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import UpdateProgressBar from '../../src/components/UpdateProgressBar.svelte';
import { progressView } from '../../src/lib/update/updateProgress.svelte';
import { FakeHost } from './fakeHost';

// The host's events as the injected script delivers them: a CustomEvent "tarvel:<name>" on window.
function hostEvent(detail: unknown) {
  window.dispatchEvent(new CustomEvent('tarvel:update-progress', { detail }));
  flushSync();
}

describe('progressView', () => {
  const downloading = 'Обновление лаунчера…';
  const installing = 'Установка обновления…';
  test.each([
    ['the start, size not yet known', { phase: 'downloading', received: 0, total: null }, { label: downloading, percent: null }],
    ['a known size', { phase: 'downloading', received: 524288, total: 1048576 }, { label: downloading, percent: 50 }],
    ['whole percent, rounded down', { phase: 'downloading', received: 999, total: 1000 }, { label: downloading, percent: 99 }],
    ['the complete package', { phase: 'downloading', received: 1000, total: 1000 }, { label: downloading, percent: 100 }],
    ['more than announced', { phase: 'downloading', received: 1500, total: 1000 }, { label: downloading, percent: 100 }],
    ['a size that never comes', { phase: 'downloading', received: 70000, total: null }, { label: downloading, percent: null }],
    ['an empty total', { phase: 'downloading', received: 0, total: 0 }, { label: downloading, percent: null }],
    ['installing', { phase: 'installing', received: 1000, total: 1000 }, { label: installing, percent: null }],
    ['a failure', { phase: 'failed', received: 300, total: null }, null],
    ['an unknown phase', { phase: 'paused', received: 1, total: 2 }, null],
    ['no object', 'downloading', null],
    ['null', null, null],
  ])('%s', (_name, detail, shown) => {
    expect(progressView(detail)).toEqual(shown);
  });
});

describe('the update bar', () => {
  let target: HTMLElement;
  let component: ReturnType<typeof mount>;

  const bar = () => {
    const root = target.querySelector('.update-progress');
    if (!root) return null;
    return {
      label: root.querySelector('.update-progress__label')?.textContent,
      percent: root.querySelector('.update-progress__percent')?.textContent ?? null,
      width: root.querySelector<HTMLElement>('.update-progress__fill')?.style.width ?? null,
      indeterminate: root.querySelector('.update-progress__fill_indeterminate') !== null,
    };
  };

  beforeEach(() => {
    new FakeHost().install();
    // The listening point of the injected script.
    window.__TARVEL__!.listen = (event, handler) => {
      const listener = (domEvent: Event) => handler((domEvent as CustomEvent).detail);
      window.addEventListener(`tarvel:${event}`, listener);
      return () => window.removeEventListener(`tarvel:${event}`, listener);
    };
    target = document.createElement('div');
    document.body.append(target);
    component = mount(UpdateProgressBar, { target });
    flushSync();
  });
  afterEach(() => {
    unmount(component);
    target.remove();
    delete window.__TARVEL__;
  });

  test('is hidden until the host reports a download, then follows each report', () => {
    expect(bar()).toBeNull();
    hostEvent({ phase: 'downloading', received: 0, total: null });
    expect(bar()).toEqual({ label: 'Обновление лаунчера…', percent: null, width: '', indeterminate: true });
    hostEvent({ phase: 'downloading', received: 300, total: 1000 });
    expect(bar()).toEqual({ label: 'Обновление лаунчера…', percent: '30 %', width: '30%', indeterminate: false });
    hostEvent({ phase: 'downloading', received: 1000, total: 1000 });
    expect(bar()).toMatchObject({ percent: '100 %', width: '100%' });
    hostEvent({ phase: 'installing', received: 1000, total: 1000 });
    expect(bar()).toEqual({ label: 'Установка обновления…', percent: null, width: '', indeterminate: true });
  });

  test('a late first report shows the whole state, and a failure hides the bar', () => {
    hostEvent({ phase: 'downloading', received: 700, total: 1000 });
    expect(bar()).toMatchObject({ percent: '70 %' });
    hostEvent({ phase: 'failed', received: 700, total: null });
    expect(bar()).toBeNull();
  });

  test('other host events change nothing', () => {
    window.dispatchEvent(new CustomEvent('tarvel:something-else', { detail: { phase: 'downloading' } }));
    flushSync();
    expect(bar()).toBeNull();
  });
});
