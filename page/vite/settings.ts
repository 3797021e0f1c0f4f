// Build settings of the page besides the servers' addresses (vite/catalogue.ts): the feeds' host.
// It comes from the environment (VITE_WEB_HOST), as the native build passes its own settings, with
// a reserved .invalid name for local development. A bad value stops the build instead of shipping
// a broken page.

const defaults = {
  VITE_WEB_HOST: 'launcher.tarvel.invalid',
} as const;

export type SettingName = keyof typeof defaults;

const label = '[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?';
const hostName = new RegExp(`^(?=.{1,253}$)${label}(?:\\.${label})*$`);
const hostWithPort = new RegExp(`^(?=.{1,253}(?::|$))${label}(?:\\.${label})*(?::[0-9]{1,5})?$`);

/** A host name without scheme, port or path, as the game servers' addresses must be. */
export const isHostName = (text: string) => hostName.test(text);

export function pageSettings(env: Record<string, string | undefined>): Record<SettingName, string> {
  const settings = {} as Record<SettingName, string>;
  for (const name of Object.keys(defaults) as SettingName[]) {
    settings[name] = env[name]?.trim() || defaults[name];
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
