// A third project is its catalogue entry, its emblem and its colours: the page built from a
// catalogue of three shows three columns and three names in the title bar.
import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { FakeHost, feedOf } from './fakeHost';
import { renderPage, settle } from './page';

const third = vi.hoisted(() => ({
  key: 'n',
  title: 'NOVA RP',
  emblem: { file: 'CrEmblem.svelte', column: { width: '90px', height: '90px' }, titleBar: { width: '20px', height: '20px' } },
  colours: { accent: '#7c3aed', pressed: '#6d28d9', hoverText: '#1e0b3b', badgeText: '#ffffff' },
  servers: [
    { name: 'Нова №1', setting: 'LAUNCHER_SERVER_N1', address: 'n1.nova.invalid' },
    { name: 'Нова №2', setting: 'LAUNCHER_SERVER_N2', address: 'n2.nova.invalid' },
  ],
}));

vi.mock('virtual:catalogue', async () => {
  const { pageCatalogue, readCatalogue } = await import('../../vite/catalogue');
  const source = readCatalogue() as { projects: unknown[] };
  return { default: pageCatalogue({ ...source, projects: [...source.projects, third] }, { VITE_SERVER_N2: 'two.nova.example' }) };
});

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => {
  delete window.__TARVEL__;
});

test('a catalogue of three projects gives three columns, each in its own colours', async () => {
  host.feed = feedOf([{ address: 'n1.nova.invalid', online: true, bonusMulti: 2 }]);
  const page = renderPage();
  await settle();
  expect(page.columns()).toEqual([
    ['Тарвель Подключиться'],
    ['Сервер №1 Подключиться', 'Сервер №2 Подключиться', 'Сервер №3 Подключиться'],
    ['Нова №1 X2 Подключиться', 'Нова №2 Подключиться'],
  ]);
  const column = page.target.querySelectorAll('.projects > .project')[2];
  expect(column.classList).toContain('project_game-map-n');
  expect(column.querySelector('.project__logo svg')?.getAttribute('width')).toBe('90px');

  const [first, second] = column.querySelectorAll<HTMLElement>('.base-button');
  expect(first.classList).toContain('base-button_game-map-n');
  expect(first.style.getPropertyValue('--color')).toBe('#7c3aed');
  expect(first.style.getPropertyValue('--bg-color')).toBe('#7c3aed1a');
  expect(first.style.getPropertyValue('--bg-color-active')).toBe('#6d28d9');
  expect(first.style.getPropertyValue('--color-hover')).toBe('#1e0b3b');
  const badge = column.querySelector<HTMLElement>('.server-bonus')!;
  expect(badge.className).toContain('server-bonus_game-map-n');
  expect([badge.style.backgroundColor, badge.style.color]).toEqual(['rgb(124, 58, 237)', 'rgb(255, 255, 255)']);

  const titles = [...page.target.querySelectorAll('.titlebar__title > *')].map((item) => item.textContent!.trim());
  expect(titles).toEqual(['Тарвель', 'x', 'KORVAN RP', 'x', 'NOVA RP']);

  second.click();
  expect(host.callsOf('connect')).toEqual([{ cmd: 'connect', args: { ip: 'two.nova.example' } }]);
  page.destroy();
});
