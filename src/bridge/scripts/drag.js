// The window's drag strip: a primary-button press whose target is an element carrying
// data-tarvel-drag-region starts moving the window; the second press of a double click toggles
// maximisation instead.
(() => {
  'use strict';
  const { invoke } = window.__TARVEL__;
  const ignore = () => {};

  document.addEventListener(
    'mousedown',
    (event) => {
      const target = event.target;
      if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute('data-tarvel-drag-region')) {
        return;
      }
      const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
      invoke(command).catch(ignore);
    },
    true,
  );
})();
