// Build settings: the game servers' host names and the feed host come from the build's
// VITE_* variables (vite.config.ts checks them and supplies the development defaults).
export const settings = {
  serverCr: import.meta.env.VITE_SERVER_CR,
  serverV1: import.meta.env.VITE_SERVER_V1,
  serverV2: import.meta.env.VITE_SERVER_V2,
  serverV3: import.meta.env.VITE_SERVER_V3,
  webHost: import.meta.env.VITE_WEB_HOST,
};
