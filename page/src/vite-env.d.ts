/// <reference types="svelte" />
/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_WEB_HOST: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}

// The server catalogue with this build's addresses (vite/catalogue.ts).
declare module 'virtual:catalogue' {
  const catalogue: import('./lib/servers/catalogueTypes').Catalogue;
  export default catalogue;
}
