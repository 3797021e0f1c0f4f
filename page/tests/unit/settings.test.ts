import { describe, expect, test } from 'vitest';
import { defineSettings, pageSettings } from '../../vite/settings';

const defaults = {
  VITE_SERVER_CR: 'cr.tarvel.invalid',
  VITE_SERVER_V1: 'v1.korvan.invalid',
  VITE_SERVER_V2: 'v2.korvan.invalid',
  VITE_SERVER_V3: 'v3.korvan.invalid',
  VITE_WEB_HOST: 'launcher.tarvel.invalid',
};

describe('page build settings', () => {
  test('default to reserved names, and take given values', () => {
    expect(pageSettings({})).toEqual(defaults);
    expect(pageSettings({ VITE_SERVER_V2: '', VITE_WEB_HOST: '  ' })).toEqual(defaults);
    const given = { ...defaults, VITE_SERVER_CR: 'game.example.org', VITE_WEB_HOST: 'launcher.example.org:8443' };
    expect(pageSettings(given)).toEqual(given);
    expect(defineSettings(given)['import.meta.env.VITE_WEB_HOST']).toBe('"launcher.example.org:8443"');
  });

  test.each<[string, Record<string, string>, RegExp]>([
    ['a duplicate address', { VITE_SERVER_V3: 'v1.korvan.invalid' }, /must differ/],
    ['an address with a scheme', { VITE_SERVER_CR: 'https://cr.example' }, /VITE_SERVER_CR must be a host name/],
    ['an address with a port', { VITE_SERVER_V1: 'v1.example:22005' }, /VITE_SERVER_V1 must be a host name/],
    ['a web host with a path', { VITE_WEB_HOST: 'launcher.example/feeds' }, /VITE_WEB_HOST/],
    ['a web host with a user part', { VITE_WEB_HOST: 'evil@launcher.example' }, /VITE_WEB_HOST/],
  ])('refuse %s', (_, env, message) => {
    expect(() => pageSettings(env)).toThrow(message);
  });
});
