// The bridge between the packed pages and the program. It runs in a script world
// of its own, injected into the top frame only, and is the only script that can
// reach the program's message handler:
//  - it relays the top page's `view` calls (DOM events from view.js);
//  - it relays window.postMessage requests of framed pages, tagged with the
//    origin the browser gives the message; the program decides what they may
//    call, so neither a frame nor the top page can widen it;
//  - it gives elements with the roles window-caption (drag to move the window,
//    double-click to maximize), window-close, window-minimize and
//    window-maximize their behaviour, and the html attribute window-icon its
//    effect.
(() => {
  'use strict';
  if (window.top !== window || location.protocol !== 'this:' || location.host !== 'app') {
    return;
  }
  const channel = window.webkit.messageHandlers.orvanta;
  const ask = (message) => channel.postMessage(message);

  // Lone surrogates cannot be encoded as UTF-8: they become U+FFFD here.
  const wellFormed = (text) =>
    typeof text.toWellFormed === 'function'
      ? text.toWellFormed()
      : text.replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '\ufffd');
  const clean = (value) => {
    if (typeof value === 'string') {
      return wellFormed(value);
    }
    if (typeof value === 'number' || typeof value === 'boolean') {
      return value;
    }
    if (value === null || value === undefined) {
      return null;
    }
    try {
      return wellFormed(String(value));
    } catch (error) {
      return null;
    }
  };
  const argumentsOf = (args) => (Array.isArray(args) ? args.map(clean) : null);
  const errorText = (error) => (error && typeof error.message === 'string' ? error.message : String(error));

  document.addEventListener('orvanta-request', (event) => {
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch (error) {
      return;
    }
    if (!request || typeof request.id !== 'number') {
      return;
    }
    const answer = (reply) =>
      document.dispatchEvent(new CustomEvent('orvanta-reply', { detail: JSON.stringify(Object.assign({ id: request.id }, reply)) }));
    const args = argumentsOf(request.args);
    if (args === null) {
      answer({ ok: false, error: 'not handled' });
      return;
    }
    ask({ kind: request.kind === 'engine' ? 'engine' : 'native', name: String(request.name), args }).then(
      (value) => answer({ ok: true, value }),
      (error) => answer({ ok: false, error: errorText(error) }),
    );
  });

  window.addEventListener('message', (event) => {
    const data = event.data;
    const source = event.source;
    if (!event.isTrusted || !source || source === window || !data || typeof data !== 'object' || data.orvanta !== 'call') {
      return;
    }
    const answer = (reply) => {
      try {
        source.postMessage(Object.assign({ orvanta: 'reply', id: data.id }, reply), event.origin === 'null' ? '*' : event.origin);
      } catch (error) {
        // The frame has gone.
      }
    };
    const args = argumentsOf(data.args);
    if (args === null) {
      answer({ ok: false, error: 'not handled' });
      return;
    }
    ask({ kind: 'frame', origin: String(event.origin), name: String(data.name), args }).then(
      (value) => answer({ ok: true, value }),
      (error) => answer({ ok: false, error: errorText(error) }),
    );
  });

  const controls = 'button, input, select, textarea, option, label, a[href], [contenteditable], [role="window-close"], [role="window-minimize"], [role="window-maximize"]';
  const operate = (name) => ask({ kind: 'engine', name, args: [] }).catch(() => {});
  document.addEventListener('mousedown', (event) => {
    const target = event.target instanceof Element ? event.target : null;
    const caption = target && target.closest('[role="window-caption"]');
    if (event.button !== 0 || !caption) {
      return;
    }
    const control = target.closest(controls);
    if (control && caption.contains(control)) {
      return;
    }
    event.preventDefault();
    const resizable = document.documentElement.getAttribute('window-resizable') !== 'false';
    operate(event.detail === 2 && resizable ? 'toggleMaximize' : 'startMove');
  }, true);
  const roleActions = new Map([['window-close', 'close'], ['window-minimize', 'minimize'], ['window-maximize', 'toggleMaximize']]);
  document.addEventListener('click', (event) => {
    const target = event.target instanceof Element ? event.target.closest('[role]') : null;
    const action = target && roleActions.get(target.getAttribute('role'));
    if (action) {
      operate(action);
    }
  });
  document.addEventListener('DOMContentLoaded', () => {
    const icon = document.documentElement.getAttribute('window-icon');
    if (icon) {
      ask({ kind: 'engine', name: 'setIcon', args: [new URL(icon, location.href).href] }).catch(() => {});
    }
  });
})();
