// The router's table of views. Node 0 is the root layout, node 1 the error view.
import type { RouterError, ViewModule } from '../router/client';

export { default as root } from '../router/Root.svelte';

export const nodes: readonly (() => Promise<ViewModule>)[] = [
  () => import('../nodes/0'),
  () => import('../nodes/1'),
  () => import('../nodes/2'),
];

export const routes = { '/': { layout: 0, page: 2 } } as const;
export const layout = 0;
export const error = 1;

export const hooks = {
  handleError({ error }: RouterError): void {
    console.error(error);
  },
};
