// A small client-side router: real paths through the history API, one table of views in the
// application module, views loaded on demand.
import { mount, unmount, type Component } from 'svelte';

export interface ViewModule {
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  component: Component<any>;
}

export interface RouterError {
  error: unknown;
  status: number;
  message: string;
}

export interface RootProps {
  layout: ViewModule['component'];
  page?: ViewModule['component'] | null;
  errorView?: ViewModule['component'] | null;
  status?: number;
  message?: string;
  onRenderError?: (error: unknown) => void;
}

export interface AppTable {
  nodes: readonly (() => Promise<ViewModule>)[];
  routes: Readonly<Record<string, { layout: number; page: number }>>;
  layout: number;
  error: number;
  root: Component<RootProps>;
  hooks: { handleError(input: RouterError): void };
}

declare global {
  interface Window {
    // Set by the document's start script before the modules load.
    __tarvel_page?: { base: string };
  }
}

const NOT_FOUND = { status: 404, message: 'Not Found' };
const INTERNAL = { status: 500, message: 'Internal Error' };

export interface Router {
  goto(path: string): Promise<void>;
}

export function start(app: AppTable, target: HTMLElement): Promise<Router> {
  const base = window.__tarvel_page?.base ?? '';
  let current: Record<string, unknown> | null = null;
  let navigation = 0;

  function report(error: unknown, status: number, message: string): void {
    try {
      app.hooks.handleError({ error, status, message });
    } catch (hookError) {
      console.error(hookError);
    }
  }

  function replace(props: RootProps): void {
    if (current) void unmount(current);
    current = null;
    current = mount(app.root, { target, props });
  }

  async function showError(id: number, status: number, message: string): Promise<void> {
    try {
      const [layout, errorView] = await Promise.all([app.nodes[app.layout](), app.nodes[app.error]()]);
      if (id !== navigation) return;
      replace({ layout: layout.component, errorView: errorView.component, status, message });
    } catch (error) {
      // Not even the error view could be shown: say it in plain text.
      report(error, INTERNAL.status, INTERNAL.message);
      if (id !== navigation) return;
      if (current) void unmount(current);
      current = null;
      const fallback = document.createElement('h1');
      fallback.textContent = `${status} ${message}`;
      target.append(fallback);
    }
  }

  async function show(pathname: string): Promise<void> {
    const id = ++navigation;
    const path = pathname.startsWith(base) ? pathname.slice(base.length) || '/' : null;
    const route = path === null ? undefined : Object.hasOwn(app.routes, path) ? app.routes[path] : undefined;
    if (!route) {
      report(new Error(`Not found: ${pathname}`), NOT_FOUND.status, NOT_FOUND.message);
      return showError(id, NOT_FOUND.status, NOT_FOUND.message);
    }
    try {
      const [layout, page] = await Promise.all([app.nodes[route.layout](), app.nodes[route.page]()]);
      if (id !== navigation) return;
      replace({
        layout: layout.component,
        page: page.component,
        onRenderError(error) {
          report(error, INTERNAL.status, INTERNAL.message);
          // Leave Svelte's update before tearing the tree down.
          queueMicrotask(() => void showError(id, INTERNAL.status, INTERNAL.message));
        },
      });
    } catch (error) {
      report(error, INTERNAL.status, INTERNAL.message);
      return showError(id, INTERNAL.status, INTERNAL.message);
    }
  }

  window.addEventListener('popstate', () => void show(location.pathname));

  const router: Router = {
    goto(path) {
      history.pushState(null, '', base + path);
      return show(location.pathname);
    },
  };
  return show(location.pathname).then(() => router);
}
