"""Scripts for WebDriver's execute_async that call the host from the launcher's own page.

    driver.execute_async(INVOKE, "connect", {"ip": "v1.korvan.invalid"})  # {"resolved": None}
    driver.execute_async(FETCH, "https://launcher.tarvel.invalid/stats.json")  # {"status": 200, ...}
"""

# Calls window.__TARVEL__.invoke and reports the outcome with the type of what it carried.
INVOKE = """
const [command, args, done] = arguments;
window.__TARVEL__.invoke(command, args).then(
  (value) => done({resolved: value === undefined ? 'undefined' : value}),
  (error) => done({rejected: error, type: typeof error}));
"""

# For scripts below: readBody(rid) reads a body of the host's http facility to its end marker, as
# the page's own fetch does, and answers its text.
READ_BODY = """
async function readBody(rid) {
  const decoder = new TextDecoder();
  let text = '';
  for (;;) {
    const bytes = new Uint8Array(await window.__TARVEL__.invoke('plugin:http|fetch_read_body', {rid}));
    text += decoder.decode(bytes.subarray(0, bytes.length - 1), {stream: true});
    if (bytes[bytes.length - 1] === 1) return text;
  }
}
"""

# A GET through the host's http facility, as the page's own fetch makes it: prepare, send, then
# read the body to its end marker. Answers {status, body} or {error}.
FETCH = READ_BODY + """
const [url, done] = arguments;
const invoke = window.__TARVEL__.invoke;
(async () => {
  const rid = await invoke('plugin:http|fetch',
                           {clientConfig: {method: 'GET', url, headers: [], data: null}});
  const answer = await invoke('plugin:http|fetch_send', {rid});
  return {status: answer.status, body: await readBody(answer.rid)};
})().then(done, (error) => done({error: String(error)}));
"""

# Starts `count` GETs through the host's http facility and answers once every one has been sent,
# without waiting for their answers; window.__pending holds the sends' outcomes as they come.
START_FETCHES = """
const [url, count, done] = arguments;
const invoke = window.__TARVEL__.invoke;
window.__pending = window.__pending || [];
Promise.all(Array.from({length: count}, () =>
  invoke('plugin:http|fetch', {clientConfig: {method: 'GET', url, headers: [], data: null}})))
  .then((rids) => {
    for (const rid of rids) {
      const entry = {rid, outcome: null};
      window.__pending.push(entry);
      invoke('plugin:http|fetch_send', {rid}).then(
        (answer) => { entry.outcome = {status: answer.status}; },
        (error) => { entry.outcome = {error: String(error)}; });
    }
    done(rids.length);
  }, (error) => done({error: String(error)}));
"""
