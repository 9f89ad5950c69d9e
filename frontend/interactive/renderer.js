// @ts-check
// The renderer of an interactive page, in the inner frame: it patches the frames the page engine sends
// into one root element (allow-listed tags and attributes only), draws charts with the kit, reports the
// page's height and sends the user's events back. A frame it cannot trust ends rendering for good.
(function () {
  'use strict';
  // Kept before anything renders: a page form named "body" or "fonts" would shadow the document's own.
  const doc = document;
  const body = doc.body;
  const fonts = doc.fonts;
  const createElement = doc.createElement.bind(doc);
  const createTextNode = doc.createTextNode.bind(doc);
  const root = /** @type {HTMLElement} */ (doc.getElementById('interactive-root'));
  /** @type {any} */
  const kit = /** @type {any} */ (window).Ferlow;

  const TAGS = new Set(
    (
      'div span p h1 h2 h3 h4 h5 h6 section article header footer main aside form label input textarea select option ' +
      'optgroup button table thead tbody tfoot tr td th caption colgroup col ul ol li dl dt dd strong em b i small br hr ' +
      'a time fieldset legend output progress meter pre code blockquote'
    ).split(' '),
  );
  const ATTRIBUTES = new Set(
    (
      'id class title role name type value for placeholder required disabled readonly checked selected multiple min max ' +
      'step minlength maxlength rows cols colspan rowspan scope autocomplete inputmode aria-label aria-live aria-busy ' +
      'aria-invalid aria-describedby aria-labelledby aria-hidden hidden inert style datetime tabindex'
    ).split(' '),
  );
  const DATA_ATTRIBUTE = /^data-[a-z0-9-]+$/;
  const INPUT_TYPES = new Set(['text', 'number', 'date', 'datetime-local', 'email', 'tel', 'search', 'checkbox', 'radio', 'hidden']);
  const FIELDS = new Set(['input', 'textarea', 'select']);
  const CHART_KEYS = new Set(['title', 'legend', 'grid', 'xAxis', 'yAxis', 'series', 'tooltip', 'aria', 'animation', 'animationDuration', 'color', 'media', 'dataset']);
  const SERIES_TYPES = new Set(['bar', 'line', 'pie']);
  const CHART_RESOURCE_KEYS = new Set([
    '__proto__', 'constructor', 'prototype', 'image', 'url', 'src', 'href', 'link', 'sublink', 'target', 'linkTarget', 'sublinkTarget', 'transform',
  ]);
  const LIMITS = {
    framesPerSecond: 60,
    actions: 64,
    depth: 40,
    nodes: 4000,
    attributes: 40,
    attributeLength: 16000,
    charts: 12,
    chartOptionsLength: 128000,
    chartDepth: 24,
    chartList: 2000,
    minHeight: 80,
    // The engine's own limit on a serialised frame, with room for the frame's other fields.
    frameText: 520000,
  };
  const STOPPED = 'Le rendu du contenu interactif a été arrêté.';

  /** Node of each id, and the id of each node. @type {Map<number, Node>} */
  const nodes = new Map();
  /** @type {WeakMap<Node, number>} */
  const idOf = new WeakMap();
  /** Kit charts by the id of the element that hosts them. @type {Map<number, any>} */
  const charts = new Map();
  /** Attributes the renderer wrote on each element (others, such as the chart library's, are left alone). @type {WeakMap<Element, Map<string, string>>} */
  const writtenAttributes = new WeakMap();
  /** @type {MessagePort | null} */
  let port = null;
  let eventsSent = 0;
  let stale = false;
  let framesInWindow = 0;
  let windowStart = -Infinity;
  let heightPending = false;
  let lastHeight = -1;
  let touched = false;
  let stopped = false;

  /** @param {unknown} message */
  function post(message) {
    if (port && !stopped) port.postMessage(message);
  }

  /** @param {unknown} error */
  function fail(error) {
    if (stopped) return;
    post({ kind: 'error', message: STOPPED, detail: error instanceof Error ? error.message : String(error) });
    stopped = true;
    if (port) port.close();
  }

  // Tree patching

  /**
   * @param {Node} parent
   * @param {unknown} list
   * @param {number} depth
   * @param {Set<number>} seen
   */
  function patchChildren(parent, list, depth, seen) {
    if (!Array.isArray(list)) throw new Error('Invalid DOM tree');
    if (list.length > 0 && depth > LIMITS.depth) throw new Error('Invalid DOM tree');
    // Placed after the previous node rather than before a cursor: patching a child may move nodes of
    // this parent elsewhere, but never the node placed just before, since ids are unique in a frame.
    /** @type {Node | null} */
    let previous = null;
    for (const item of list) {
      const node = nodeOf(item, depth, seen);
      if (!node) continue;
      /** @type {Node | null} */
      const expected = previous ? previous.nextSibling : parent.firstChild;
      if (node !== expected) parent.insertBefore(node, expected);
      previous = node;
    }
    let extra = previous ? previous.nextSibling : parent.firstChild;
    while (extra) {
      const next = extra.nextSibling;
      parent.removeChild(extra);
      extra = next;
    }
  }

  /**
   * @param {unknown} item
   * @param {number} depth
   * @param {Set<number>} seen
   * @returns {Node | null}
   */
  function nodeOf(item, depth, seen) {
    if (!item || typeof item !== 'object') throw new Error('Invalid DOM tree');
    const entry = /** @type {any} */ (item);
    const id = entry.id;
    if (!Number.isSafeInteger(id) || seen.has(id) || seen.size >= LIMITS.nodes) throw new Error('Invalid DOM identity');
    seen.add(id);
    const existing = nodes.get(id);

    if (typeof entry.tag !== 'string') {
      if (typeof entry.text !== 'string') throw new Error('Invalid DOM tree');
      if (existing && existing.nodeType === Node.TEXT_NODE) {
        const text = /** @type {Text} */ (existing);
        if (text.data !== entry.text) text.data = entry.text;
        return text;
      }
      return remember(id, createTextNode(entry.text));
    }

    const tag = entry.tag.toLowerCase();
    if (!TAGS.has(tag)) {
      // Skipped with its children; whatever held this id before goes.
      forget(id);
      return null;
    }
    const element =
      existing && existing.nodeType === Node.ELEMENT_NODE && /** @type {Element} */ (existing).localName === tag
        ? /** @type {HTMLElement} */ (existing)
        : /** @type {HTMLElement} */ (remember(id, createElement(tag)));
    patchAttributes(element, tag, entry.attrs);
    if (!charts.has(id)) patchChildren(element, entry.children === undefined ? [] : entry.children, depth + 1, seen);
    if (FIELDS.has(tag) && typeof entry.value === 'string') patchValue(/** @type {any} */ (element), tag, entry.value);
    return element;
  }

  /** @param {number} id @param {Node} node */
  function remember(id, node) {
    forget(id);
    nodes.set(id, node);
    idOf.set(node, id);
    return node;
  }

  /** @param {number} id */
  function forget(id) {
    const node = nodes.get(id);
    if (!node) return;
    nodes.delete(id);
    idOf.delete(node);
    const chart = charts.get(id);
    if (chart) {
      charts.delete(id);
      chart.dispose();
    }
    if (node.parentNode) node.parentNode.removeChild(node);
  }

  /**
   * @param {HTMLElement} element
   * @param {string} tag
   * @param {unknown} attrs
   */
  function patchAttributes(element, tag, attrs) {
    const list = attrs === undefined ? [] : attrs;
    if (!Array.isArray(list) || list.length > LIMITS.attributes) throw new Error('Invalid attributes');
    /** @type {Map<string, string>} */
    const wanted = new Map();
    let validity = '';
    for (const pair of list) {
      if (!Array.isArray(pair)) throw new Error('Invalid attributes');
      const [name, value] = pair;
      if (typeof name !== 'string' || typeof value !== 'string' || value.length > LIMITS.attributeLength) throw new Error('Invalid attribute');
      const lower = name.toLowerCase();
      if (lower === 'data-custom-validity') {
        validity = value;
        continue;
      }
      if (!ATTRIBUTES.has(lower) && !DATA_ATTRIBUTE.test(lower)) continue;
      if (tag === 'form' && lower === 'name') continue;
      if (tag === 'input' && lower === 'type' && !INPUT_TYPES.has(value.toLowerCase())) continue;
      wanted.set(lower, value);
    }
    const written = writtenAttributes.get(element) ?? new Map();
    for (const name of written.keys()) {
      if (!wanted.has(name)) {
        element.removeAttribute(name);
        written.delete(name);
      }
    }
    for (const [name, value] of wanted) {
      if (written.get(name) === value) continue;
      element.setAttribute(name, value);
      written.set(name, value);
    }
    writtenAttributes.set(element, written);
    const field = /** @type {any} */ (element);
    if (typeof field.setCustomValidity === 'function' && field.validationMessage !== validity) field.setCustomValidity(validity);
  }

  /**
   * A field takes the page's value unless the frame is older than what the user typed since; compared with
   * what the field shows, so a page clearing a field after typing really clears it.
   * @param {HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement} field
   * @param {string} tag
   * @param {string} value
   */
  function patchValue(field, tag, value) {
    if (stale) return;
    if (field.value !== value) field.value = value;
    if (tag === 'input') {
      const input = /** @type {HTMLInputElement} */ (field);
      const checked = input.hasAttribute('checked');
      if (input.checked !== checked) input.checked = checked;
    }
  }

  // Charts

  /** @param {unknown} value */
  function isObject(value) {
    return typeof value === 'object' && value !== null && !Array.isArray(value);
  }

  /** @param {unknown} value @param {number} depth */
  function checkChartValue(value, depth) {
    if (depth > LIMITS.chartDepth) throw new Error('Chart options too deep');
    if (Array.isArray(value)) {
      if (value.length > LIMITS.chartList) throw new Error('Chart data too large');
      for (const item of value) checkChartValue(item, depth + 1);
      return;
    }
    if (!isObject(value)) return;
    const object = /** @type {Record<string, unknown>} */ (value);
    for (const key of Object.keys(object)) {
      if (CHART_RESOURCE_KEYS.has(key)) throw new Error('Chart resource is not allowed');
      const item = object[key];
      if (key === 'symbol' || key === 'icon') {
        const texts = Array.isArray(item) ? item : [item];
        if (texts.some((text) => typeof text === 'string' && text.trim().toLowerCase().startsWith('image://'))) {
          throw new Error('Chart image is not allowed');
        }
      }
      if (key === 'tooltip') {
        if (Array.isArray(item)) throw new Error('Chart tooltip must be an object');
        if (isObject(item)) Object.assign(/** @type {object} */ (item), { renderMode: 'richText', confine: true });
      }
      checkChartValue(item, depth + 1);
    }
  }

  /** @param {Record<string, unknown>} option */
  function boundTopLevel(option) {
    for (const key of Object.keys(option)) if (!CHART_KEYS.has(key)) delete option[key];
    const series = option.series === undefined ? [] : Array.isArray(option.series) ? option.series : [option.series];
    for (const one of series) {
      const type = isObject(one) ? /** @type {any} */ (one).type : undefined;
      if (!SERIES_TYPES.has(type)) throw new Error('Chart type is not allowed');
    }
    if (Array.isArray(option.media)) {
      for (const entry of option.media) {
        if (isObject(entry) && isObject(entry.option)) boundTopLevel(entry.option);
      }
    }
  }

  /** @param {unknown} options @returns {Record<string, unknown>} */
  function boundedChartOptions(options) {
    const text = JSON.stringify(options);
    if (typeof text !== 'string' || text.length > LIMITS.chartOptionsLength) throw new Error('Chart options too large');
    const copy = JSON.parse(text);
    if (!isObject(copy)) throw new Error('Invalid chart options');
    checkChartValue(copy, 0);
    boundTopLevel(copy);
    return copy;
  }

  // Actions

  /** @param {unknown} action */
  function runAction(action) {
    if (!isObject(action)) return;
    const { kind, id, op } = /** @type {any} */ (action);
    const node = nodes.get(id);
    if (!node || node.nodeType !== Node.ELEMENT_NODE) return;
    const element = /** @type {any} */ (node);
    if (kind === 'focus') {
      // A page may not take the focus before the user has done anything in it.
      if (touched) element.focus();
    } else if (kind === 'validate') {
      if (touched && typeof element.reportValidity === 'function') element.reportValidity();
    } else if (kind === 'chart') {
      const chart = charts.get(id);
      if (op === 'init') {
        if (chart) return;
        if (charts.size >= LIMITS.charts) throw new Error('Too many charts');
        charts.set(id, kit.chart(element));
      } else if (op === 'option') {
        if (chart) chart.setOption(boundedChartOptions(/** @type {any} */ (action).options));
      } else if (op === 'resize') {
        if (chart) chart.resize();
      } else if (op === 'dispose') {
        if (chart) {
          charts.delete(id);
          chart.dispose();
        }
      }
    }
  }

  // Frames

  /**
   * A frame may come as JSON text: a string crosses each frame boundary as one copy, where a tree of
   * thousands of objects is cloned field by field at every hop.
   * @param {unknown} frame
   */
  function frameOf(frame) {
    if (typeof frame !== 'string') return frame;
    if (frame.length > LIMITS.frameText) throw new Error('Render quota exceeded');
    try {
      return JSON.parse(frame);
    } catch {
      throw new Error('Invalid DOM tree');
    }
  }

  /** @param {unknown} frame */
  function render(frame) {
    const now = performance.now();
    if (now - windowStart > 1000) {
      windowStart = now;
      framesInWindow = 0;
    }
    framesInWindow += 1;
    const given = /** @type {any} */ (frame);
    if (framesInWindow > LIMITS.framesPerSecond || !isObject(frame) || !Array.isArray(given.actions) || given.actions.length > LIMITS.actions) {
      throw new Error('Render quota exceeded');
    }
    stale = (Number.isSafeInteger(given.seq) ? given.seq : 0) < eventsSent;
    if (!Array.isArray(given.tree)) throw new Error('Invalid DOM tree');
    /** @type {Set<number>} */
    const seen = new Set();
    patchChildren(root, given.tree, 1, seen);
    for (const id of Array.from(nodes.keys())) if (!seen.has(id)) forget(id);
    for (const action of given.actions) runAction(action);
    scheduleHeight();
  }

  // Height

  function measure() {
    heightPending = false;
    // Measured before the handshake, a height could not be sent: it is measured again once the port comes.
    if (stopped || !port) return;
    const box = body.getBoundingClientRect();
    const margin = parseFloat(getComputedStyle(body).marginBottom) || 0;
    const height = Math.max(LIMITS.minHeight, Math.ceil(box.top + window.scrollY + Math.max(body.scrollHeight, box.height) + margin));
    if (height === lastHeight) return;
    lastHeight = height;
    post({ kind: 'height', height });
  }

  function scheduleHeight() {
    if (heightPending || stopped) return;
    heightPending = true;
    requestAnimationFrame(measure);
  }

  const bodyObserver = new ResizeObserver(scheduleHeight);
  bodyObserver.observe(body);
  if (fonts) fonts.ready.then(scheduleHeight);

  // Events

  function fields() {
    const list = [];
    for (const field of Array.from(root.querySelectorAll('input, select, textarea'))) {
      const id = idOf.get(field);
      if (id === undefined) continue;
      const control = /** @type {any} */ (field);
      list.push({ id, value: String(control.value), checked: Boolean(control.checked) });
    }
    return list;
  }

  /** @param {Event} event */
  function onEvent(event) {
    if (event.type === 'submit') event.preventDefault();
    if (event.type === 'click') {
      const target = /** @type {any} */ (event.target);
      const link = target && typeof target.closest === 'function' ? target.closest('a') : null;
      if (link && root.contains(link)) event.preventDefault();
    }
    if (!event.isTrusted || !port || stopped) return;
    const id = event.target instanceof Node ? idOf.get(event.target) : undefined;
    if (id === undefined) return;
    eventsSent += 1;
    post({ kind: 'event', event: { id, type: event.type, trusted: true, seq: eventsSent, fields: fields() } });
  }

  for (const type of ['input', 'change', 'click', 'submit']) root.addEventListener(type, onEvent);
  root.addEventListener('invalid', onEvent, true);

  /** @param {Event} event */
  function onTouch(event) {
    if (event.isTrusted) touched = true;
  }
  for (const type of ['pointerdown', 'keydown', 'click']) doc.addEventListener(type, onTouch, true);

  // The port

  /** @param {MessageEvent} event */
  function onMessage(event) {
    if (stopped) return;
    const message = event.data;
    if (!isObject(message) || message.kind !== 'frame') return;
    try {
      render(frameOf(message.frame));
      post({ kind: 'painted' });
    } catch (error) {
      fail(error);
    }
  }

  window.addEventListener('message', function (event) {
    if (port || event.source !== window.parent || event.data !== 'kelvo:renderer' || event.ports.length !== 1) return;
    port = /** @type {MessagePort} */ (event.ports[0]);
    port.onmessage = onMessage;
    post({ kind: 'ready' });
    scheduleHeight();
  });

  window.addEventListener('pagehide', function () {
    stopped = true;
    bodyObserver.disconnect();
    for (const chart of charts.values()) chart.dispose();
    charts.clear();
    if (port) port.close();
  });
})();
