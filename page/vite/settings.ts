// Build settings of the page: the game servers' host names and the feeds' host. They come from
// the environment (VITE_*), as the native build passes its own settings, with reserved .invalid
// names for local development. Bad values stop the build instead of shipping a broken page.

const defaults = {
  VITE_SERVER_CR: 'cr.tarvel.invalid',
  VITE_SERVER_V1: 'v1.korvan.invalid',
  VITE_SERVER_V2: 'v2.korvan.invalid',
  VITE_SERVER_V3: 'v3.korvan.invalid',
  VITE_WEB_HOST: 'launcher.tarvel.invalid',
} as const;

export type SettingName = keyof typeof defaults;

const label = '[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?';
const hostName = new RegExp(`^(?=.{1,253}$)${label}(?:\\.${label})*$`);
const hostWithPort = new RegExp(`^(?=.{1,253}(?::|$))${label}(?:\\.${label})*(?::[0-9]{1,5})?$`);

export function pageSettings(env: Record<string, string | undefined>): Record<SettingName, string> {
  const settings = {} as Record<SettingName, string>;
  for (const name of Object.keys(defaults) as SettingName[]) {
    settings[name] = env[name]?.trim() || defaults[name];
  }
  const servers = [settings.VITE_SERVER_CR, settings.VITE_SERVER_V1, settings.VITE_SERVER_V2, settings.VITE_SERVER_V3];
  for (const name of ['VITE_SERVER_CR', 'VITE_SERVER_V1', 'VITE_SERVER_V2', 'VITE_SERVER_V3'] as const) {
    if (!hostName.test(settings[name])) throw new Error(`${name} must be a host name, got "${settings[name]}"`);
  }
  if (new Set(servers).size !== servers.length) {
    throw new Error(`the four game server addresses must differ, got ${servers.join(', ')}`);
  }
  if (!hostWithPort.test(settings.VITE_WEB_HOST)) {
    throw new Error(`VITE_WEB_HOST must be a host name (with an optional port), got "${settings.VITE_WEB_HOST}"`);
  }
  return settings;
}

/** `define` entries that put the settings into import.meta.env. */
export function defineSettings(settings: Record<SettingName, string>): Record<string, string> {
  return Object.fromEntries(
    Object.entries(settings).map(([name, value]) => [`import.meta.env.${name}`, JSON.stringify(value)]),
  );
}
