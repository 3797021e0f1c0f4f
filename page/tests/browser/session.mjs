// The built page in Debian's Chromium with a stand-in for the host's side of the bridge: what
// every browser test file shares. Run through `npm run test:browser`, which builds the page.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';
import { standInHost } from './stand-in-host.mjs';
import { serveBuild } from './static-server.mjs';

export const buildDir = process.env.TARVEL_PAGE_BUILD;
export const outputDir = process.env.TARVEL_TEST_OUTPUT;
if (!buildDir || !outputDir) throw new Error('run the browser tests with `npm run test:browser`');
export const settings = JSON.parse(process.env.TARVEL_TEST_SETTINGS);
mkdirSync(outputDir, { recursive: true });

let browser;
let server;
let profile;

// Registers the hooks that start one Chromium and one static server for the calling test file.
export function useBrowser() {
  before(async () => {
    server = await serveBuild(buildDir);
    // launch() gives every run a fresh temporary profile of its own; this folder holds its downloads.
    profile = mkdtempSync(join(tmpdir(), 'tarvel-page-'));
    browser = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      downloadsPath: profile,
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--no-first-run',
        '--disable-sync',
      ],
    });
  });

  after(async () => {
    await browser?.close();
    await server?.close();
    if (profile) rmSync(profile, { recursive: true, force: true });
  });
}

export const feed = (rows) => ({ status: 200, body: JSON.stringify(rows) });

export async function openPage({ path = '/', host = {} } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  const consoleErrors = [];
  const requests = [];
  page.on('console', (message) => message.type() === 'error' && consoleErrors.push(message.text()));
  page.on('pageerror', (error) => consoleErrors.push(`page error: ${error.message}`));
  page.on('response', (response) => requests.push({ url: new URL(response.url()).pathname, type: response.headers()['content-type'] }));
  await page.addInitScript(standInHost, host);
  await page.goto(server.origin + path);
  await page.waitForSelector(path === '/' ? '.server' : 'h1');
  return { page, consoleErrors, requests, calls: () => page.evaluate(() => window.__hostCalls), close: () => context.close() };
}

export const rect = (page, selector) =>
  page.$eval(selector, (element) => {
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return { left, top, right, bottom };
  });

// Waits until the computed value settles on the expected one (transitions run 0.1 to 0.2 s).
export async function expectStyle(page, selector, property, expected) {
  try {
    await page.waitForFunction(
      ([s, p, e]) => getComputedStyle(document.querySelector(s))[p] === e,
      [selector, property, expected],
      { timeout: 3000 },
    );
  } catch {
    const actual = await page.$eval(selector, (element, p) => getComputedStyle(element)[p], property);
    assert.equal(actual, expected, `${selector} ${property}`);
  }
}

export const shot = (page, name) => page.screenshot({ path: join(outputDir, name), omitBackground: true });
