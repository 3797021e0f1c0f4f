import { afterEach, beforeEach, expect, test, vi } from 'vitest';
import { fetchStats, statsUrl } from '../../src/lib/servers/stats';
import { FakeHost, type FeedAnswer } from './fakeHost';

let host: FakeHost;
beforeEach(() => {
  host = new FakeHost().install();
});
afterEach(() => {
  delete window.__TARVEL__;
});

test('asks the host for the statistics URL of the configured web host', async () => {
  await fetchStats();
  expect(statsUrl).toBe('https://launcher.tarvel.invalid/stats.json');
  expect(host.calls[0].args.clientConfig).toEqual({ method: 'GET', url: statsUrl, headers: [], data: null });
});

test.each<[string, FeedAnswer, unknown]>([
  ['an empty list', { status: 200, body: '[]' }, []],
  ['rows, with fields the page never reads', { status: 200, body: '[{"address":"a","extra":{"x":1}}]' }, [{ address: 'a', extra: { x: 1 } }]],
  ['the literal null', { status: 200, body: 'null' }, null],
])('%s is passed on without a log line', async (_, answer, expected) => {
  host.feed = answer;
  const log = vi.spyOn(console, 'error').mockImplementation(() => {});
  expect(await fetchStats()).toEqual(expected);
  expect(log).not.toHaveBeenCalled();
});

test.each<[string, FeedAnswer, (error: unknown) => void]>([
  ['status 404', { status: 404, body: 'gone' }, (e) => expect(e).toEqual(new Error('HTTP error! Status: 404'))],
  ['status 500', { status: 500, body: '[]' }, (e) => expect(e).toEqual(new Error('HTTP error! Status: 500'))],
  ['status 101', { status: 101 }, (e) => expect(e).toEqual(new Error('HTTP error! Status: 101'))],
  ['status 204', { status: 204 }, (e) => expect(e).toBeInstanceOf(SyntaxError)],
  ['an empty body', { status: 200, body: '' }, (e) => expect(e).toBeInstanceOf(SyntaxError)],
  ['an HTML page', { status: 200, body: '<!doctype html><p>maintenance</p>' }, (e) => expect(e).toBeInstanceOf(SyntaxError)],
  ['a refusal by the host', { refuse: 'scheme ftp not supported' }, (e) => expect(e).toBe('scheme ftp not supported')],
  ['a failed body read', { status: 200, readError: 'connection reset' }, (e) => expect(e).toBe('connection reset')],
])('%s is logged once and yields null, and leaves no body held on the host', async (_, answer, checkError) => {
  host.feed = answer;
  const log = vi.spyOn(console, 'error').mockImplementation(() => {});
  expect(await fetchStats()).toBeNull();
  expect(log).toHaveBeenCalledTimes(1);
  expect(log.mock.calls[0][0]).toBe('Failed to fetch todo:');
  checkError(log.mock.calls[0][1]);
  // The host keeps a body until it is read to its end or released: a poll every minute against a
  // failing feed must not pile them up.
  expect(host.heldBodies()).toEqual([]);
});
