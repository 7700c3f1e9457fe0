// The page's `view` object, in the packed pages' top frame only.
//   view.name(args...)  the window's own operations, listed in ui/README.md
//                       (placeWindow, messageBox, ...);
//   view.Name(args...)  any other name calls the program's native function of
//                       that name; the promise settles with its result or
//                       rejects with "not handled".
// Calls travel as DOM events to the bridge script, which runs in a world of its
// own that page script cannot reach.
(() => {
  'use strict';
  if (window.top !== window || location.protocol !== 'this:' || location.host !== 'app') {
    return;
  }
  const pending = new Map();
  let nextId = 1;
  const send = (kind, name, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      document.dispatchEvent(new CustomEvent('orvanta-request', { detail: JSON.stringify({ id, kind, name, args }) }));
    });
  document.addEventListener('orvanta-reply', (event) => {
    let reply;
    try {
      reply = JSON.parse(event.detail);
    } catch (error) {
      return;
    }
    const waiter = reply && pending.get(reply.id);
    if (!waiter) {
      return;
    }
    pending.delete(reply.id);
    if (reply.ok) {
      waiter.resolve(reply.value);
    } else {
      waiter.reject(new Error(reply.error));
    }
  });

  const operations = {};
  for (const name of [
    'placeWindow', 'workArea', 'windowState', 'minimize', 'maximize', 'restore', 'toggleMaximize', 'show', 'close',
    'startMove', 'messageBox', 'selectFolder', 'showDialog', 'showTrayIcon', 'removeTrayIcon',
  ]) {
    operations[name] = (...args) => send('engine', name, args);
  }
  // Addresses of packed pages and pictures may be relative to the page.
  for (const name of ['showDialog', 'showTrayIcon']) {
    operations[name] = (address, ...rest) => send('engine', name, [new URL(String(address), location.href).href, ...rest]);
  }
  const view = new Proxy(Object.freeze(operations), {
    get(target, property) {
      if (typeof property !== 'string') {
        return undefined;
      }
      if (Object.prototype.hasOwnProperty.call(target, property)) {
        return target[property];
      }
      // Every other name is a native function's; a name the program lacks (in
      // any letter case) rejects with "not handled". "then" is left out so that
      // `view` is never taken for a promise.
      if (property === 'then') {
        return undefined;
      }
      return (...args) => send('native', property, args);
    },
    set: () => false,
    defineProperty: () => false,
    deleteProperty: () => false,
  });
  Object.defineProperty(window, 'view', { value: view, enumerable: false, configurable: false, writable: false });
})();
