// Writes the page's document. The build gets one with hashed module names, preload hints for
// the start-up modules, the stylesheet links and preload hints for the font faces the first view
// shows; the development server gets the same document pointing at the sources.
import { createHash } from 'node:crypto';
import type { OutputBundle, OutputChunk } from 'rollup';
import type { Plugin } from 'vite';

interface DocumentParts {
  start: string;
  app: string;
  stylesheets: string[];
  preloads: string[];
  fonts?: string[];
}

export const entries = { start: 'src/entry/start.ts', app: 'src/entry/app.ts' };
const layoutModule = /\/src\/nodes\/0\.ts$/;
// The view of "/" (the route table in src/entry/app.ts). It is what every start shows, so it is
// fetched with the start modules rather than after them: one round of requests fewer before the
// first paint.
const startViewModule = /\/src\/nodes\/2\.ts$/;
// The faces the server list's texts use (weights 600 and 700). A font is otherwise asked for only
// once the laid-out text needs it, the last step before the list can be painted.
const startFonts = ['Gilroy-Semibold.woff2', 'Gilroy-Bold.woff2'];

export function renderDocument({ start, app, stylesheets, preloads, fonts = [] }: DocumentParts): string {
  const head = [
    ...stylesheets.map((href) => `\t\t<link href="${href}" rel="stylesheet">`),
    ...preloads.map((href) => `\t\t<link rel="modulepreload" href="${href}">`),
    ...fonts.map((href) => `\t\t<link rel="preload" href="${href}" as="font" type="font/woff2" crossorigin>`),
  ];
  return `<!doctype html>
<html lang="en">
\t<head>
\t\t<meta charset="utf-8" />
\t\t<meta name="viewport" content="width=device-width, initial-scale=1" />
\t\t<title>Тарвель</title>
${head.join('\n')}
\t</head>
\t<body data-game-map="v">
\t\t<div style="display: contents">
\t\t\t<script>
\t\t\t\t{
\t\t\t\t\twindow.__tarvel_page = { base: "" };
\t\t\t\t\tconst element = document.currentScript.parentElement;
\t\t\t\t\tPromise.all([import("${start}"), import("${app}")]).then(([router, app]) => {
\t\t\t\t\t\trouter.start(app, element);
\t\t\t\t\t});
\t\t\t\t}
\t\t\t</script>
\t\t</div>
\t</body>
</html>
`;
}

function chunks(bundle: OutputBundle): OutputChunk[] {
  return Object.values(bundle).filter((item): item is OutputChunk => item.type === 'chunk');
}

export function tarvelDocument(): Plugin {
  let base = '/';
  return {
    name: 'tarvel-document',
    configResolved(config) {
      base = config.base;
    },
    configureServer(server) {
      // Every page request gets the document, as the host's asset server answers unknown paths.
      server.middlewares.use(async (req, res, next) => {
        if (req.method !== 'GET' || !req.headers.accept?.includes('text/html')) return next();
        const html = renderDocument({
          start: `${base}${entries.start}`,
          app: `${base}${entries.app}`,
          stylesheets: [],
          preloads: [],
        });
        res.setHeader('Content-Type', 'text/html');
        res.end(await server.transformIndexHtml(req.url ?? '/', html));
      });
    },
    generateBundle(_options, bundle) {
      const all = chunks(bundle);
      const find = (test: (chunk: OutputChunk) => boolean, what: string) => {
        const chunk = all.find(test);
        if (!chunk) this.error(`the build has no ${what}`);
        return chunk;
      };
      const start = find((c) => c.isEntry && c.name === 'start', 'start module');
      const app = find((c) => c.isEntry && c.name === 'app', 'application module');
      const layout = find((c) => layoutModule.test(c.facadeModuleId ?? ''), 'root layout module');
      const startView = find((c) => startViewModule.test(c.facadeModuleId ?? ''), 'start view module');

      // The start-up modules and everything they import statically.
      const preloads = new Set<string>();
      const stylesheets = new Set<string>();
      const visit = (chunk: OutputChunk) => {
        if (preloads.has(chunk.fileName)) return;
        preloads.add(chunk.fileName);
        chunk.viteMetadata?.importedCss.forEach((css) => stylesheets.add(css));
        for (const name of chunk.imports) visit(bundle[name] as OutputChunk);
      };
      [start, app, layout, startView].forEach(visit);
      const fonts = startFonts.map((name) => {
        const font = Object.values(bundle).find(
          (item) => item.type === 'asset' && (item.originalFileNames ?? []).some((file) => file.endsWith(`/${name}`)),
        );
        if (!font) this.error(`the build has no font ${name}`);
        return base + font.fileName;
      });

      this.emitFile({
        type: 'asset',
        fileName: 'index.html',
        source: renderDocument({
          start: base + start.fileName,
          app: base + app.fileName,
          stylesheets: [...stylesheets].map((file) => base + file),
          preloads: [...preloads].map((file) => base + file),
          fonts,
        }),
      });

      // Kept for the shape of the page's files; nothing reads them at run time. The version is
      // derived from the output's names, so the same sources always give the same record.
      const names = Object.keys(bundle).sort().join('\n');
      const version = BigInt(`0x${createHash('sha256').update(names).digest('hex').slice(0, 12)}`);
      this.emitFile({ type: 'asset', fileName: '_app/env.js', source: 'export const env={}\n' });
      this.emitFile({ type: 'asset', fileName: '_app/version.json', source: `{"version":"${version}"}` });
    },
  };
}
