// The bench's own host for the page in a browser: the page's HTTP calls go straight to the feed with
// the browser's fetch, each answered as the launcher's host answers them (a request id, then the
// head, then the body chunk by chunk, each followed by 0, and the byte 1 at the end). The page
// itself is unchanged; this runs before its scripts.
(() => {
  const requests = new Map();
  let next = 1;
  const calls = {
    'plugin:http|fetch': ({ clientConfig }) => {
      const rid = next++;
      const headers = new Headers(clientConfig.headers);
      requests.set(rid, { answer: fetch(clientConfig.url, { method: clientConfig.method, headers }) });
      return rid;
    },
    'plugin:http|fetch_send': async ({ rid }) => {
      const request = requests.get(rid);
      const response = await request.answer;
      request.reader = response.body?.getReader();
      return { status: response.status, statusText: response.statusText, url: response.url,
               headers: [...response.headers], rid };
    },
    'plugin:http|fetch_read_body': async ({ rid }) => {
      const request = requests.get(rid);
      const { done, value } = request.reader ? await request.reader.read() : { done: true };
      if (done) {
        requests.delete(rid);
        return new Uint8Array([1]);
      }
      const chunk = new Uint8Array(value.length + 1);
      chunk.set(value);
      return chunk;
    },
    'plugin:http|fetch_cancel_body': ({ rid }) => {
      requests.get(rid)?.reader?.cancel();
      requests.delete(rid);
      return null;
    },
  };
  window.__TARVEL__ = {
    metadata: { currentWindow: { label: 'main' } },
    invoke: async (cmd, args) => {
      if (!(cmd in calls)) throw `the bench's host has no ${cmd}`;
      return calls[cmd](args ?? {});
    },
  };
})();
