// The catalogue as the page gets it from the build (vite/catalogue.ts): page/catalogue.json with
// each server's address taken from its build setting. No imports, so the build scripts share it.

export type ProjectKey = string;

export interface ServerEntry {
  name: string;
  /** The game server's host name: the row's key, the `connect` argument, the feed's key. */
  address: string;
}

export interface EmblemSize {
  width: string;
  height: string;
}

export interface Project {
  key: ProjectKey;
  title: string;
  emblem: { file: string; column: EmblemSize; titleBar: EmblemSize };
  /** #rrggbb: the project colour, its pressed shade, text on the hovered button, text on a badge. */
  colours: { accent: string; pressed: string; hoverText: string; badgeText: string };
  servers: readonly ServerEntry[];
}

export interface Catalogue {
  /** Where a statistics row for an address outside the catalogue is filed (it is shown nowhere). */
  unlistedProject: ProjectKey;
  /** In display order: columns from the left, names in the title bar. */
  projects: readonly Project[];
}
