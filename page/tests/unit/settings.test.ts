import { describe, expect, test } from 'vitest';
import { defineSettings, pageSettings } from '../../vite/settings';

describe('page build settings', () => {
  test('default to a reserved name, and take a given value', () => {
    expect(pageSettings({})).toEqual({ VITE_WEB_HOST: 'launcher.tarvel.invalid' });
    expect(pageSettings({ VITE_WEB_HOST: '  ' })).toEqual({ VITE_WEB_HOST: 'launcher.tarvel.invalid' });
    const given = { VITE_WEB_HOST: 'launcher.example.org:8443' };
    expect(pageSettings(given)).toEqual(given);
    expect(defineSettings(given)['import.meta.env.VITE_WEB_HOST']).toBe('"launcher.example.org:8443"');
  });

  test.each<[string, string]>([
    ['a web host with a path', 'launcher.example/feeds'],
    ['a web host with a user part', 'evil@launcher.example'],
  ])('refuse %s', (_, host) => {
    expect(() => pageSettings({ VITE_WEB_HOST: host })).toThrow(/VITE_WEB_HOST/);
  });
});
