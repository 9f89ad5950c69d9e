// The page's world inside the script engine: linkedom's document (left in globalThis.__linkedom just before
// this script), the browser APIs a page may use, the frozen `kelvo` requests, and `__interactiveUI`, through
// which the host takes snapshots and hands in events, responses and timers. A plain script, not a module.
(function () {
  'use strict';
  const linkedom = globalThis.__linkedom;
  delete globalThis.__linkedom;
  const hostSend = globalThis.__hostSend;
  const hostFormat = globalThis.__hostFormat;

  const MAX_TIMERS = 16;
  const MAX_PENDING = 16;
  const MAX_NODES = 4000;
  const MAX_DEPTH = 40;
  const FIELD_TAGS = ['input', 'select', 'textarea'];
  const FORM_MEMBER_TAGS = ['input', 'select', 'textarea', 'button'];
  const DATE_PARTS = ['weekday', 'year', 'month', 'day', 'hour', 'minute', 'second', 'dateStyle', 'timeStyle'];

  function pageError(message, code, extra) {
    const error = new Error(message);
    if (code) error.code = code;
    if (extra) Object.assign(error, extra);
    return error;
  }

  function define(target, name, value) {
    Object.defineProperty(target, name, { value, writable: false, enumerable: false, configurable: false });
  }

  // An error the page lets escape from a listener's or a timer's promise stops the page at the end of the turn.
  let escaped = null;
  function watch(result) {
    if (result && typeof result.then === 'function') {
      result.then(undefined, (error) => {
        if (escaped === null) escaped = error === undefined || error === null ? new Error('') : error;
      });
    }
  }

  const EventTargetProto = linkedom.EventTarget.prototype;
  const addListener = EventTargetProto.addEventListener;
  const removeListener = EventTargetProto.removeEventListener;
  const wrappers = new WeakMap();
  function wrapped(listener) {
    if (typeof listener !== 'function') return listener;
    let wrapper = wrappers.get(listener);
    if (!wrapper) {
      wrapper = function (event) {
        const result = listener.call(this, event);
        watch(result);
        return result;
      };
      wrappers.set(listener, wrapper);
    }
    return wrapper;
  }
  EventTargetProto.addEventListener = function (type, listener, options) {
    return addListener.call(this, type, wrapped(listener), options);
  };
  EventTargetProto.removeEventListener = function (type, listener, options) {
    return removeListener.call(this, type, wrappers.get(listener) || listener, options);
  };

  // Node identities: given on first serialisation, kept while the node stays in the tree. Kept on the node
  // itself under a private symbol, with the generation of the last snapshot that saw it.
  const NODE_ID = Symbol('nodeId');
  const SEEN = Symbol('seen');
  const NEXT = linkedom.NEXT;
  const nodeById = new Map();
  let nextNodeId = 1;
  let generation = 0;
  function idOf(node) {
    let id = node[NODE_ID];
    if (id === undefined) {
      id = nextNodeId++;
      node[NODE_ID] = id;
      nodeById.set(id, node);
    }
    return id;
  }

  let actions = [];
  // One sequence for requests and timers.
  let nextCallId = 1;

  // Formatting goes through the host, always in French.
  function optionsText(options) {
    return options === undefined || options === null ? '{}' : JSON.stringify(options);
  }
  function NumberFormat(_locale, options) {
    if (!(this instanceof NumberFormat)) return new NumberFormat(_locale, options);
    const text = optionsText(options);
    this.format = (value) => hostFormat('number', Number(value), text);
    this.resolvedOptions = () => Object.assign({ locale: 'fr-FR' }, JSON.parse(text));
  }
  function DateTimeFormat(_locale, options) {
    if (!(this instanceof DateTimeFormat)) return new DateTimeFormat(_locale, options);
    const text = optionsText(options);
    this.format = (value) => {
      const time = value === undefined ? Date.now() : value instanceof Date ? value.getTime() : Number(value);
      if (!Number.isFinite(time)) throw new RangeError('Invalid time value');
      return hostFormat('date', time, text);
    };
    this.resolvedOptions = () => Object.assign({ locale: 'fr-FR' }, JSON.parse(text));
  }
  const Intl = Object.freeze({ NumberFormat, DateTimeFormat });
  define(globalThis, 'Intl', Intl);

  Number.prototype.toLocaleString = function (locale, options) {
    return new NumberFormat(locale, options).format(Number(this));
  };
  function dateFormatter(defaults) {
    return function (_locale, options) {
      const time = this.getTime();
      if (!Number.isFinite(time)) return 'Invalid Date';
      const given = options || {};
      const named = DATE_PARTS.some((part) => given[part] !== undefined);
      return hostFormat('date', time, JSON.stringify(named ? given : Object.assign({}, defaults, given)));
    };
  }
  const DAY = { year: 'numeric', month: 'numeric', day: 'numeric' };
  const TIME = { hour: 'numeric', minute: 'numeric', second: 'numeric' };
  Date.prototype.toLocaleString = dateFormatter(Object.assign({}, DAY, TIME));
  Date.prototype.toLocaleDateString = dateFormatter(DAY);
  Date.prototype.toLocaleTimeString = dateFormatter(TIME);

  function send(message) {
    return hostSend(JSON.stringify(message));
  }

  // Requests: at most 16 pending; each answer settles its promise.
  const pending = new Map();
  function request(method, args) {
    if (pending.size >= MAX_PENDING) return Promise.reject(pageError('Trop de lectures simultanées.', 'TOO_MANY_REQUESTS'));
    const id = nextCallId++;
    return new Promise((resolve, reject) => {
      send({ kind: 'request', id, method, args });
      pending.set(id, { resolve, reject });
    });
  }
  const kelvo = Object.freeze({
    self: Object.freeze({
      read: () => request('self.read', {}),
      patch: (changes, options) =>
        request('self.patch', { changes, ifVersion: options && options.ifVersion !== undefined ? options.ifVersion : null }),
      linked_node: () => request('self.linked_node', {}),
    }),
    nodes: Object.freeze({
      read: (ids) => request('nodes.read', { ids }),
      query: (id, sql) => request('nodes.query', { id, sql }),
    }),
  });
  define(globalThis, 'kelvo', kelvo);

  // Timers: the host owns the clock; the page keeps its callbacks.
  const timers = new Map();
  function setTimeout(callback, delay, ...rest) {
    if (typeof callback !== 'function' || timers.size >= MAX_TIMERS) throw new Error('Minuterie non autorisée.');
    const id = nextCallId++;
    send({ kind: 'timer', id, delay: Number(delay) || 0 });
    timers.set(id, () => callback(...rest));
    return id;
  }
  function clearTimeout(id) {
    if (!timers.has(id)) return;
    timers.delete(id);
    send({ kind: 'clear', id });
  }
  define(globalThis, 'setTimeout', setTimeout);
  define(globalThis, 'clearTimeout', clearTimeout);

  const noop = () => {};
  define(globalThis, 'console', Object.freeze({
    log: noop, info: noop, warn: noop, error: noop, debug: noop, trace: noop, dir: noop, table: noop,
    group: noop, groupEnd: noop, groupCollapsed: noop, time: noop, timeEnd: noop, count: noop, assert: noop,
  }));

  // Charts only record their options here; the frame draws them.
  function jsonCopy(value, path) {
    if (typeof value === 'function') {
      throw pageError('Les options graphiques doivent être des valeurs JSON.', 'INVALID_CHART_OPTIONS', { optionPath: path.slice(0, 500) });
    }
    if (value === null || typeof value !== 'object') return value;
    if (Array.isArray(value)) return value.map((item, index) => jsonCopy(item, `${path}.${index}`));
    const copy = {};
    for (const key of Object.keys(value)) copy[key] = jsonCopy(value[key], path ? `${path}.${key}` : key);
    return copy;
  }
  const echarts = Object.freeze({
    init(element) {
      const id = idOf(element);
      actions.push({ kind: 'chart', id, op: 'init' });
      let disposed = false;
      return Object.freeze({
        setOption(options) {
          if (disposed) return;
          const copy = JSON.parse(JSON.stringify(jsonCopy(options, '')));
          actions.push({ kind: 'chart', id, op: 'option', options: copy });
        },
        resize() {
          if (!disposed) actions.push({ kind: 'chart', id, op: 'resize' });
        },
        dispose() {
          if (disposed) return;
          disposed = true;
          actions.push({ kind: 'chart', id, op: 'dispose' });
        },
      });
    },
  });

  function tagOf(element) {
    return String(element.localName || '').toLowerCase();
  }
  function isField(element) {
    return FIELD_TAGS.includes(tagOf(element));
  }
  function isToggle(element) {
    const type = String(element.getAttribute('type') || '').toLowerCase();
    return tagOf(element) === 'input' && (type === 'checkbox' || type === 'radio');
  }
  function textOf(element) {
    return String(element.textContent || '').replace(/\s+/g, ' ').trim();
  }
  function optionValue(option) {
    return option.hasAttribute('value') ? option.getAttribute('value') : textOf(option);
  }

  function mountInteractive(text) {
    const { body, reducedMotion } = JSON.parse(text);
    const window = linkedom.parseHTML(`<html><head></head><body>${body}</body></html>`);
    const document = window.document;
    globalThis.document = document;
    globalThis.window = window;
    define(globalThis, 'Event', linkedom.Event);
    define(globalThis, 'CustomEvent', linkedom.CustomEvent);

    // Prototypes of the elements a page works with, however linkedom shares them.
    const prototypes = new Set();
    for (const tag of ['div', 'form', 'input', 'select', 'textarea', 'button', 'option', 'fieldset', 'output']) {
      let proto = Object.getPrototypeOf(document.createElement(tag));
      while (proto && proto !== Object.prototype && !prototypes.has(proto)) {
        prototypes.add(proto);
        if (proto === linkedom.HTMLElement.prototype) break;
        proto = Object.getPrototypeOf(proto);
      }
    }
    const HTMLElementProto = linkedom.HTMLElement.prototype;
    function reflect(name, getter, setter) {
      for (const proto of prototypes) {
        Object.defineProperty(proto, name, { get: getter, set: setter, configurable: true, enumerable: true });
      }
    }

    for (const property of ['checked', 'disabled', 'hidden', 'inert', 'selected', 'required', 'readOnly']) {
      const attribute = property.toLowerCase();
      reflect(
        property,
        function () { return this.hasAttribute(attribute); },
        function (on) {
          if (on) this.setAttribute(attribute, '');
          else this.removeAttribute(attribute);
        },
      );
    }

    function options(select) {
      return Array.from(select.querySelectorAll('option'));
    }
    function selectValue(select) {
      const all = options(select);
      const chosen = all.find((option) => option.hasAttribute('selected')) || all[0];
      return chosen ? optionValue(chosen) : '';
    }
    function fieldValue(element) {
      const tag = tagOf(element);
      if (tag === 'select') return selectValue(element);
      if (tag === 'textarea') return String(element.textContent || '');
      if (tag === 'option') return optionValue(element);
      if (isToggle(element)) return element.hasAttribute('value') ? element.getAttribute('value') : 'on';
      return element.hasAttribute('value') ? element.getAttribute('value') : '';
    }
    function setFieldValue(element, value) {
      const text = value === null || value === undefined ? '' : String(value);
      const tag = tagOf(element);
      if (tag === 'select') {
        for (const option of options(element)) {
          if (optionValue(option) === text) option.setAttribute('selected', '');
          else option.removeAttribute('selected');
        }
      } else if (tag === 'textarea') {
        element.textContent = text;
      } else {
        element.setAttribute('value', text);
      }
    }
    reflect('value', function () { return fieldValue(this); }, function (value) { setFieldValue(this, value); });
    reflect('valueAsNumber', function () {
      const value = fieldValue(this);
      return value === '' ? NaN : Number(value);
    }, function (number) { setFieldValue(this, Number.isFinite(number) ? String(number) : ''); });

    function customMessage(element) {
      return element.getAttribute('data-custom-validity') || '';
    }
    function validityOf(element) {
      const state = { valueMissing: false, rangeUnderflow: false, rangeOverflow: false, badInput: false, customError: false, valid: true };
      if (element.hasAttribute('disabled')) return Object.freeze(state);
      const value = fieldValue(element);
      if (element.hasAttribute('required')) {
        state.valueMissing = isToggle(element) ? !element.hasAttribute('checked') : value === '';
      }
      if (tagOf(element) === 'input' && String(element.getAttribute('type') || '').toLowerCase() === 'number' && value !== '') {
        const number = Number(value);
        if (!Number.isFinite(number)) state.badInput = true;
        else {
          if (element.hasAttribute('min') && number < Number(element.getAttribute('min'))) state.rangeUnderflow = true;
          if (element.hasAttribute('max') && number > Number(element.getAttribute('max'))) state.rangeOverflow = true;
        }
      }
      state.customError = customMessage(element) !== '';
      state.valid = !(state.valueMissing || state.rangeUnderflow || state.rangeOverflow || state.badInput || state.customError);
      return Object.freeze(state);
    }
    reflect('validity', function () { return validityOf(this); });
    reflect('validationMessage', function () { return customMessage(this); });
    for (const proto of prototypes) {
      proto.setCustomValidity = function (message) {
        const text = message === undefined || message === null ? '' : String(message);
        if (text) this.setAttribute('data-custom-validity', text);
        else this.removeAttribute('data-custom-validity');
      };
      proto.checkValidity = function () {
        return membersToCheck(this).every((field) => validityOf(field).valid);
      };
      proto.reportValidity = function () {
        actions.push({ kind: 'validate', id: idOf(this) });
        let valid = true;
        for (const field of membersToCheck(this)) {
          if (validityOf(field).valid) continue;
          valid = false;
          // linkedom has no capture phase: a bubbling `invalid` reaches the form's capturing listeners.
          field.dispatchEvent(new linkedom.Event('invalid', { bubbles: true, cancelable: true }));
        }
        return valid;
      };
      proto.focus = function () {
        actions.push({ kind: 'focus', id: idOf(this) });
      };
      proto.blur = function () {};
    }
    function membersToCheck(element) {
      return tagOf(element) === 'form' ? Array.from(element.querySelectorAll('input,select,textarea')) : [element];
    }

    function elementsOf(root) {
      const members = Array.from(root.querySelectorAll(FORM_MEMBER_TAGS.join(',')));
      const collection = {};
      members.forEach((member, index) => { collection[index] = member; });
      const namedItem = (name) =>
        members.find((member) => member.getAttribute('name') === name) ||
        members.find((member) => member.getAttribute('id') === name) ||
        null;
      for (const member of members) {
        for (const name of [member.getAttribute('id'), member.getAttribute('name')]) {
          if (name && !/^\d+$/.test(name) && !(name in collection)) collection[name] = namedItem(name);
        }
      }
      define(collection, 'length', members.length);
      define(collection, 'item', (index) => members[index] || null);
      define(collection, 'namedItem', namedItem);
      define(collection, Symbol.iterator, () => members[Symbol.iterator]());
      return Object.freeze(collection);
    }
    Object.defineProperty(HTMLElementProto, 'elements', { get() { return elementsOf(this); }, configurable: true });

    class FormData {
      constructor(form) {
        const entries = [];
        if (form) {
          for (const member of elementsOf(form)) {
            const name = member.getAttribute('name');
            if (!name || member.hasAttribute('disabled')) continue;
            if (isToggle(member) && !member.hasAttribute('checked')) continue;
            entries.push([name, fieldValue(member)]);
          }
        }
        define(this, '_entries', entries);
      }
      get(name) {
        const found = this._entries.find((entry) => entry[0] === name);
        return found ? found[1] : null;
      }
      getAll(name) {
        return this._entries.filter((entry) => entry[0] === name).map((entry) => entry[1]);
      }
      has(name) {
        return this._entries.some((entry) => entry[0] === name);
      }
      append(name, value) {
        this._entries.push([String(name), String(value)]);
      }
      set(name, value) {
        const kept = this._entries.filter((entry) => entry[0] !== name);
        this._entries.length = 0;
        this._entries.push(...kept, [String(name), String(value)]);
      }
      delete(name) {
        const kept = this._entries.filter((entry) => entry[0] !== name);
        this._entries.length = 0;
        this._entries.push(...kept);
      }
      entries() {
        return this._entries.map((entry) => entry.slice())[Symbol.iterator]();
      }
      keys() {
        return this._entries.map((entry) => entry[0])[Symbol.iterator]();
      }
      values() {
        return this._entries.map((entry) => entry[1])[Symbol.iterator]();
      }
      forEach(callback) {
        for (const [name, value] of this._entries) callback(value, name, this);
      }
      [Symbol.iterator]() {
        return this.entries();
      }
    }
    define(globalThis, 'FormData', FormData);

    const computedStyle = Object.freeze({
      color: '#5f605c',
      fontFamily: 'IBM Plex Sans, sans-serif',
      getPropertyValue: (name) => (name === 'color' ? '#5f605c' : name === 'font-family' ? 'IBM Plex Sans, sans-serif' : ''),
    });
    define(globalThis, 'getComputedStyle', () => computedStyle);
    define(globalThis, 'matchMedia', (query) =>
      Object.freeze({ matches: reducedMotion === true, media: String(query), addEventListener: noop, removeEventListener: noop, addListener: noop, removeListener: noop }));
    define(globalThis, 'ResizeObserver', class ResizeObserver {
      observe() {}
      unobserve() {}
      disconnect() {}
    });
    define(globalThis, 'requestAnimationFrame', (callback) => setTimeout(callback, 16));
    define(globalThis, 'cancelAnimationFrame', clearTimeout);
    Object.defineProperty(document, 'fonts', {
      value: Object.freeze({ ready: Promise.resolve(), status: 'loaded', addEventListener: noop, removeEventListener: noop }),
    });
    define(globalThis, 'echarts', echarts);

    // The frame's JSON is written into one string as the tree is walked: building the tree as objects and
    // serialising it after took several times as long for a keystroke on a page of 4,000 nodes.
    function snapshot() {
      if (escaped !== null) {
        const error = escaped;
        escaped = null;
        throw error;
      }
      generation += 1;
      let out = '';
      let count = 0;
      const tooLarge = () => new Error('La page dépasse la taille autorisée.');
      function walk(parent, depth) {
        out += '[';
        let first = true;
        for (let child = parent.firstChild; child; child = child.nextSibling) {
          const type = child.nodeType;
          if (type !== 1 && type !== 3) continue;
          if (++count > MAX_NODES || depth > MAX_DEPTH) throw tooLarge();
          const id = idOf(child);
          child[SEEN] = generation;
          if (!first) out += ',';
          first = false;
          if (type === 3) {
            out += '{"id":' + id + ',"text":' + JSON.stringify(child.data) + '}';
            continue;
          }
          out += '{"id":' + id + ',"tag":' + JSON.stringify(tagOf(child)) + ',"attrs":[';
          let attribute = child[NEXT];
          for (let index = 0; attribute && attribute.nodeType === 2; attribute = attribute[NEXT], index += 1) {
            out += (index === 0 ? '[' : ',[') + JSON.stringify(attribute.name) + ',' + JSON.stringify(attribute.value) + ']';
          }
          out += ']';
          if (isField(child)) out += ',"value":' + JSON.stringify(fieldValue(child));
          out += ',"children":';
          walk(child, depth + 1);
          out += '}';
        }
        out += ']';
      }
      out += '{"tree":';
      walk(document.body, 1);
      out += ',"actions":' + JSON.stringify(actions) + '}';
      for (const [id, node] of nodeById) {
        if (node[SEEN] !== generation) {
          nodeById.delete(id);
          delete node[NODE_ID];
        }
      }
      actions = [];
      return out;
    }

    function event(text) {
      const given = JSON.parse(text);
      for (const field of given.fields) {
        const node = nodeById.get(field.id);
        if (!node || !isField(node)) continue;
        if (isToggle(node)) node.checked = field.checked === true;
        else if (fieldValue(node) !== field.value) setFieldValue(node, field.value);
      }
      const target = nodeById.get(given.id);
      if (!target) return;
      target.dispatchEvent(new linkedom.Event(given.type, { bubbles: true, cancelable: true }));
    }

    function settle(text) {
      const response = JSON.parse(text);
      const waiting = pending.get(response.id);
      if (!waiting) return;
      pending.delete(response.id);
      if (response.error) {
        waiting.reject(pageError(String(response.error.message || ''), String(response.error.code || 'ERROR')));
      } else {
        waiting.resolve(response.result);
      }
    }

    function timer(id) {
      const callback = timers.get(Number(id));
      if (!callback) return;
      timers.delete(Number(id));
      watch(callback());
    }

    define(globalThis, '__interactiveUI', Object.freeze({ snapshot, event, settle, timer }));
  }

  define(globalThis, '__mountInteractive', mountInteractive);
})();
