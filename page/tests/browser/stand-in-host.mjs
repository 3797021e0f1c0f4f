// Installed with addInitScript before any page script: plays the host's side of the bridge.
// It records every call and answers the window, http and connect calls from `options`;
// `window.__hostEmit(event, detail)` plays a host event to the page's listeners.
export function standInHost(options) {
  const calls = [];
  const listeners = new Map();
  const bodies = new Map();
  const urls = new Map();
  let nextRid = 1;
  const encoder = new TextEncoder();
  const feed = options.feed ?? { status: 200, body: '[]' };
  const reply = (value, delay = 0) => new Promise((resolve) => setTimeout(() => resolve(value), delay));
  const fail = (value, delay = 0) => new Promise((_, reject) => setTimeout(() => reject(value), delay));

  window.__hostCalls = calls;
  window.__hostEmit = (event, detail) => {
    for (const handler of listeners.get(event) ?? []) handler(detail);
  };
  window.__TARVEL__ = {
    metadata: { currentWindow: { label: 'main' }, currentWebview: { label: 'main' } },
    listen(event, handler) {
      const handlers = listeners.get(event) ?? new Set();
      listeners.set(event, handlers.add(handler));
      return () => handlers.delete(handler);
    },
    invoke(cmd, args) {
      calls.push({ cmd, args: JSON.parse(JSON.stringify(args ?? null)) });
      switch (cmd) {
        case 'connect': {
          const answer = options.connect ?? { ok: true };
          return answer.ok ? reply(null, answer.delay) : fail(answer.error, answer.delay);
        }
        case 'plugin:window|minimize':
        case 'plugin:window|close':
          return reply(null);
        case 'plugin:http|fetch': {
          const rid = nextRid++;
          urls.set(rid, args.clientConfig.url);
          return reply(rid);
        }
        case 'plugin:http|fetch_send': {
          const rid = nextRid++;
          bodies.set(rid, encoder.encode(feed.body));
          const url = urls.get(args.rid);
          return reply({ status: feed.status, statusText: '', url, headers: [['content-type', 'application/json']], rid });
        }
        case 'plugin:http|fetch_read_body': {
          const rest = bodies.get(args.rid);
          if (!rest || rest.length === 0) {
            bodies.delete(args.rid);
            return reply(new Uint8Array([1]).buffer);
          }
          const chunk = rest.subarray(0, 1024);
          bodies.set(args.rid, rest.subarray(chunk.length));
          const answer = new Uint8Array(chunk.length + 1);
          answer.set(chunk);
          return reply(answer.buffer);
        }
        case 'plugin:http|fetch_cancel_body':
          bodies.delete(args.rid);
          return reply(null);
        default:
          return fail(`unknown command ${cmd}`);
      }
    },
  };
}
