// Builds the page with test settings (when its sources changed since the last such build) into
// test-output/page/build, then runs the browser tests against that build.
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const pageDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const outputDir = resolve(pageDir, '../test-output/page');
const buildDir = join(outputDir, 'build');
const stampFile = join(outputDir, 'build.stamp');

// Non-default values, so the tests also show that the build takes its settings from VITE_*.
const testSettings = {
  VITE_SERVER_CR: 'cr.test.invalid',
  VITE_SERVER_V1: 'one.v.test.invalid',
  VITE_SERVER_V2: 'two.v.test.invalid',
  VITE_SERVER_V3: 'three.v.test.invalid',
  VITE_WEB_HOST: 'stats.test.invalid',
};

function newestChange(path) {
  const info = statSync(path);
  if (!info.isDirectory()) return info.mtimeMs;
  return Math.max(info.mtimeMs, ...readdirSync(path).map((name) => newestChange(join(path, name))));
}

const inputs = ['src', 'vite', 'vite.config.ts', 'svelte.config.js', 'package-lock.json', 'catalogue.json'].map((p) => join(pageDir, p));
const stamp = JSON.stringify({ settings: testSettings, newest: Math.max(...inputs.map(newestChange)) });
const fresh = existsSync(join(buildDir, 'index.html')) && existsSync(stampFile) && readFileSync(stampFile, 'utf8') === stamp;

if (!fresh) {
  mkdirSync(outputDir, { recursive: true });
  const build = spawnSync(process.execPath, [join(pageDir, 'node_modules/vite/bin/vite.js'), 'build', '--outDir', buildDir, '--emptyOutDir'], {
    cwd: pageDir,
    stdio: 'inherit',
    env: { ...process.env, ...testSettings },
  });
  if (build.status !== 0) process.exit(build.status ?? 1);
  writeFileSync(stampFile, stamp);
}

const tests = readdirSync(join(pageDir, 'tests/browser'))
  .filter((name) => name.endsWith('.test.mjs'))
  .map((name) => join(pageDir, 'tests/browser', name));
const run = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...tests], {
  cwd: pageDir,
  stdio: 'inherit',
  env: { ...process.env, TARVEL_PAGE_BUILD: buildDir, TARVEL_TEST_OUTPUT: outputDir, TARVEL_TEST_SETTINGS: JSON.stringify(testSettings) },
});
process.exit(run.status ?? 1);
