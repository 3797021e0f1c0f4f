import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { projects } from '../../src/lib/servers/catalogue';
import { ServerListState } from '../../src/lib/servers/serverList.svelte';
import { deferred, FakeHost, feedOf, type FeedAnswer } from './fakeHost';
import { renderPage, settle } from './page';

const [cr, v1, v2, v3] = projects.flatMap((project) => project.servers.map((entry) => entry.address));

let host: FakeHost;
let page: ReturnType<typeof renderPage> | null = null;
let log: ReturnType<typeof vi.spyOn>;

beforeEach(() => {
  host = new FakeHost().install();
  log = vi.spyOn(console, 'error').mockImplementation(() => {});
  // Only the poll timer is faked; answers still arrive through real tasks.
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
});
afterEach(() => {
  page?.destroy();
  page = null;
  delete window.__TARVEL__;
  vi.useRealTimers();
});

async function showFeed(feed: FeedAnswer) {
  host.feed = feed;
  page ??= renderPage();
  await settle();
  return page.rows();
}

const summary = (rows: ReturnType<ReturnType<typeof renderPage>['rows']>) =>
  Object.fromEntries(Object.values(rows).map((row) => [row.name, [row.online ? 'green' : 'red', row.badge]]));

describe('server rows', () => {
  test('show the catalogue, a column per project, red and without badges before the first poll completes', () => {
    host.feed = () => new Promise(() => {});
    page = renderPage();
    expect(page.columns()).toEqual([
      ['Тарвель Подключиться'],
      ['Сервер №1 Подключиться', 'Сервер №2 Подключиться', 'Сервер №3 Подключиться'],
    ]);
    expect(summary(page.rows())).toEqual({
      Тарвель: ['red', null],
      'Сервер №1': ['red', null],
      'Сервер №2': ['red', null],
      'Сервер №3': ['red', null],
    });
    expect(page.buttons().map((b) => b.className.split(' ').find((c) => c.startsWith('base-button_'))))
      .toEqual(['base-button_game-map-cr', 'base-button_game-map-v', 'base-button_game-map-v', 'base-button_game-map-v']);
  });

  test.each<[string, unknown[], Record<string, [string, string | null]>]>([
    [
      'online values: 0 and false count, null and absence do not',
      [
        { address: cr, online: 0 },
        { address: v1, online: false },
        { address: v2, online: null },
        { address: v3 },
      ],
      { Тарвель: ['green', null], 'Сервер №1': ['green', null], 'Сервер №2': ['red', null], 'Сервер №3': ['red', null] },
    ],
    [
      'bonus badges: numbers in shortest form; text and null show none',
      [
        { address: cr, online: 1, bonusMulti: 1 },
        { address: v1, online: 1, bonusMulti: 0 },
        { address: v2, online: 1, bonusMulti: 1.5 },
        { address: v3, online: 1, bonusMulti: '2' },
      ],
      { Тарвель: ['green', 'X1'], 'Сервер №1': ['green', 'X0'], 'Сервер №2': ['green', 'X1.5'], 'Сервер №3': ['green', null] },
    ],
    [
      'large and small numbers as JavaScript writes them; null multiplier',
      [
        { address: cr, online: true, bonusMulti: 1e21 },
        { address: v1, online: true, bonusMulti: 0.000001 },
        { address: v2, online: true, bonusMulti: null },
        { address: v3, online: true, bonusMulti: -2.50 },
      ],
      { Тарвель: ['green', 'X1e+21'], 'Сервер №1': ['green', 'X0.000001'], 'Сервер №2': ['green', null], 'Сервер №3': ['green', 'X-2.5'] },
    ],
    [
      'duplicate addresses: the first row decides dot and badge',
      [
        { address: v1, online: null, bonusMulti: 3 },
        { address: v1, online: true, bonusMulti: 5 },
        { address: cr, online: true },
        { address: cr, online: null, bonusMulti: 9 },
      ],
      { Тарвель: ['green', null], 'Сервер №1': ['red', 'X3'], 'Сервер №2': ['red', null], 'Сервер №3': ['red', null] },
    ],
    [
      'addresses match exactly: a case-only difference and an address with a port match nothing',
      [
        { address: cr.toUpperCase(), online: true, bonusMulti: 2 },
        { address: `${v1}:22005`, online: true, bonusMulti: 2 },
        { address: ` ${v2}`, online: true },
        { address: v3, online: true },
      ],
      { Тарвель: ['red', null], 'Сервер №1': ['red', null], 'Сервер №2': ['red', null], 'Сервер №3': ['green', null] },
    ],
  ])('%s', async (_, feed, expected) => {
    expect(summary(await showFeed(feedOf(feed)))).toEqual(expected);
  });

  test('a badge takes its colour from the project of its row, whatever map the feed sent', async () => {
    const rows = await showFeed(
      feedOf([
        { address: cr, online: true, bonusMulti: 2, map: 'v' },
        { address: v1, online: true, bonusMulti: 2, map: 'cr' },
      ]),
    );
    expect(rows['Тарвель'].badgeMap).toBe('cr');
    expect(rows['Сервер №1'].badgeMap).toBe('v');
  });

  test('a feed of [] after a good one turns every dot red and removes the badges', async () => {
    await showFeed(feedOf([{ address: cr, online: true, bonusMulti: 2 }]));
    expect(summary(page!.rows())['Тарвель']).toEqual(['green', 'X2']);
    await page!.poll(feedOf([]), host);
    expect(Object.values(page!.rows()).every((row) => !row.online && row.badge === null)).toBe(true);
  });
});

describe('a failed or unusable feed keeps the last good rows', () => {
  const good = [
    { address: cr, online: true, bonusMulti: 2 },
    { address: v2, online: 0, bonusMulti: 1 },
  ];
  const invalidUtf8 = new Uint8Array([...new TextEncoder().encode(JSON.stringify(good).slice(0, -1)), 0xff, 0xfe, 0x5d]);
  const truncated = JSON.stringify(Array.from({ length: 5000 }, (_, i) => ({ address: `host${i}.invalid`, online: i }))).slice(0, -10);

  // How each failure is reported: by fetchStats, as rows that cannot be made, or not at all.
  test.each<[string, FeedAnswer, 'fetch' | 'rows' | 'quiet']>([
    ['status 500', { status: 500, body: '[]' }, 'fetch'],
    ['a refused request', { refuse: 'url not allowed on the configured scope' }, 'fetch'],
    ['an HTML page', { status: 200, body: '<html><body>502</body></html>' }, 'fetch'],
    ['invalid UTF-8 between the rows', { status: 200, body: invalidUtf8 }, 'fetch'],
    ['a large document cut short', { status: 200, body: truncated }, 'fetch'],
    ['the literal null', { status: 200, body: 'null' }, 'quiet'],
    ['false', { status: 200, body: 'false' }, 'quiet'],
    ['0', { status: 200, body: '0' }, 'quiet'],
    ['an empty text', { status: 200, body: '""' }, 'quiet'],
    ['an object', { status: 200, body: '{"address":"x","online":true}' }, 'rows'],
    ['a number', { status: 200, body: '5' }, 'rows'],
    ['true', { status: 200, body: 'true' }, 'rows'],
    ['a text', { status: 200, body: '"servers"' }, 'rows'],
    ['a list with a null element', { status: 200, body: JSON.stringify([{ address: v1, online: true }, null]) }, 'rows'],
  ])('%s', async (_, bad, report) => {
    const before = summary(await showFeed(feedOf(good)));
    expect(before['Тарвель']).toEqual(['green', 'X2']);
    log.mockClear();
    await page!.poll(bad, host);
    expect(summary(page!.rows())).toEqual(before);
    if (report === 'rows') expect(log).toHaveBeenCalledExactlyOnceWith(expect.any(TypeError));
    if (report === 'fetch') expect(log).toHaveBeenCalledExactlyOnceWith('Failed to fetch todo:', expect.anything());
    if (report === 'quiet') expect(log).not.toHaveBeenCalled();
  });

  test('a large feed is read whole', async () => {
    const many = Array.from({ length: 20000 }, (_, i) => ({ address: `host${i}.invalid`, online: null, note: 'x'.repeat(20) }));
    host.chunkSize = 64 * 1024;
    const rows = await showFeed(feedOf([...many, { address: v3, online: true, bonusMulti: 4 }]));
    expect(summary(rows)['Сервер №3']).toEqual(['green', 'X4']);
  });
});

describe('statistics list', () => {
  test('keeps every row and field in feed order, and sets map from the catalogue', async () => {
    host.feed = feedOf([
      { address: 'elsewhere.invalid', online: true, map: 'cr', players: 7 },
      { address: cr, map: 'v' },
      { address: v1, extra: [1, 2] },
      { online: true },
      5,
    ]);
    const state = new ServerListState();
    await state.refreshStats();
    expect(state.statsList).toEqual([
      { address: 'elsewhere.invalid', online: true, map: 'v', players: 7 },
      { address: cr, map: 'cr' },
      { address: v1, extra: [1, 2], map: 'v' },
      { online: true, map: 'v' },
      { map: 'v' },
    ]);
    expect(state.findStats('elsewhere.invalid')).toBe(state.statsList[0]);
    expect(state.findStats(cr.toUpperCase())).toBeNull();
  });
});

describe('polling', () => {
  test('polls at once and then every 60000 ms until unmounted', async () => {
    page = renderPage();
    const fetches = () => host.callsOf('plugin:http|fetch').length;
    expect(fetches()).toBe(1);
    vi.advanceTimersByTime(59999);
    expect(fetches()).toBe(1);
    vi.advanceTimersByTime(1);
    expect(fetches()).toBe(2);
    vi.advanceTimersByTime(120000);
    expect(fetches()).toBe(4);
    page.destroy();
    page = null;
    vi.advanceTimersByTime(600000);
    expect(fetches()).toBe(4);
  });

  test('polls are not serialised: a slow one does not hold back the next, and the last to finish wins', async () => {
    const slow = deferred<FeedAnswer>();
    const fast = deferred<FeedAnswer>();
    const answers = [slow.promise, fast.promise];
    host.feed = () => answers.shift()!;
    page = renderPage();
    vi.advanceTimersByTime(60000);
    expect(host.callsOf('plugin:http|fetch')).toHaveLength(2);

    fast.resolve(feedOf([{ address: cr, online: true, bonusMulti: 2 }]));
    await settle();
    expect(summary(page.rows())['Тарвель']).toEqual(['green', 'X2']);

    slow.resolve(feedOf([{ address: cr, online: null, bonusMulti: 1 }]));
    await settle();
    expect(summary(page.rows())['Тарвель']).toEqual(['red', 'X1']);
  });
});

describe('connecting', () => {
  test('connects with the address alone, then closes the window without waiting', async () => {
    page = renderPage();
    const connect = deferred<unknown>();
    host.connect = () => connect.promise;
    page.buttons()[2].click();
    expect(host.callsOf('connect')).toEqual([{ cmd: 'connect', args: { ip: v2 } }]);
    expect(host.callsOf('plugin:window|close')).toEqual([]);

    connect.resolve('any value counts as success');
    await settle();
    expect(host.calls.map((call) => call.cmd).filter((cmd) => !cmd.startsWith('plugin:http'))).toEqual([
      'connect',
      'plugin:window|close',
    ]);
    expect(host.callsOf('plugin:window|close')[0].args).toEqual({ label: 'main' });
    expect(page.banner()).toBeNull();

    // The busy flag is released after success as well.
    page.buttons()[0].click();
    expect(host.callsOf('connect')).toHaveLength(2);
  });

  test('drops clicks while an attempt runs, shows its failure, and clears the banner when the next starts', async () => {
    page = renderPage();
    const attempts = [deferred<unknown>(), deferred<unknown>(), deferred<unknown>()];
    let next = 0;
    host.connect = () => attempts[next++].promise;
    const [crButton, v1Button, v2Button] = page.buttons();

    crButton.click();
    crButton.click();
    v1Button.click();
    expect(host.callsOf('connect')).toHaveLength(1);
    expect(page.target.querySelector('.errors')).not.toBeNull();
    expect(page.banner()).toBeNull();

    const text = 'Не удалось найти RAGE Multiplayer. Установите клиент и попробуйте снова.';
    attempts[0].reject(text);
    await settle();
    expect(page.banner()).toBe(text);
    expect(log).toHaveBeenCalledWith(text);
    expect(host.callsOf('plugin:window|close')).toEqual([]);

    v2Button.click();
    await settle();
    expect(host.callsOf('connect').map((call) => call.args)).toEqual([{ ip: cr }, { ip: v2 }]);
    expect(page.banner()).toBeNull();
    expect(page.target.querySelector('.errors')).not.toBeNull();

    attempts[1].reject({ code: 5 });
    await settle();
    expect(page.banner()).toBe('[object Object]');

    v2Button.click();
    attempts[2].resolve(null);
    await settle();
    expect(page.banner()).toBeNull();
    expect(host.callsOf('plugin:window|close')).toHaveLength(1);
  });

  test('polls never clear the banner', async () => {
    page = renderPage();
    host.connect = () => Promise.reject('ошибка');
    page.buttons()[0].click();
    await settle();
    vi.advanceTimersByTime(60000);
    await settle();
    expect(host.callsOf('plugin:http|fetch')).toHaveLength(2);
    expect(page.banner()).toBe('ошибка');
  });
});
