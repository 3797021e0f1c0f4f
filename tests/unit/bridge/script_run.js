// Drives the injected script and prints what it posted and how each call ended.
(async () => {
  const outcomes = [];
  const run = async (cmd, args) => {
    try {
      const value = await window.__TARVEL__.invoke(cmd, args);
      outcomes.push({ resolved: value instanceof ArrayBuffer ? { bytes: Array.from(new Uint8Array(value)) } : value });
    } catch (error) {
      outcomes.push({ rejected: error, isError: error instanceof Error });
    }
  };
  await run('connect', { ip: 's1' });
  await run('connect', { ip: 's1' });
  await run('plugin:http|fetch_read_body', { rid: 1 });
  await run('plugin:echo|echo', new Uint8Array([0, 255, 7]));
  await run('plugin:echo|echo');
  await run('plugin:echo|echo');

  const strip = new Element('div', { 'data-tarvel-drag-region': '' });
  const press = (target, button, detail) => listeners['document:mousedown']({ target, button, detail });
  press(strip, 0, 1);
  press(strip, 0, 2);
  press(strip, 2, 1);
  press(new Element('button', {}), 0, 1);

  const click = (link, options = {}) => {
    const event = {
      button: 0, altKey: false, metaKey: false, ctrlKey: false, shiftKey: false, defaultPrevented: false,
      ...options,
      composedPath: () => [new Element('span', {}), link],
      preventDefault() { this.prevented = true; },
    };
    listeners['window:click'](event);
    return event.prevented === true;
  };
  const blank = (href) => new Element('a', { href, target: '_blank' });
  const clicks = [
    click(blank('https://example.com/a')),
    click(blank('mailto:someone@example.com')),
    click(new Element('a', { href: 'http://example.com/' }), { ctrlKey: true }),
    click(new Element('a', { href: 'http://example.com/' })),
    click(blank('https://example.com/'), { altKey: true }),
    click(blank('https://example.com/'), { defaultPrevented: true }),
    click(blank('https://example.com/'), { button: 1 }),
    click(blank('file:///etc/passwd')),
    click(blank('/relative')),
  ];
  await new Promise((resolve) => setTimeout(resolve, 0));

  // A host event as every shell delivers it: the DOM event "tarvel:<name>" on window.
  const events = [];
  const stop = window.__TARVEL__.listen('update-progress', (detail) => events.push(detail));
  listeners['window:tarvel:update-progress']({ detail: { phase: 'downloading', received: 1, total: 2 } });
  stop();
  const stopped = !('window:tarvel:update-progress' in listeners);

  const descriptor = Object.getOwnPropertyDescriptor(window, '__TARVEL__');
  console.log(JSON.stringify({
    posted,
    outcomes,
    clicks,
    events,
    stopped,
    metadata: window.__TARVEL__.metadata,
    locked: !descriptor.writable && !descriptor.configurable && Object.isFrozen(window.__TARVEL__),
  }));
})();
