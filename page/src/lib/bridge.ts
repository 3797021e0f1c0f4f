// The host injects `window.__TARVEL__` before any page script runs. Every host call goes
// through `invoke`, which rejects with the host's plain error value (not an Error object); host
// events arrive through `listen`.

export type InvokeArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

export interface HostBridge {
  metadata: { currentWindow: { label: string } };
  invoke(cmd: string, args?: InvokeArgs): Promise<unknown>;
  /** Calls `handler` with the JSON value of each host event `event`; returns the unsubscribe. */
  listen?(event: string, handler: (detail: unknown) => void): () => void;
}

declare global {
  interface Window {
    __TARVEL__?: HostBridge;
  }
}

export function invoke<T = unknown>(cmd: string, args?: InvokeArgs): Promise<T> {
  try {
    const bridge = window.__TARVEL__;
    if (!bridge) throw new Error('the host bridge is not available');
    return bridge.invoke(cmd, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

/** Listens to a host event; without a host (a plain browser) nothing ever arrives. */
export function onHostEvent(event: string, handler: (detail: unknown) => void): () => void {
  const listen = window.__TARVEL__?.listen;
  return listen ? listen(event, handler) : () => {};
}

// Window requests are fired and forgotten: the page does not handle their failure, which the
// web view then logs as an unhandled rejection.
function windowRequest(operation: 'minimize' | 'close'): void {
  const label = window.__TARVEL__?.metadata?.currentWindow?.label;
  void invoke(`plugin:window|${operation}`, { label });
}

export function minimizeWindow(): void {
  windowRequest('minimize');
}

export function closeWindow(): void {
  windowRequest('close');
}
