// The page's frame, document and server list in Chromium.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { decodePng } from './png.mjs';
import { buildDir, expectStyle, feed, openPage, outputDir, rect, settings, shot, useBrowser } from './session.mjs';

useBrowser();

describe('document', () => {
  test('is the start-up document with preload hints for the start modules and the faces of the first view', async () => {
    const html = readFileSync(join(buildDir, 'index.html'), 'utf8');
    assert.match(html, /^<!doctype html>\n<html lang="en">/);
    assert.match(html, /<meta charset="utf-8" \/>/);
    assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1" \/>/);
    assert.match(html, /<title>Тарвель<\/title>/);
    assert.match(html, /<link href="\/_app\/immutable\/assets\/0\.[\w-]+\.css" rel="stylesheet">/);
    assert.match(html, /<body data-game-map="v">\s*<div style="display: contents">\s*<script>/);
    const start = html.match(/import\("(\/_app\/immutable\/entry\/start\.[\w-]+\.js)"\)/)[1];
    const app = html.match(/import\("(\/_app\/immutable\/entry\/app\.[\w-]+\.js)"\)/)[1];
    const preloads = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
    assert.ok(preloads.includes(start) && preloads.includes(app));
    assert.ok(preloads.some((href) => /\/nodes\/0\.[\w-]+\.js$/.test(href)), 'the root layout is preloaded');
    assert.ok(preloads.some((href) => /\/nodes\/2\.[\w-]+\.js$/.test(href)), 'the start view is preloaded');
    assert.ok(!preloads.some((href) => /\/nodes\/1\./.test(href)), 'the error view is loaded on demand');
    assert.match(html, /<link href="\/_app\/immutable\/assets\/2\.[\w-]+\.css" rel="stylesheet">/);
    const fonts = [...html.matchAll(/<link rel="preload" href="([^"]+)" as="font" type="font\/woff2" crossorigin>/g)];
    assert.deepEqual(fonts.map((m) => m[1].match(/Gilroy-(\w+)\./)[1]).sort(), ['Bold', 'Semibold']);
  });

  test('loads every file it refers to, and the font faces only as text needs them', async () => {
    const { page, requests, consoleErrors, close } = await openPage({ host: { feed: feed([]) } });
    await page.evaluate(() => document.fonts.ready);
    assert.equal(await page.evaluate(() => document.fonts.check('600 16px Gilroy') && document.fonts.check('700 40px Gilroy')), true);
    const assets = requests.filter((r) => r.url.startsWith('/_app/'));
    assert.deepEqual(assets.filter((r) => r.type === 'text/html'), [], 'no reference fell through to the document');
    const fonts = assets.filter((r) => r.url.endsWith('.woff2')).map((r) => r.url.match(/Gilroy-(\w+)\./)[1]).sort();
    // The texts use 600 and 700; the body's own 400 may be asked for by inter-element spaces.
    assert.ok(fonts.includes('Bold') && fonts.includes('Semibold'), fonts.join());
    assert.ok(fonts.every((face) => ['Regular', 'Semibold', 'Bold'].includes(face)), fonts.join());
    assert.deepEqual(consoleErrors, []);
    await close();
  });
});

describe('frame', () => {
  test('lays out the drag strip, the buttons and the content at 1280 x 720 without scroll bars', async () => {
    const { page, close } = await openPage({ host: { feed: feed([]) } });
    assert.deepEqual(await rect(page, '[data-tarvel-drag-region=""]'), { left: 0, top: 0, right: 1150, bottom: 80 });
    assert.deepEqual(await rect(page, '#minimize'), { left: 1165, top: 15, right: 1215, bottom: 65 });
    assert.deepEqual(await rect(page, '#close'), { left: 1215, top: 15, right: 1265, bottom: 65 });
    assert.deepEqual(await rect(page, '.content'), { left: 0, top: 80, right: 1280, bottom: 720 });
    assert.equal(await page.$eval('.drag-area', (e) => e.classList.contains('drag-area') && e.childNodes.length), 0);
    const scroll = await page.evaluate(() => {
      const root = document.documentElement;
      return [root.scrollWidth, root.scrollHeight, root.clientWidth, root.clientHeight];
    });
    assert.deepEqual(scroll, [1280, 720, 1280, 720]);

    // Presses on the project names land on the strip; presses on the buttons do not.
    const hit = (x, y) => page.evaluate(([px, py]) => {
      const element = document.elementFromPoint(px, py);
      const target = element.closest('[data-tarvel-drag-region], button');
      return target?.id || (target?.classList.contains('drag-area') ? 'drag-area' : element.tagName);
    }, [x, y]);
    assert.equal(await hit(60, 40), 'drag-area');
    assert.equal(await hit(250, 40), 'drag-area');
    assert.equal(await hit(1149, 79), 'drag-area');
    assert.equal(await hit(1190, 40), 'minimize');
    assert.equal(await hit(1240, 40), 'close');
    await close();
  });

  test('paints nothing outside the rounded corners and lets no text be selected', async () => {
    const { page, close } = await openPage({ host: { feed: feed([]) } });
    const png = decodePng(await shot(page, 'frame.png'));
    for (const [x, y] of [[0, 0], [3, 3], [1279, 0], [1276, 3], [0, 719], [3, 716], [1279, 719], [1276, 716]]) {
      assert.equal(png.pixel(x, y)[3], 0, `pixel ${x},${y} is transparent`);
    }
    for (const [x, y] of [[20, 20], [640, 2], [1260, 700], [640, 718]]) {
      assert.equal(png.pixel(x, y)[3], 255, `pixel ${x},${y} is painted`);
    }
    await page.click('.page__title', { clickCount: 3 });
    await page.mouse.move(100, 40);
    await page.mouse.down();
    await page.mouse.move(900, 600, { steps: 5 });
    await page.mouse.up();
    assert.equal(await page.evaluate(() => window.getSelection().toString()), '');
    await close();
  });

  test('buttons show their hover colours and ask the host to minimise and close', async () => {
    const { page, calls, close } = await openPage({ host: { feed: feed([]) } });
    await expectStyle(page, '#minimize', 'color', 'rgba(255, 255, 255, 0.5)');
    await page.hover('#minimize');
    await expectStyle(page, '#minimize', 'backgroundColor', 'rgba(255, 255, 255, 0.05)');
    await expectStyle(page, '#minimize', 'color', 'rgb(255, 255, 255)');
    await shot(page, 'hover-minimize.png');
    await page.hover('#close');
    await expectStyle(page, '#close', 'backgroundColor', 'rgb(239, 68, 68)');
    await expectStyle(page, '#close', 'color', 'rgb(255, 255, 255)');
    await expectStyle(page, '#minimize', 'backgroundColor', 'rgba(0, 0, 0, 0)');
    await shot(page, 'hover-close.png');

    await page.click('#minimize');
    await page.click('#close');
    const windowCalls = (await calls()).filter((call) => call.cmd.startsWith('plugin:window'));
    assert.deepEqual(windowCalls, [
      { cmd: 'plugin:window|minimize', args: { label: 'main' } },
      { cmd: 'plugin:window|close', args: { label: 'main' } },
    ]);
    await close();
  });

  test('a path other than / shows the error view without the frame', async () => {
    const { page, consoleErrors, close } = await openPage({ path: '/no/such/view' });
    assert.equal(await page.textContent('h1'), '404');
    assert.equal(await page.textContent('p'), 'Not Found');
    assert.equal(await page.$('main, .container, [data-tarvel-drag-region], button'), null);
    assert.ok(consoleErrors.some((text) => text.includes('Not found: /no/such/view')));
    await page.screenshot({ path: join(outputDir, 'not-found.png') });
    await close();
  });
});

describe('server list', () => {
  test('shows the feed from the configured host as dots and badges', async () => {
    const { page, calls, close } = await openPage({
      host: {
        feed: feed([
          { address: settings.VITE_SERVER_CR, online: 120, bonusMulti: 2 },
          { address: settings.VITE_SERVER_V1, online: 0, bonusMulti: 1.5 },
          { address: settings.VITE_SERVER_V2, online: null, bonusMulti: 3 },
        ]),
      },
    });
    await page.waitForSelector('.server-bonus');
    const rows = await page.$$eval('.server__title', (titles) =>
      titles.map((title) => [
        title.textContent.replace(/\s+/g, ' ').trim(),
        title.querySelector('circle[r="3"]').getAttribute('fill'),
        title.querySelector('.server-bonus')?.className.match(/server-bonus_game-map-\w+/)[0] ?? null,
      ]),
    );
    assert.deepEqual(rows, [
      ['Тарвель X2', '#00A63E', 'server-bonus_game-map-cr'],
      ['Сервер №1 X1.5', '#00A63E', 'server-bonus_game-map-v'],
      ['Сервер №2 X3', '#FB2C36', 'server-bonus_game-map-v'],
      ['Сервер №3', '#FB2C36', null],
    ]);
    const [prepare] = await calls();
    assert.equal(prepare.args.clientConfig.url, `https://${settings.VITE_WEB_HOST}/stats.json`);
    await page.evaluate(() => document.fonts.ready);
    await shot(page, 'server-list.png');

    await page.hover('.project_game-map-v .base-button');
    await expectStyle(page, '.project_game-map-v .base-button', 'backgroundColor', 'rgb(0, 166, 62)');
    await expectStyle(page, '.project_game-map-v .base-button', 'color', 'rgb(4, 38, 16)');
    await shot(page, 'hover-connect.png');
    // Pressed: the text falls back to the inherited colour, the background darkens.
    await page.mouse.down();
    await expectStyle(page, '.project_game-map-v .base-button', 'backgroundColor', 'rgb(8, 140, 57)');
    await expectStyle(page, '.project_game-map-v .base-button', 'color', 'rgb(0, 0, 0)');
    await page.mouse.move(640, 700);
    await page.mouse.up();
    await close();
  });

  test('"Подключиться" connects with the server address and then closes the window', async () => {
    const { page, calls, close } = await openPage({ host: { feed: feed([]) } });
    await page.click('.project_game-map-cr .base-button');
    await page.waitForFunction(() => window.__hostCalls.some((call) => call.cmd === 'plugin:window|close'));
    const flow = (await calls()).filter((call) => !call.cmd.startsWith('plugin:http'));
    assert.deepEqual(flow, [
      { cmd: 'connect', args: { ip: settings.VITE_SERVER_CR } },
      { cmd: 'plugin:window|close', args: { label: 'main' } },
    ]);
    await close();
  });

  test('a failed connection shows its text in the banner above the bottom edge', async () => {
    const text = 'Не удалось запустить RAGE Multiplayer: проверьте, что клиент установлен, и попробуйте ещё раз.';
    const { page, calls, consoleErrors, close } = await openPage({
      host: { feed: feed([{ address: settings.VITE_SERVER_V3, online: true, bonusMulti: 2 }]), connect: { ok: false, error: text } },
    });
    await page.click('.project_game-map-v .server:nth-child(3) .base-button');
    await page.waitForSelector('.error');
    assert.equal(await page.textContent('.error__text'), text);
    assert.deepEqual(await rect(page, '.errors'), { left: 478, top: 632, right: 802, bottom: 690 });
    const clipped = await page.$eval('.error__text', (e) => [e.clientWidth, e.clientHeight, e.scrollHeight > e.clientHeight]);
    assert.deepEqual(clipped, [250, 40, true]);
    assert.ok(consoleErrors.includes(text));
    assert.equal((await calls()).some((call) => call.cmd === 'plugin:window|close'), false);
    // The kept picture shows the button back at rest, not midway through its hover transition.
    await page.mouse.move(640, 300);
    await expectStyle(page, '.project_game-map-v .server:nth-child(3) .base-button', 'backgroundColor', 'rgba(0, 166, 62, 0.1)');
    await page.evaluate(() => document.fonts.ready);
    await shot(page, 'connect-error.png');
    await close();
  });
});
