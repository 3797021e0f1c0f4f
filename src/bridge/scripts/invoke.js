// Injected at document start into the top frame of every page the shell loads from the asset
// origin. Defines window.__TARVEL__: the page's invoke entry point, the listening point for host
// events and its window's labels.
// The host fills in the three constants below and the transport of its web view: a function that
// sends a message's text and resolves with the reply's text. The call key never leaves this closure.
(() => {
  'use strict';
  const windowLabel = __TARVEL_WINDOW_LABEL__;
  const webviewLabel = __TARVEL_WEBVIEW_LABEL__;
  const callKey = __TARVEL_CALL_KEY__;

  // Taken before any page script runs, so that a later change to them cannot see the key.
  const post = __TARVEL_POST__;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const btoa = window.btoa.bind(window);
  const atob = window.atob.bind(window);
  const fromCharCode = String.fromCharCode;
  const addListener = window.addEventListener.bind(window);
  const removeListener = window.removeEventListener.bind(window);

  const encodeBytes = (view) => {
    let binary = '';
    for (let i = 0; i < view.length; i += 0x8000) {
      binary += fromCharCode.apply(null, view.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  };

  const decodeBytes = (text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes.buffer;
  };

  const payloadOf = (args) => {
    if (args instanceof ArrayBuffer) {
      return { bytes: encodeBytes(new Uint8Array(args)) };
    }
    if (ArrayBuffer.isView(args)) {
      return { bytes: encodeBytes(new Uint8Array(args.buffer, args.byteOffset, args.byteLength)) };
    }
    return { json: args === undefined ? {} : args };
  };

  const describe = (error) => (error instanceof Error ? error.message : String(error));

  // Resolves with the result (an ArrayBuffer for bytes); rejects with the host's plain error
  // value, never an Error object.
  const invoke = (cmd, args) => {
    let pending;
    try {
      pending = post(stringify({ cmd: String(cmd), key: callKey, payload: payloadOf(args) }));
    } catch (error) {
      return Promise.reject(describe(error));
    }
    return Promise.resolve(pending).then(
      (text) => {
        let reply = null;
        try {
          reply = typeof text === 'string' ? parse(text) : null;
        } catch {
          reply = null;
        }
        if (reply === null || typeof reply !== 'object') {
          throw `Command ${cmd} got no answer`;
        }
        if (reply.ok === true) {
          return typeof reply.bytes === 'string' ? decodeBytes(reply.bytes) : reply.value;
        }
        throw reply.error;
      },
      (error) => {
        throw describe(error);
      },
    );
  };

  // Every web view delivers a host event the same way: a CustomEvent "tarvel:<name>" on window whose
  // detail is the event's JSON value (see shell::sendPageEvent). Returns the function that stops
  // listening.
  const listen = (event, handler) => {
    const type = `tarvel:${String(event)}`;
    const listener = (domEvent) => handler(domEvent.detail);
    addListener(type, listener);
    return () => removeListener(type, listener);
  };

  Object.defineProperty(window, '__TARVEL__', {
    value: Object.freeze({
      metadata: Object.freeze({
        currentWindow: Object.freeze({ label: windowLabel }),
        currentWebview: Object.freeze({ label: webviewLabel }),
      }),
      invoke,
      listen,
    }),
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
