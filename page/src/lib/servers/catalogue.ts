// The game projects and their servers, from page/catalogue.json as the build resolved it
// (vite/catalogue.ts), with each project's emblem component and the styles its colours make.
import type { Component } from 'svelte';
import source from 'virtual:catalogue';
import type { Project, ProjectKey } from './catalogueTypes';

export type { Project, ProjectKey, ServerEntry } from './catalogueTypes';

type Emblem = Component<{ width: string; height: string }>;
const emblems = import.meta.glob<Emblem>('../../components/emblems/*.svelte', { eager: true, import: 'default' });

export const projects: readonly (Project & { Emblem: Emblem })[] = source.projects.map((project) => ({
  ...project,
  Emblem: emblems[`../../components/emblems/${project.emblem.file}`],
}));

const byKey = new Map(projects.map((project) => [project.key, project]));
// Every key asked for is a catalogue key: a column's, or what projectKeyFor gave.
const colours = (key: ProjectKey) => byKey.get(key)!.colours;

/** The custom properties BaseButton's styles read, in the project's colours. */
export function buttonColours(key: ProjectKey): string {
  const { accent, pressed, hoverText } = colours(key);
  return [
    `--color: ${accent}`,
    `--color-hover: ${hoverText}`,
    `--bg-color: ${accent}1a`,
    `--bg-color-hover: ${accent}`,
    `--bg-color-active: ${pressed}`,
    `--outline-color-hover: ${accent}`,
  ].join('; ');
}

/** A bonus badge's colours: the project colour, with the catalogue's text colour on it. */
export function badgeColours(key: ProjectKey): string {
  const { accent, badgeText } = colours(key);
  return `background-color: ${accent}; color: ${badgeText}`;
}

/** The project whose servers include `address`; the catalogue's `unlistedProject` for any other. */
export function projectKeyFor(address: unknown): ProjectKey {
  return projects.find((project) => project.servers.some((entry) => entry.address === address))?.key ?? source.unlistedProject;
}
