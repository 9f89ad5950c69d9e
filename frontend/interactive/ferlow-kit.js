// @ts-check
// The page kit: `Ferlow.form` (a saving form with its status line) and `Ferlow.chart` (a themed chart).
// The same text runs in the page engine, where `echarts` only records options, and in the renderer frame,
// where `echarts` draws; it therefore touches the document only through plain DOM calls both offer.
(function () {
  'use strict';

  /** @type {any} */
  const scope = globalThis;
  /** @returns {any} the page's window: the document model's window in the engine, `globalThis` in a browser. */
  function view() {
    return typeof window === 'object' && window ? window : scope;
  }
  /** A global of the page: the engine installs its own on `globalThis`, a browser has them on `window`. @param {string} name */
  function pageGlobal(name) {
    return name in scope ? scope[name] : view()[name];
  }

  const STATES = ['pending', 'saving', 'saved', 'error', 'conflict', 'loading', 'ready'];
  const SAVING_LABEL = 'Enregistrement…';
  const KEPT = ' Vos saisies sont conservées.';
  const TEXT = {
    invalid: 'Vérifiez les champs avant d’enregistrer. Vos saisies sont conservées.',
    pending: 'Des modifications restent à enregistrer.',
    saving: 'Enregistrement en cours…',
    saved: 'Enregistré.',
    conflict: 'Ce document a changé depuis votre lecture. Vos saisies sont conservées ; aucune donnée n’a été écrasée.',
    unavailable: 'L’enregistrement n’est pas disponible.',
    loading: 'Lecture des données…',
    ready: 'Prêt à être enregistré.',
    reloaded: 'Données rechargées.',
    readUnavailable: 'La lecture n’est pas disponible.',
    reload: 'Recharger les données',
  };

  /** @param {unknown} error @param {string} fallback */
  function messageOf(error, fallback) {
    const message = error && typeof error === 'object' ? /** @type {any} */ (error).message : undefined;
    return typeof message === 'string' && message !== '' ? message : fallback;
  }

  /** @param {Element} element @param {string} name @param {boolean} on */
  function setClass(element, name, on) {
    if (on) element.classList.add(name);
    else element.classList.remove(name);
  }

  /** @param {Element} element */
  function isSubmitButton(element) {
    if (element.localName !== 'button') return false;
    const type = element.getAttribute('type');
    return type === null || type.toLowerCase() === 'submit';
  }

  /**
   * @param {HTMLFormElement} formElement
   * @param {HTMLElement} statusElement
   * @param {{ reload?: () => unknown }} [options]
   */
  function form(formElement, statusElement, options) {
    const reload = options && typeof options.reload === 'function' ? options.reload : null;
    const doc = statusElement.ownerDocument;
    let destroyed = false;
    let saving = false;
    let locked = false;
    /** @type {string | null} */
    let state = null;

    statusElement.setAttribute('role', 'status');
    statusElement.setAttribute('aria-live', 'polite');

    function lock() {
      locked = true;
      formElement.setAttribute('inert', '');
      formElement.setAttribute('aria-busy', 'true');
    }
    function unlock() {
      locked = false;
      formElement.removeAttribute('inert');
      formElement.removeAttribute('aria-busy');
    }

    /** @param {string} next @param {unknown} [message] */
    function setState(next, message) {
      if (destroyed) return;
      if (!STATES.includes(next)) throw new TypeError('Unknown form state: ' + String(next));
      state = next;
      statusElement.setAttribute('data-state', next);
      setClass(statusElement, 'error', next === 'error' || next === 'conflict');
      setClass(statusElement, 'saved', next === 'saved');
      statusElement.textContent = message === undefined || message === null ? '' : String(message);
      if (next === 'conflict' && reload) {
        const button = doc.createElement('button');
        button.setAttribute('type', 'button');
        button.setAttribute('class', 'button');
        button.textContent = TEXT.reload;
        button.addEventListener('click', runReload);
        statusElement.appendChild(button);
      }
    }

    function dirty() {
      if (destroyed) return;
      // A conflict only ends by reloading: typing must not hide that the saved data moved on.
      if (reload && state === 'conflict') return;
      if (!saving && !locked) setState('pending', TEXT.pending);
    }

    /** @param {string} [message] */
    function loading(message) {
      if (destroyed || saving) return;
      lock();
      setState('loading', message === undefined ? TEXT.loading : message);
    }

    /** @param {string} [message] */
    function ready(message) {
      if (destroyed || saving) return;
      unlock();
      setState('ready', message === undefined ? TEXT.ready : message);
    }

    /** @param {() => unknown} action */
    async function save(action) {
      if (destroyed || saving || locked) return false;
      if (typeof formElement.reportValidity === 'function' && !formElement.reportValidity()) return false;
      saving = true;
      lock();
      const buttons = Array.from(formElement.querySelectorAll('button')).filter(isSubmitButton);
      const labels = buttons.map((button) => button.textContent);
      for (const button of buttons) button.textContent = SAVING_LABEL;
      setState('saving', TEXT.saving);
      let saved = false;
      try {
        await action();
        saved = true;
      } catch (error) {
        const code = error && typeof error === 'object' ? /** @type {any} */ (error).code : undefined;
        if (code === 'CONFLICT') setState('conflict', TEXT.conflict);
        else setState('error', messageOf(error, TEXT.unavailable) + KEPT);
      }
      saving = false;
      if (saved) setState('saved', formElement.getAttribute('data-saved-message') || TEXT.saved);
      unlock();
      // A label the action itself gave a button stays.
      buttons.forEach((button, index) => {
        if (button.textContent === SAVING_LABEL) button.textContent = labels[index] ?? '';
      });
      return saved;
    }

    async function runReload() {
      if (destroyed || saving || !reload) return;
      loading();
      try {
        await reload();
        ready(TEXT.reloaded);
      } catch (error) {
        unlock();
        setState('conflict', messageOf(error, TEXT.readUnavailable) + KEPT);
      }
    }

    /** @param {Event} event */
    function onEdit(event) {
      const field = /** @type {any} */ (event.target);
      if (field && field.validity && field.validity.valid && typeof field.removeAttribute === 'function') {
        field.removeAttribute('aria-invalid');
      }
      dirty();
    }
    /** @param {Event} event */
    function onInvalid(event) {
      const field = /** @type {any} */ (event.target);
      if (field && typeof field.setAttribute === 'function') field.setAttribute('aria-invalid', 'true');
      setState('error', TEXT.invalid);
    }
    /** @param {Event} event */
    function onSubmit(event) {
      event.preventDefault();
    }

    formElement.addEventListener('input', onEdit);
    formElement.addEventListener('change', onEdit);
    formElement.addEventListener('invalid', onInvalid, true);
    formElement.addEventListener('submit', onSubmit);

    function destroy() {
      if (destroyed) return;
      destroyed = true;
      unlock();
      formElement.removeEventListener('input', onEdit);
      formElement.removeEventListener('change', onEdit);
      formElement.removeEventListener('invalid', onInvalid, true);
      formElement.removeEventListener('submit', onSubmit);
    }

    return Object.freeze({ setState, dirty, save, loading, ready, destroy });
  }

  // Series colours in the order that keeps neighbouring series far apart on the colour wheel.
  const PALETTE = ['--serie-01', '--serie-09', '--serie-05', '--serie-13', '--serie-03', '--serie-11', '--serie-07', '--serie-15'];
  const COLOURS = {
    text: '--text-secondary',
    axis: '--chart-axis',
    grid: '--chart-grid',
    main: '--text-primary',
    card: '--surface-card',
  };

  /** @param {HTMLElement} container */
  function readTheme(container) {
    const computedStyle = pageGlobal('getComputedStyle');
    const probe = container.ownerDocument.createElement('span');
    container.appendChild(probe);
    /** @param {string} token @returns {string} */
    const colourOf = (token) => {
      probe.setAttribute('style', 'display:none;color:var(' + token + ')');
      return String(computedStyle(probe).color || '');
    };
    const palette = PALETTE.map(colourOf).filter(Boolean);
    const text = colourOf(COLOURS.text);
    const axis = colourOf(COLOURS.axis);
    const grid = colourOf(COLOURS.grid);
    const main = colourOf(COLOURS.main);
    const card = colourOf(COLOURS.card);
    probe.remove();
    const font = String(computedStyle(container).fontFamily || '');
    const axisTheme = {
      axisLine: { lineStyle: { color: axis } },
      axisLabel: { color: text, fontFamily: font },
    };
    // The chart library writes numbers with English separators ("3,000" reads as three in French).
    const Format = pageGlobal('Intl') && pageGlobal('Intl').NumberFormat;
    const french = typeof Format === 'function' ? new Format('fr-FR', { maximumFractionDigits: 20 }) : null;
    /** @param {unknown} value */
    const frenchNumber = (value) => (french && typeof value === 'number' && Number.isFinite(value) ? french.format(value) : value);
    return {
      color: palette,
      backgroundColor: 'transparent',
      textStyle: { color: main, fontFamily: font },
      categoryAxis: { ...axisTheme, axisTick: { lineStyle: { color: axis } }, splitLine: { show: false } },
      valueAxis: {
        ...axisTheme,
        axisLabel: { ...axisTheme.axisLabel, formatter: frenchNumber },
        axisTick: { show: false },
        splitLine: { show: true, lineStyle: { color: grid } },
      },
      legend: { textStyle: { color: text } },
      tooltip: { backgroundColor: card, borderColor: grid, textStyle: { color: main }, valueFormatter: frenchNumber },
    };
  }

  function prefersReducedMotion() {
    const matchMedia = pageGlobal('matchMedia');
    return typeof matchMedia === 'function' && Boolean(matchMedia('(prefers-reduced-motion: reduce)').matches);
  }

  /** @param {unknown} value */
  function isObject(value) {
    return typeof value === 'object' && value !== null && !Array.isArray(value);
  }

  /** @param {unknown} tooltip */
  function boundedTooltip(tooltip) {
    return { ...(isObject(tooltip) ? /** @type {object} */ (tooltip) : {}), renderMode: 'richText', confine: true };
  }

  /** @param {HTMLElement} container */
  function chart(container) {
    const win = view();
    const instance = pageGlobal('echarts').init(container, readTheme(container), { renderer: 'canvas', locale: 'FR' });
    let disposed = false;

    const Observer = pageGlobal('ResizeObserver');
    const observer = typeof Observer === 'function' ? new Observer(() => resize()) : null;
    if (observer) observer.observe(container);
    const fonts = container.ownerDocument.fonts;
    if (fonts && fonts.ready && typeof fonts.ready.then === 'function') fonts.ready.then(() => resize());

    /** @param {any} options */
    function setOption(options) {
      if (disposed) return;
      const given = isObject(options) ? options : {};
      const next = {
        ...given,
        animation: given.animation !== false && !prefersReducedMotion(),
        tooltip: Array.isArray(given.tooltip) ? given.tooltip.map(boundedTooltip) : boundedTooltip(given.tooltip),
        aria: { ...(isObject(given.aria) ? given.aria : {}), enabled: true },
      };
      instance.setOption(next, { notMerge: true });
    }

    function resize() {
      if (!disposed) instance.resize();
    }

    function dispose() {
      if (disposed) return;
      disposed = true;
      if (observer) observer.disconnect();
      if (typeof win.removeEventListener === 'function') win.removeEventListener('pagehide', dispose);
      instance.dispose();
    }
    if (typeof win.addEventListener === 'function') win.addEventListener('pagehide', dispose);

    return Object.freeze({ setOption, resize, dispose });
  }

  const Ferlow = Object.freeze({ form, chart });
  const property = { value: Ferlow, writable: false, enumerable: true, configurable: false };
  Object.defineProperty(scope, 'Ferlow', property);
  const win = view();
  // The engine's window may already see globals through to `globalThis`.
  if (win !== scope && win.Ferlow !== Ferlow) Object.defineProperty(win, 'Ferlow', property);
})();
