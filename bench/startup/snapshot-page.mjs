// Renders the built page in headless Chromium and writes the server list as static HTML: the
// document as the page left it once the list and its fonts were shown, without its scripts. The
// bare WebKitGTK program shows this copy, so it paints the same picture with no script at all.
//
//   node snapshot-page.mjs PAGE_BUILD_DIR OUT_FILE
import { createServer } from 'node:http';
import { readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const [root, out] = process.argv.slice(2).map((path) => resolve(path));
if (!root || !out) throw new Error('usage: node snapshot-page.mjs PAGE_BUILD_DIR OUT_FILE');

// playwright-core comes from the page's own packages.
const pageDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../page');
const { chromium } = createRequire(join(pageDir, 'package.json'))('playwright-core');

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.json': 'application/json', '.woff2': 'font/woff2', '.webp': 'image/webp' };
const server = createServer(async (req, res) => {
  const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const file = normalize(join(root, path));
  const body = file.startsWith(root + sep) ? await readFile(file).catch(() => null) : null;
  res.writeHead(200, { 'Content-Type': body ? (types[extname(file)] ?? 'application/octet-stream') : 'text/html' });
  res.end(body ?? (await readFile(join(root, 'index.html'))));
});
await new Promise((done) => server.listen(0, '127.0.0.1', done));

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--no-first-run', '--disable-sync'],
});
try {
  const page = await (await browser.newContext({ viewport: { width: 1280, height: 720 } })).newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForSelector('.server');
  const html = await page.evaluate(async () => {
    await document.fonts.ready;
    document.querySelectorAll('script, link[rel="modulepreload"]').forEach((element) => element.remove());
    return `<!doctype html>\n${document.documentElement.outerHTML}\n`;
  });
  await writeFile(out, html);
} finally {
  await browser.close();
  server.close();
}
