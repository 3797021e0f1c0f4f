// Writes the page's document. The build gets one with hashed module names, preload hints for
// the start-up modules and the global stylesheet link; the development server gets the same
// document pointing at the sources.
import { createHash } from 'node:crypto';
import type { OutputBundle, OutputChunk } from 'rollup';
import type { Plugin } from 'vite';

interface DocumentParts {
  start: string;
  app: string;
  stylesheets: string[];
  preloads: string[];
}

export const entries = { start: 'src/entry/start.ts', app: 'src/entry/app.ts' };
const layoutModule = /\/src\/nodes\/0\.ts$/;

export function renderDocument({ start, app, stylesheets, preloads }: DocumentParts): string {
  const head = [
    ...stylesheets.map((href) => `\t\t<link href="${href}" rel="stylesheet">`),
    ...preloads.map((href) => `\t\t<link rel="modulepreload" href="${href}">`),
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

      // The start-up modules and everything they import statically.
      const preloads = new Set<string>();
      const stylesheets = new Set<string>();
      const visit = (chunk: OutputChunk) => {
        if (preloads.has(chunk.fileName)) return;
        preloads.add(chunk.fileName);
        chunk.viteMetadata?.importedCss.forEach((css) => stylesheets.add(css));
        for (const name of chunk.imports) visit(bundle[name] as OutputChunk);
      };
      [start, app, layout].forEach(visit);

      this.emitFile({
        type: 'asset',
        fileName: 'index.html',
        source: renderDocument({
          start: base + start.fileName,
          app: base + app.fileName,
          stylesheets: [...stylesheets].map((file) => base + file),
          preloads: [...preloads].map((file) => base + file),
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
