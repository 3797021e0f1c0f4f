import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { hostFetch } from '../../src/lib/http';
import { FakeHost } from './fakeHost';

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => {
  delete window.__TARVEL__;
});

describe('hostFetch', () => {
  test('makes the four-call exchange and streams the body chunk by chunk', async () => {
    const text = 'Привет, мир! '.repeat(20);
    host.feed = {
      status: 200,
      statusText: 'OK',
      url: 'https://feeds.example/after-redirect',
      headers: [['content-type', 'application/json'], ['x-extra', 'kept']],
      body: text,
    };
    const response = await hostFetch('https://feeds.example/stats.json');

    expect(host.calls[0]).toEqual({
      cmd: 'plugin:http|fetch',
      args: { clientConfig: { method: 'GET', url: 'https://feeds.example/stats.json', headers: [], data: null } },
    });
    expect(host.calls[1]).toEqual({ cmd: 'plugin:http|fetch_send', args: { rid: 1 } });
    expect(response.status).toBe(200);
    expect(response.statusText).toBe('OK');
    expect(response.ok).toBe(true);
    expect(response.url).toBe('https://feeds.example/after-redirect');
    expect(response.headers.get('x-extra')).toBe('kept');
    expect(await response.text()).toBe(text);

    // Many reads (the text is longer than one chunk), all for the body's handle; no release needed.
    const reads = host.callsOf('plugin:http|fetch_read_body');
    expect(reads.length).toBeGreaterThan(10);
    expect(reads.every((call) => call.args.rid === 2)).toBe(true);
    expect(host.released()).toEqual([]);
  });

  test.each([101, 103, 204, 205, 304])('status %i has no body and releases the host body', async (status) => {
    host.feed = { status, body: 'ignored' };
    const response = await hostFetch('https://feeds.example/x');
    expect(response.status).toBe(status);
    expect(response.ok).toBe(status >= 200 && status <= 299);
    expect(response.body).toBeNull();
    expect(await response.text()).toBe('');
    expect(host.callsOf('plugin:http|fetch_read_body')).toEqual([]);
    expect(host.released()).toEqual([2]);
  });

  test.each([
    ['a read the host fails', { readError: 'connection reset' }, 'connection reset'],
    ['a chunk without a marker byte', { rawReads: [new Uint8Array([0x41, 0x42, 0x07])] }, TypeError],
    ['an empty read answer', { rawReads: [new Uint8Array([0x41, 0]), new Uint8Array()] }, TypeError],
  ])('%s errors the body and releases it', async (_, answer, failure) => {
    host.feed = { status: 200, ...answer };
    const reading = (await hostFetch('https://feeds.example/x')).text();
    if (typeof failure === 'string') await expect(reading).rejects.toBe(failure);
    else await expect(reading).rejects.toBeInstanceOf(failure);
    expect(host.released()).toEqual([2]);
  });

  test('cancelling the body releases it on the host', async () => {
    host.feed = { status: 200, body: 'x'.repeat(100) };
    const response = await hostFetch('https://feeds.example/x');
    const reader = response.body!.getReader();
    await reader.read();
    await reader.cancel();
    expect(host.released()).toEqual([2]);
  });

  test('a refusal rejects with the host plain value', async () => {
    host.feed = { refuse: 'url not allowed on the configured scope: https://elsewhere/' };
    await expect(hostFetch('https://elsewhere/')).rejects.toBe('url not allowed on the configured scope: https://elsewhere/');
  });

  test('without the host bridge the call rejects instead of throwing', async () => {
    delete window.__TARVEL__;
    await expect(hostFetch('https://feeds.example/x')).rejects.toThrow('host bridge');
  });
});
