// Build settings: the feed host comes from the build's VITE_WEB_HOST (vite/settings.ts checks it
// and supplies the development default); the servers' addresses come with the catalogue.
export const settings = {
  webHost: import.meta.env.VITE_WEB_HOST,
};
