// Links meant for a new window open in the system's default handler instead: a primary click that
// the page did not handle, without Alt or Meta, on a link with target "_blank" (or on any link
// while Ctrl or Shift is held), whose scheme is http, https, mailto or tel.
(() => {
  'use strict';
  const { invoke } = window.__TARVEL__;
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  const ignore = () => {};

  const linkOf = (event) => {
    for (const node of event.composedPath()) {
      if (node instanceof Element && node.matches('a[href], area[href]')) {
        return node;
      }
    }
    return null;
  };

  // On the window, in the bubbling phase: the page's own handlers have run and may have
  // cancelled the click.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) {
      return;
    }
    const link = linkOf(event);
    if (link === null || !(link.getAttribute('target') === '_blank' || event.ctrlKey || event.shiftKey)) {
      return;
    }
    let url;
    try {
      url = new URL(link.getAttribute('href'), document.baseURI);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) {
      return;
    }
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch(ignore);
  });
})();
