// @ts-check
// The outer frame of an interactive page: it holds the renderer frame, hands it a port, passes frames in
// and the renderer's reports out, and sizes the renderer frame. It never draws or decides anything itself.
// The web client posts the renderer page through its port once this page has answered.
(function () {
  'use strict';
  const MIN_HEIGHT = 80;
  const MAX_HEIGHT = 30000;
  const frame = /** @type {HTMLIFrameElement} */ (document.getElementById('content'));

  /** @type {MessagePort | null} */
  let hostPort = null;
  /** @type {MessagePort | null} */
  let rendererPort = null;
  let rendererReady = false;
  /** Frames that arrived before the renderer answered, in order. @type {unknown[]} */
  const toRenderer = [];
  /** Reports that arrived before the web client's handshake, in order. @type {unknown[]} */
  const toHost = [];

  /** @param {unknown} message */
  function report(message) {
    if (hostPort) hostPort.postMessage(message);
    else toHost.push(message);
  }

  /** @param {MessageEvent} event */
  function fromRenderer(event) {
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    switch (message.kind) {
      case 'ready':
        if (rendererReady) return;
        rendererReady = true;
        for (const queued of toRenderer.splice(0)) /** @type {MessagePort} */ (rendererPort).postMessage(queued);
        return;
      case 'height': {
        const height = typeof message.height === 'number' && Number.isFinite(message.height) ? message.height : MIN_HEIGHT;
        frame.style.height = Math.min(MAX_HEIGHT, Math.max(MIN_HEIGHT, height)) + 'px';
        // The web client gets the height asked for: above the limit it stops the page.
        report({ kind: 'height', height: message.height });
        return;
      }
      case 'event':
        report({ kind: 'event', event: message.event });
        return;
      case 'error':
        report({ kind: 'error', message: message.message, detail: message.detail });
        return;
      case 'painted':
        report({ kind: 'painted' });
        return;
    }
  }

  /** @param {MessageEvent} event */
  function fromHost(event) {
    const message = event.data;
    if (!message || typeof message !== 'object') return;
    if (message.kind === 'page') {
      // The renderer page loads once: a page posted again is ignored.
      if (!frame.srcdoc && typeof message.page === 'string' && message.page) frame.srcdoc = message.page;
      return;
    }
    if (message.kind !== 'frame') return;
    const frameMessage = { kind: 'frame', frame: message.frame };
    if (rendererReady && rendererPort) rendererPort.postMessage(frameMessage);
    else toRenderer.push(frameMessage);
  }

  frame.addEventListener('load', function () {
    // The frame's first, empty document is not the renderer.
    if (rendererPort || !frame.contentWindow || !frame.srcdoc) return;
    const channel = new MessageChannel();
    rendererPort = channel.port1;
    rendererPort.onmessage = fromRenderer;
    frame.contentWindow.postMessage('kelvo:renderer', '*', [channel.port2]);
  });

  window.addEventListener('message', function (event) {
    if (hostPort || event.source !== window.parent || event.data !== 'kelvo:interactive' || event.ports.length !== 1) return;
    hostPort = /** @type {MessagePort} */ (event.ports[0]);
    hostPort.onmessage = fromHost;
    hostPort.postMessage({ kind: 'ready' });
    for (const queued of toHost.splice(0)) hostPort.postMessage(queued);
  });

  window.addEventListener('pagehide', function () {
    if (hostPort) hostPort.close();
    if (rendererPort) rendererPort.close();
  });
})();
