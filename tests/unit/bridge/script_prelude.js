// Stands in for the web view around the injected script: the message handler answers with the
// host's replies in order, and the document records the listeners the script adds.
// `replies` is defined by the test before this file.
globalThis.window = globalThis;
const posted = [];
const listeners = {};

class Element {
  constructor(tag, attributes) {
    this.tag = tag;
    this.attributes = attributes;
  }
  hasAttribute(name) {
    return name in this.attributes;
  }
  getAttribute(name) {
    return name in this.attributes ? this.attributes[name] : null;
  }
  matches(selector) {
    return selector === 'a[href], area[href]' && (this.tag === 'a' || this.tag === 'area') && 'href' in this.attributes;
  }
}
globalThis.Element = Element;

const listen = (target) => (type, listener) => {
  listeners[`${target}:${type}`] = listener;
};
globalThis.addEventListener = listen('window');
globalThis.removeEventListener = (type, listener) => {
  if (listeners[`window:${type}`] === listener) delete listeners[`window:${type}`];
};
globalThis.document = { addEventListener: listen('document'), baseURI: 'tarvel://localhost/index.html' };

window.webkit = {
  messageHandlers: {
    tarvel: {
      postMessage(message) {
        const reply = replies[posted.length];
        posted.push(message);
        return reply === 'reject' ? Promise.reject(new Error('handler failed')) : Promise.resolve(reply);
      },
    },
  },
};
