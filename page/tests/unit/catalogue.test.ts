import { describe, expect, test } from 'vitest';
import { pageCatalogue, readCatalogue } from '../../vite/catalogue';

type Source = { projects: Record<string, unknown>[] } & Record<string, unknown>;
const source = () => readCatalogue() as Source;
const addresses = (env: Record<string, string>) =>
  pageCatalogue(source(), env).projects.flatMap((project) => project.servers.map((server) => server.address));

describe('the server catalogue of the page build', () => {
  test("takes each server's address from its setting, else the catalogue's", () => {
    expect(addresses({})).toEqual(['cr.tarvel.invalid', 'v1.korvan.invalid', 'v2.korvan.invalid', 'v3.korvan.invalid']);
    expect(addresses({ VITE_SERVER_CR: 'game.example.org', VITE_SERVER_V2: '  ', LAUNCHER_SERVER_V3: 'x.example' }))
      .toEqual(['game.example.org', 'v1.korvan.invalid', 'v2.korvan.invalid', 'v3.korvan.invalid']);
    // What the page gets: no setting names or defaults.
    expect(pageCatalogue(source(), {}).projects[0].servers[0]).toEqual({ name: 'Тарвель', address: 'cr.tarvel.invalid' });
  });

  test.each<[string, Record<string, string>, RegExp]>([
    ['a duplicate address', { VITE_SERVER_V3: 'v1.korvan.invalid' }, /must differ: VITE_SERVER_V1 and VITE_SERVER_V3/],
    ['an address with a scheme', { VITE_SERVER_CR: 'https://cr.example' }, /VITE_SERVER_CR must be a host name/],
    ['an address with a port', { VITE_SERVER_V1: 'v1.example:22005' }, /VITE_SERVER_V1 must be a host name/],
  ])('refuses %s', (_, env, message) => {
    expect(() => pageCatalogue(source(), env)).toThrow(message);
  });

  // Each change breaks the real catalogue in one place; the message names the entry.
  test.each<[string, (catalogue: Source) => void, string]>([
    ['a duplicate key', (c) => (c.projects[1].key = 'cr'), `project "cr": the key is another project's too`],
    ['an empty server name', (c) => ((c.projects[1].servers as Record<string, string>[])[1].name = ''), 'project "v", server LAUNCHER_SERVER_V2: "name" is empty'],
    ['a missing title', (c) => delete c.projects[0].title, 'project "cr": no "title"'],
    ['an emblem that is not there', (c) => ((c.projects[0].emblem as Record<string, string>).file = 'Missing.svelte'), 'project "cr": its emblem'],
    ['a colour that is not #rrggbb', (c) => ((c.projects[1].colours as Record<string, string>).accent = 'green'), 'project "v": "colours.accent" is "green"'],
    ['no projects', (c) => (c.projects = []), 'the catalogue: "projects" is empty'],
  ])('refuses %s', (_, change, message) => {
    const catalogue = source();
    change(catalogue);
    expect(() => pageCatalogue(catalogue, {})).toThrow(message);
  });
});
