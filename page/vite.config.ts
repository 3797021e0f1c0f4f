import { svelte } from '@sveltejs/vite-plugin-svelte';
import { defineConfig, loadEnv } from 'vite';
import { catalogueModule, pageCatalogue, readCatalogue } from './vite/catalogue';
import { entries, tarvelDocument } from './vite/document';
import { defineSettings, pageSettings } from './vite/settings';

const nodeModule = /\/src\/nodes\/(\d+)\.ts$/;

export default defineConfig(({ mode }) => {
  const env = loadEnv(mode, process.cwd(), 'VITE_');
  return {
    base: '/',
    appType: 'custom',
    plugins: [svelte(), tarvelDocument(), catalogueModule(pageCatalogue(readCatalogue(), env))],
    define: defineSettings(pageSettings(env)),
    // The unit tests run the components in jsdom, so they need Svelte's browser build.
    resolve: process.env.VITEST ? { conditions: ['browser'] } : {},
    server: { port: 1420, strictPort: true },
    build: {
      outDir: 'build',
      emptyOutDir: true,
      target: 'es2022',
      assetsInlineLimit: 0,
      reportCompressedSize: false,
      modulePreload: { polyfill: false },
      rollupOptions: {
        input: entries,
        preserveEntrySignatures: 'strict',
        output: {
          entryFileNames: '_app/immutable/entry/[name].[hash].js',
          chunkFileNames: (chunk) => {
            const node = nodeModule.exec(chunk.facadeModuleId ?? '');
            return node ? `_app/immutable/nodes/${node[1]}.[hash].js` : '_app/immutable/chunks/[hash].js';
          },
          assetFileNames: '_app/immutable/assets/[name].[hash][extname]',
        },
      },
    },
    test: {
      environment: 'jsdom',
      include: ['tests/unit/**/*.test.ts'],
      restoreMocks: true,
    },
  };
});
