/// <reference types="svelte" />
/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_SERVER_CR: string;
  readonly VITE_SERVER_V1: string;
  readonly VITE_SERVER_V2: string;
  readonly VITE_SERVER_V3: string;
  readonly VITE_WEB_HOST: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
