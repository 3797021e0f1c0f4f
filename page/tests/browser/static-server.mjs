// A tiny static server for the built page that answers like the host's asset server: a known
// file with its content type, and the document for every other path.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.json': 'application/json',
  '.woff2': 'application/font-woff',
  '.webp': 'image/webp',
  '.svg': 'image/svg+xml',
};

export async function serveBuild(root) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path));
    let body;
    let type;
    if (file.startsWith(root + sep)) {
      body = await readFile(file).catch(() => null);
      type = types[extname(file)];
    }
    if (!body) {
      body = await readFile(join(root, 'index.html'));
      type = 'text/html';
    }
    res.writeHead(200, { 'Content-Type': type ?? 'application/octet-stream' });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
