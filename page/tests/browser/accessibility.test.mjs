// What assistive technology and the keyboard get from the page in Chromium: axe-core's WCAG 2.1
// A and AA rules, the names in the accessibility tree, and the order and look of keyboard focus.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, test } from 'node:test';
import { expectStyle, feed, openPage, settings, shot, useBrowser } from './session.mjs';

useBrowser();

const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const wcag21 = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];
// Findings kept on purpose, each while it still occurs. The "v" bonus badge is white on #00a63e
// (3.2:1 where its 12px text needs 4.5:1); its colours are the design's and stay until the design
// changes them.
const accepted = [{ id: 'color-contrast', html: /^<div [^>]*class="server-bonus server-bonus_game-map-v /, reason: 'the "v" bonus badge' }];

// Markup in a failure text must reach the banner, and its name, as text.
const connectError = '<img src=x onerror="window.__injected=1">Не удалось запустить RAGE Multiplayer';
const rows = [
  { address: settings.VITE_SERVER_CR, online: 120, bonusMulti: 2 },
  { address: settings.VITE_SERVER_V1, online: 0, bonusMulti: 1.5 },
  { address: settings.VITE_SERVER_V2, online: null, bonusMulti: 3 },
];

// The list drawn from the feed, the error banner and the update bar, all at once.
async function openFullPage() {
  const opened = await openPage({ host: { feed: feed(rows), connect: { ok: false, error: connectError } } });
  const { page } = opened;
  await page.waitForSelector('.server-bonus');
  await page.click('.project_game-map-v .server:nth-child(3) .base-button');
  await page.waitForSelector('.error');
  await page.evaluate(() => window.__hostEmit('update-progress', { phase: 'downloading', received: 30, total: 120 }));
  await page.waitForSelector('.update-progress');
  await page.mouse.move(640, 300);
  return opened;
}

async function axeViolations(page) {
  await page.addScriptTag({ path: axeScript });
  return page.evaluate(async (tags) => {
    const results = await window.axe.run(document, { runOnly: { type: 'tag', values: tags } });
    return results.violations.map(({ id, impact, help, helpUrl, nodes }) => ({
      id,
      impact,
      help,
      helpUrl,
      nodes: nodes.map((node) => ({ target: node.target.join(' '), html: node.html, summary: node.failureSummary })),
    }));
  }, wcag21);
}

// Splits axe-core's violations into the accepted ones and the rest.
function sortViolations(violations) {
  const seen = new Set();
  const rest = violations
    .map((rule) => ({
      ...rule,
      nodes: rule.nodes.filter((node) => {
        const known = accepted.find((entry) => entry.id === rule.id && entry.html.test(node.html));
        if (known) seen.add(known);
        return !known;
      }),
    }))
    .filter((rule) => rule.nodes.length > 0);
  return { rest, gone: accepted.filter((entry) => !seen.has(entry)) };
}

const describeViolations = (violations) =>
  violations
    .map((rule) => [
      `${rule.id} (${rule.impact}): ${rule.help} <${rule.helpUrl}>`,
      ...rule.nodes.map((node) => `  ${node.target}: ${node.html}\n    ${node.summary.replaceAll('\n', '\n    ')}`),
    ].join('\n'))
    .join('\n');

const focusedName = (page) =>
  page.evaluate(() => {
    const element = document.activeElement;
    return element.id || element.getAttribute('aria-label') || element.tagName;
  });

describe('accessibility', () => {
  test('axe-core finds no WCAG 2.1 A or AA violation with the list, the banner and the update bar shown', async () => {
    const { page, close } = await openFullPage();
    const { rest, gone } = sortViolations(await axeViolations(page));
    assert.equal(rest.length, 0, `axe-core:\n${describeViolations(rest)}`);
    assert.deepEqual(gone.map((entry) => entry.reason), [], 'accepted findings that no longer occur: remove them');
    await close();
  });

  test('the accessibility tree names the title bar buttons, each row\'s state and bonus, and reads the banner', async () => {
    const { page, close } = await openFullPage();
    assert.equal(
      await page.locator('.titlebar__controls').ariaSnapshot(),
      ['- button "Свернуть": —', '- button "Закрыть"'].join('\n'),
    );
    const rowsRead = [
      [0, ['- img "в сети"', '- text: Тарвель', '- img "бонус x2": X2', '- button "Подключиться к серверу Тарвель": Подключиться']],
      [1, ['- img "в сети"', '- text: Сервер №1', '- img "бонус x1.5": X1.5', '- button "Подключиться к серверу Сервер №1": Подключиться']],
      [3, ['- img "не в сети"', '- text: Сервер №3', '- button "Подключиться к серверу Сервер №3": Подключиться']],
    ];
    for (const [index, lines] of rowsRead) {
      assert.equal(await page.locator('.server').nth(index).ariaSnapshot(), lines.join('\n'));
    }
    assert.equal(await page.locator('.errors').ariaSnapshot(), `- alert: ${connectError}`);
    assert.equal(await page.locator('.page__title').ariaSnapshot(), '- heading "Список серверов" [level=1]');
    assert.equal(await page.evaluate(() => window.__injected ?? null), null);
    await close();
  });

  test('Tab goes through the title bar, then the servers left to right and top to bottom, each with a ring', async () => {
    const { page, calls, close } = await openPage({ host: { feed: feed(rows) } });
    const order = [];
    for (const ring of ['2px', '2px', '3px', '3px', '3px', '3px']) {
      await page.keyboard.press('Tab');
      order.push(await focusedName(page));
      await expectStyle(page, ':focus', 'outlineStyle', 'solid');
      await expectStyle(page, ':focus', 'outlineWidth', ring);
    }
    assert.deepEqual(order, [
      'minimize',
      'close',
      'Подключиться к серверу Тарвель',
      'Подключиться к серверу Сервер №1',
      'Подключиться к серверу Сервер №2',
      'Подключиться к серверу Сервер №3',
    ]);
    // The focused connect button shows its project's hover ring, not the hover fill.
    await expectStyle(page, ':focus', 'outlineColor', 'rgb(0, 166, 62)');
    await expectStyle(page, ':focus', 'backgroundColor', 'rgba(0, 166, 62, 0.1)');
    await shot(page, 'focus-connect.png');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    await expectStyle(page, ':focus', 'outlineColor', 'rgb(255, 177, 16)');
    await page.keyboard.press('Shift+Tab');
    await expectStyle(page, '#close', 'outlineColor', 'rgb(229, 226, 225)');
    await shot(page, 'focus-close.png');

    // Enter and Space connect as a click would; each attempt ends (with a close request) before
    // the next key, which would be dropped while one runs.
    const attemptsEnded = (count) =>
      page.waitForFunction((n) => window.__hostCalls.filter((call) => call.cmd === 'plugin:window|close').length === n, count);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await attemptsEnded(1);
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    await attemptsEnded(2);
    const connects = (await calls()).filter((call) => call.cmd === 'connect').map((call) => call.args.ip);
    assert.deepEqual(connects, [settings.VITE_SERVER_CR, settings.VITE_SERVER_V1]);
    await close();
  });

  test('a mouse click focuses without a ring', async () => {
    const { page, close } = await openPage({ host: { feed: feed(rows), connect: { ok: false, error: 'нет' } } });
    for (const [selector, property, unringed] of [
      ['#minimize', 'outlineStyle', 'none'],
      ['.project_game-map-v .base-button', 'outlineColor', 'rgba(0, 0, 0, 0)'],
    ]) {
      await page.click(selector);
      await page.mouse.move(640, 300);
      assert.equal(await page.$eval(selector, (element) => element === document.activeElement && !element.matches(':focus-visible')), true, selector);
      await expectStyle(page, selector, property, unringed);
    }
    await close();
  });
});
