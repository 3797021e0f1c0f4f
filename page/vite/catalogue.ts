// The server catalogue (../catalogue.json, described in its "$comment") as the page gets it: each
// server's address from the build setting the entry names, passed as VITE_ + the name without
// LAUNCHER_ (VITE_SERVER_V1 for LAUNCHER_SERVER_V1), else the catalogue's own. The native build
// checks the same file at configure time (cmake/ServerCatalogue.cmake); this check covers the
// page's own builds. A malformed entry or a bad address stops the build, naming it.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import type { Catalogue, Project, ServerEntry } from '../src/lib/servers/catalogueTypes';
import { isHostName } from './settings';

const pageFolder = join(dirname(fileURLToPath(import.meta.url)), '..');
export const catalogueFile = join(pageFolder, 'catalogue.json');
const emblemFolder = join(pageFolder, 'src/components/emblems');

type Env = Record<string, string | undefined>;
type Json = Record<string, unknown>;

const size = /^[0-9]+(\.[0-9]+)?px$/;
const colour = /^#[0-9A-Fa-f]{6}$/;

/** The page's name for a server's address setting: VITE_SERVER_V1 for LAUNCHER_SERVER_V1. */
export const pageSettingName = (setting: string) => setting.replace(/^LAUNCHER_/, 'VITE_');

function fault(entry: string, text: string): never {
  throw new Error(`server catalogue: ${entry}: ${text}`);
}

function object(value: unknown, entry: string, member: string): Json {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) fault(entry, `"${member}" is not an object`);
  return value as Json;
}

function list(value: unknown, entry: string, member: string): unknown[] {
  if (!Array.isArray(value)) fault(entry, `"${member}" is not a list`);
  if (value.length === 0) fault(entry, `"${member}" is empty`);
  return value;
}

function text(from: Json, member: string, entry: string, form?: [RegExp, string]): string {
  const value = from[member.split('.').pop()!];
  if (value === undefined) fault(entry, `no "${member}"`);
  if (typeof value !== 'string') fault(entry, `"${member}" is not a text`);
  if (value === '') fault(entry, `"${member}" is empty`);
  if (form && !form[0].test(value)) fault(entry, `"${member}" is "${value}", not ${form[1]}`);
  return value;
}

function server(source: unknown, entry: string, env: Env): ServerEntry & { setting: string } {
  const fields = object(source, entry, 'servers');
  const setting = text(fields, 'setting', entry, [/^LAUNCHER_SERVER_[A-Z0-9_]+$/, 'LAUNCHER_SERVER_ and capitals, digits, _']);
  entry = `${entry.replace(/server \d+$/, '')}server ${setting}`;
  const name = text(fields, 'name', entry);
  const fallback = text(fields, 'address', entry);
  if (!isHostName(fallback)) fault(entry, `"address" is "${fallback}", not a host name`);
  const variable = pageSettingName(setting);
  const address = env[variable]?.trim() || fallback;
  if (!isHostName(address)) throw new Error(`${variable} must be a host name, got "${address}"`);
  return { name, address, setting };
}

function project(source: unknown, number: number, env: Env): Project & { servers: (ServerEntry & { setting: string })[] } {
  let entry = `project ${number}`;
  const fields = object(source, entry, 'projects');
  const key = text(fields, 'key', entry, [/^[a-z0-9]+$/, 'lower-case letters and digits']);
  entry = `project "${key}"`;
  const title = text(fields, 'title', entry);
  const emblemFields = object(fields.emblem, entry, 'emblem');
  const file = text(emblemFields, 'emblem.file', entry, [/^[A-Za-z0-9_-]+\.svelte$/, 'a file name ending in .svelte']);
  if (!existsSync(join(emblemFolder, file))) fault(entry, `its emblem ${join(emblemFolder, file)} does not exist`);
  const sizeOf = (place: 'column' | 'titleBar') => {
    const fieldsOf = object(emblemFields[place], entry, `emblem.${place}`);
    const read = (side: string) => text(fieldsOf, `emblem.${place}.${side}`, entry, [size, 'a size in px']);
    return { width: read('width'), height: read('height') };
  };
  const colourFields = object(fields.colours, entry, 'colours');
  const colourOf = (role: string) => text(colourFields, `colours.${role}`, entry, [colour, 'a colour #rrggbb']);
  return {
    key,
    title,
    emblem: { file, column: sizeOf('column'), titleBar: sizeOf('titleBar') },
    colours: { accent: colourOf('accent'), pressed: colourOf('pressed'), hoverText: colourOf('hoverText'), badgeText: colourOf('badgeText') },
    servers: list(fields.servers, entry, 'servers').map((s, i) => server(s, `${entry}, server ${i + 1}`, env)),
  };
}

/** The checked catalogue with the addresses this build is given. Throws on the first fault. */
export function pageCatalogue(source: unknown, env: Env): Catalogue {
  const fields = object(source, 'the catalogue', 'catalogue');
  const projects = list(fields.projects, 'the catalogue', 'projects').map((p, i) => project(p, i + 1, env));
  const seen = { keys: new Set<string>(), settings: new Set<string>(), addresses: new Map<string, string>() };
  for (const { key, servers } of projects) {
    if (seen.keys.has(key)) fault(`project "${key}"`, "the key is another project's too");
    seen.keys.add(key);
    for (const { setting, address } of servers) {
      if (seen.settings.has(setting)) fault(`project "${key}", server ${setting}`, "the setting is another server's too");
      seen.settings.add(setting);
      const other = seen.addresses.get(address);
      if (other) throw new Error(`the game server addresses must differ: ${pageSettingName(other)} and ${pageSettingName(setting)} are both ${address}`);
      seen.addresses.set(address, setting);
    }
  }
  const unlistedProject = text(fields, 'unlistedProject', 'the catalogue');
  if (!seen.keys.has(unlistedProject)) fault('the catalogue', `"unlistedProject" ${unlistedProject} is no project's key`);
  return {
    unlistedProject,
    projects: projects.map(({ servers, ...rest }) => ({ ...rest, servers: servers.map(({ name, address }) => ({ name, address })) })),
  };
}

export const readCatalogue = (file = catalogueFile): unknown => JSON.parse(readFileSync(file, 'utf8'));

const moduleId = 'virtual:catalogue';

/** Serves the catalogue to the page as the module `virtual:catalogue`. */
export function catalogueModule(catalogue: Catalogue): Plugin {
  return {
    name: 'tarvel-catalogue',
    resolveId: (id) => (id === moduleId ? `\0${moduleId}` : undefined),
    load: (id) => (id === `\0${moduleId}` ? `export default ${JSON.stringify(catalogue)};` : undefined),
  };
}
