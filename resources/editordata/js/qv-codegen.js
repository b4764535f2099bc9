/*
 * Everything the application asks the page to generate from the form: the
 * published markup and pages, the embed codes, and the rules the published
 * page and the server application read.
 *
 * The functions take the form model (FormModel.toJSON()) and a context of
 * what the application told the page:
 *   projectName  percent-encoded project name ("" while never saved)
 *   language     interface language ("en")
 *   themeType    "responsive", "standard" or ""
 *   theme        {css, scripts: [], styles: []} of the applied theme
 *   lightbox     {autoTime: seconds or -1}
 *   payment      {currency, symbol, fixedprice} while the form takes
 *                payments, else absent: the published page then shows
 *                prices and the order's total
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'), require('./qv-elements.js'),
      require('./qv-markup.js'), require('./qv-prices.js'), require('./qv-codegen-rules.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.codegen = factory(root.QV.util, root.QV.elements, root.QV.markup, root.QV.prices,
      root.QV.codegenRules);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util, elements, markup,
  prices, rules) {
  'use strict';

  var h = markup.h;
  var KINDS = ['manual', 'manual_iframe', 'automated', 'publish'];
  var DEFAULT_THEME_CSS = 'theme.css';
  var RUNTIME_SCRIPT = 'common/js/qvform.js';
  var RUNTIME_STYLE = 'common/css/qvform.css';
  var LIGHTBOX_SCRIPT = 'common/libs_js/qvlightbox.js';
  var LIGHTBOX_STYLE = 'colorbox/colorbox.css';
  var RULES_SCRIPT = 'validation_data.js';
  var SERVER_ENTRY = 'qvapp/index.php';

  function ctxOf(ctx) {
    var c = ctx || {};
    var theme = c.theme && typeof c.theme === 'object' ? c.theme : {};
    var autoTime = c.lightbox ? parseInt(c.lightbox.autoTime, 10) : -1;
    return {
      // The pages and the folder are named after the project's file: its
      // name stays whole, as encoded by the application. Any length cut
      // before the encoding would cut inside an escape (and name a page that
      // is not there); the bound on the text only keeps outside input small
      // and lies far beyond where a name the disk takes ends.
      projectName: util.encodedNameWithin(util.toLine(c.projectName, 4096).trim(),
        util.NAME_MAX_BYTES),
      language: /^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})?$/.test(c.language || '') ? c.language : 'en',
      themeType: c.themeType === 'standard' ? 'standard' : 'responsive',
      theme: {
        css: typeof theme.css === 'string' && theme.css.trim() !== '' ? theme.css.trim()
          : DEFAULT_THEME_CSS,
        scripts: Array.isArray(theme.scripts) ? theme.scripts : [],
        styles: Array.isArray(theme.styles) ? theme.styles : []
      },
      lightbox: { autoTime: autoTime >= 0 ? autoTime : -1 },
      payment: prices.display(c.payment)
    };
  }

  // The encoded project name as it appears in file names of an export.
  function pageStem(c) {
    return c.projectName !== '' ? c.projectName : 'form';
  }

  function displayName(c) {
    try { return decodeURIComponent(c.projectName); } catch (ignored) { return c.projectName; }
  }

  // A theme file path as a relative address inside the theme folder; paths
  // leaving the folder, absolute paths and other schemes are refused, since
  // the form must work offline and from any folder.
  function themePath(path) {
    var s = util.toLine(path, 500).trim();
    if (s === '' || /^[A-Za-z][A-Za-z0-9+.-]*:/.test(s) || s.charAt(0) === '/' ||
        s.indexOf('\\') >= 0) {
      return '';
    }
    var parts = s.split('/').filter(function (p) { return p !== '' && p !== '.'; });
    if (parts.length === 0 || parts.some(function (p) { return p === '..'; })) { return ''; }
    return parts.map(util.urlSegment).join('/');
  }

  function isInlineCss(css) {
    return css.indexOf('{') >= 0;
  }

  // Where a published form finds its files and where it posts, from the
  // prefix the application passes:
  //   "Name.php"         post to that front file, files in "Name/"
  //   "" / "./" / ".../" files there; manual kinds post to the front file
  //                      beside the form folder, hosted kinds to the form
  //                      application inside it.
  function endpoints(prefix, kind, ctx) {
    var c = ctxOf(ctx);
    var p = util.safeAddress(prefix);
    if (/\.php$/i.test(p)) {
      return { assets: p.slice(0, -4) + '/', action: p };
    }
    var assets = util.withSlash(p);
    if (kind === 'manual' || kind === 'manual_iframe') {
      return { assets: assets, action: assets + '../' + pageStem(c) + '.php' };
    }
    return { assets: assets, action: assets + SERVER_ENTRY };
  }

  // ---------------------------------------------------------------- markup

  function fieldId(el) {
    return 'qvf-' + el.name;
  }

  function backgroundStyle(opts, image) {
    return 'background-image:' +
      util.cssUrl(opts.assets + 'common/images/' + util.urlSegment(image));
  }

  function wrapperAttrs(el, opts, extraClass) {
    var cls = 'qv-field qv-type-' + el.type;
    if (el.style.width === 'half') { cls += ' qv-half'; }
    if (el.required) { cls += ' qv-is-required'; }
    if (extraClass) { cls += ' ' + extraClass; }
    var a = {
      'class': cls,
      id: elements.isDataType(el.type) ? 'qv-field-' + el.name : 'qv-el-' + el.id
    };
    if (elements.isDataType(el.type)) { a['data-qv-name'] = el.name; }
    if (el.style.background) { a.style = backgroundStyle(opts, el.style.background); }
    if (opts.editor) { a['data-qv-id'] = el.id; }
    return a;
  }

  function labelChildren(el) {
    var list = [el.label];
    if (el.required) {
      list.push(h('span', { 'class': 'qv-required-mark', 'aria-hidden': 'true' }, ' *'));
    }
    return list;
  }

  function helpNode(el) {
    return el.help ? h('p', { 'class': 'qv-help', id: fieldId(el) + ':help' }, el.help) : null;
  }

  function describedBy(el) {
    return el.help ? fieldId(el) + ':help' : null;
  }

  function inputAttrs(el, htmlType, opts) {
    var v = el.validation || {};
    var a = {
      type: htmlType,
      id: fieldId(el),
      name: el.name,
      'class': 'qv-input'
    };
    if (el.defaultValue && htmlType !== 'password') { a.value = el.defaultValue; }
    if (el.placeholder) { a.placeholder = el.placeholder; }
    if (el.required) { a.required = true; }
    if (v.minLength) { a.minlength = v.minLength; }
    if (v.maxLength) { a.maxlength = v.maxLength; }
    if (v.pattern) { a.pattern = v.pattern; }
    if (v.min) { a.min = v.min; }
    if (v.max) { a.max = v.max; }
    if (v.step) { a.step = v.step; }
    if (el.purpose) { a.autocomplete = el.purpose; }
    if (!el.label) { a['aria-label'] = el.name; }
    var d = describedBy(el);
    if (d) { a['aria-describedby'] = d; }
    return prices.inputAttrs(el, opts.payment, a);
  }

  function labelled(el, opts, control) {
    return h('div', wrapperAttrs(el, opts), [
      el.label ? h('label', { 'class': 'qv-label', 'for': fieldId(el) }, labelChildren(el)) : null,
      h('div', { 'class': 'qv-control' }, control),
      helpNode(el)
    ]);
  }

  function grouped(el, opts, inputs) {
    return h('div', wrapperAttrs(el, opts), [
      h('fieldset', { 'class': 'qv-group', 'aria-describedby': describedBy(el) }, [
        h('legend', { 'class': 'qv-label' }, labelChildren(el)),
        h('div', { 'class': 'qv-options' }, inputs)
      ]),
      helpNode(el)
    ]);
  }

  function choiceInputs(el, htmlType, name, requiredEach, opts) {
    return el.options.map(function (o, i) {
      var a = { type: htmlType, id: fieldId(el) + ':' + i, name: name, value: o.text };
      if (o.selected) { a.checked = true; }
      if (requiredEach) { a.required = true; }
      var price = prices.optionPrice(el, o, opts.payment);
      return h('label', { 'class': 'qv-option', 'for': fieldId(el) + ':' + i }, [
        h('input', prices.optionAttrs(el, o, opts.payment, a)),
        h('span', { 'class': 'qv-option-text' }, o.text),
        price ? ' ' : null,
        price ? h('span', { 'class': 'qv-price' }, price) : null
      ]);
    });
  }

  // A choice of a list, with its price where it has one.
  function listOption(el, o, opts) {
    var price = prices.optionPrice(el, o, opts.payment);
    var a = prices.optionAttrs(el, o, opts.payment, { value: o.text, selected: o.selected });
    return h('option', a, price ? o.text + ' (' + price + ')' : o.text);
  }

  function staticNode(el, opts) {
    var body;
    if (el.heading) {
      body = [h('h3', { 'class': 'qv-heading' }, el.text)];
    } else {
      body = el.text.split(/\n{2,}/).map(function (para) {
        var parts = [];
        para.split('\n').forEach(function (line, i) {
          if (i > 0) { parts.push(h('br')); }
          parts.push(line);
        });
        return h('p', null, parts);
      });
    }
    return h('div', wrapperAttrs(el, opts), body);
  }

  function imageNode(el, opts) {
    var src = opts.assets + 'common/images/' + util.urlSegment(el.image.src || 'image_default.png');
    var a = { src: src, alt: el.image.alt };
    if (el.image.width) { a.width = el.image.width; }
    return h('div', wrapperAttrs(el, opts), [h('img', a)]);
  }

  function submitNode(el, opts) {
    return h('div', wrapperAttrs(el, opts, 'qv-actions'), [
      h('button', { type: 'submit', 'class': 'qv-submit' }, el.buttonText || 'Submit')
    ]);
  }

  function elementNode(el, opts) {
    switch (el.type) {
      case 'text': return labelled(el, opts, h('input', inputAttrs(el, 'text', opts)));
      case 'password': return labelled(el, opts, h('input', inputAttrs(el, 'password', opts)));
      case 'number': return labelled(el, opts, h('input', inputAttrs(el, 'number', opts)));
      case 'email': return labelled(el, opts, h('input', inputAttrs(el, 'email', opts)));
      case 'url': return labelled(el, opts, h('input', inputAttrs(el, 'url', opts)));
      case 'tel': return labelled(el, opts, h('input', inputAttrs(el, 'tel', opts)));
      case 'date': return labelled(el, opts, h('input', inputAttrs(el, 'date', opts)));
      case 'textarea': {
        var ta = inputAttrs(el, 'textarea', opts);
        delete ta.type;
        delete ta.value;
        delete ta.pattern;
        ta.rows = '5';
        return labelled(el, opts, h('textarea', ta, el.defaultValue));
      }
      case 'dropdown': {
        var sa = { id: fieldId(el), name: el.name, 'class': 'qv-input' };
        if (el.required) { sa.required = true; }
        if (el.purpose) { sa.autocomplete = el.purpose; }
        if (!el.label) { sa['aria-label'] = el.name; }
        if (describedBy(el)) { sa['aria-describedby'] = describedBy(el); }
        // The empty first choice keeps "required" meaningful.
        var opts1 = [h('option', { value: '' }, el.placeholder || 'Please choose')];
        el.options.forEach(function (o) { opts1.push(listOption(el, o, opts)); });
        return labelled(el, opts, h('select', sa, opts1));
      }
      case 'listbox': {
        var la = {
          id: fieldId(el),
          name: el.multiple ? el.name + '[]' : el.name,
          'class': 'qv-input',
          size: String(Math.max(2, Math.min(8, el.options.length)))
        };
        if (el.multiple) { la.multiple = true; }
        if (el.required) { la.required = true; }
        if (!el.label) { la['aria-label'] = el.name; }
        if (describedBy(el)) { la['aria-describedby'] = describedBy(el); }
        return labelled(el, opts, h('select', la, el.options.map(function (o) {
          return listOption(el, o, opts);
        })));
      }
      case 'radiogroup':
        return grouped(el, opts, choiceInputs(el, 'radio', el.name, el.required, opts));
      case 'checkbox':
        if (el.options.length === 1) {
          return grouped(el, opts, choiceInputs(el, 'checkbox', el.name, el.required, opts));
        }
        return grouped(el, opts, choiceInputs(el, 'checkbox', el.name + '[]', false, opts));
      case 'fileupload': {
        var fa = inputAttrs(el, 'file', opts);
        delete fa.value;
        if (el.file.extensions) {
          fa.accept = el.file.extensions.split(',').map(function (e) { return '.' + e; }).join(',');
        }
        return labelled(el, opts, h('input', fa));
      }
      case 'statictext': return staticNode(el, opts);
      case 'image': return imageNode(el, opts);
      case 'submit': return submitNode(el, opts);
      default: return null;
    }
  }

  function hasSubmit(model) {
    return model.elements.some(function (el) { return el.type === 'submit'; });
  }

  function hasData(model) {
    return model.elements.some(function (el) { return elements.isDataType(el.type); });
  }

  // What the server application tells simple bots by: a field people never
  // see (moved off the screen, out of the tab order, hidden from screen
  // readers), which a bot fills in like every other, and the time the page
  // was open before it was sent, which the runtime writes on sending.
  //
  // The field is moved off by the markup itself: the code a person pastes
  // into a page of their own may come without our style sheet (not pasted,
  // not reachable), or beside one that lays out every div anew, and a
  // visitor must never meet it. An inline declaration marked important
  // outranks every style sheet. Never display:none, which some bots skip.
  var BOT_TRAP_STYLE = 'position:absolute!important;left:-10000px!important;' +
    'right:auto!important;top:auto!important;width:1px!important;height:1px!important;' +
    'overflow:hidden!important;margin:0!important;padding:0!important';

  function botTraps() {
    return [
      h('div', { 'class': 'qv-hp', style: BOT_TRAP_STYLE, 'aria-hidden': 'true' }, [
        h('label', null, ['Leave this field empty', h('input', {
          type: 'text', name: '_qv_website', value: '', tabindex: '-1', autocomplete: 'off'
        })])
      ]),
      h('input', { type: 'hidden', name: '_qv_elapsed', value: '' })
    ];
  }

  // Which element each name of this page is: a page opened before the form
  // was exported again posts the names it had then, and the server
  // application finds by these ids (which stay with an element through
  // every rename) the field each value belongs to now.
  function fieldsList(model) {
    var pairs = model.elements.filter(function (el) {
      return elements.isDataType(el.type) && el.id;
    }).map(function (el) { return el.name + ':' + el.id; });
    return h('input', { type: 'hidden', name: '_qv_fields', value: pairs.join(' ') });
  }

  function isRequired(el) {
    return elements.isDataType(el.type) && el.required === true;
  }

  // What the red star stands for, said once above the fields.
  function requiredNote() {
    return h('p', { 'class': 'qv-required-note' }, [
      h('span', { 'class': 'qv-required-mark' }, '*'), ' required'
    ]);
  }

  function submitButton() {
    return h('div', { 'class': 'qv-field qv-type-submit qv-actions' }, [
      h('button', { type: 'submit', 'class': 'qv-submit' }, 'Submit')
    ]);
  }

  // opts: {assets, action, kind, preview, editor, themeType, payment}
  function formTree(model, options) {
    var opts = options || {};
    opts.assets = opts.assets || '';
    var form = model.form;
    var attrs = {
      'class': 'qv-form qv-labels-' + form.labelPosition,
      id: 'qv-form',
      method: 'post',
      enctype: 'multipart/form-data',
      'accept-charset': 'UTF-8'
    };
    if (opts.action) { attrs.action = opts.action; }
    if (opts.kind) { attrs['data-qv-kind'] = opts.kind; }
    if (opts.preview) { attrs['data-qv-preview'] = '1'; }
    // The title names the form for screen readers; the heading level is the
    // form's own choice: the main heading of a page of its own, or one level
    // lower inside a page that has its main heading already.
    if (form.title) { attrs['aria-labelledby'] = 'qv-form-title'; }
    var children = [];
    if (form.title || form.description) {
      children.push(h('div', { 'class': 'qv-form-header' }, [
        form.title ? h(form.titleLevel === 'h2' ? 'h2' : 'h1',
          { 'class': 'qv-form-title', id: 'qv-form-title' }, form.title) : null,
        form.description ? h('p', { 'class': 'qv-form-description' }, form.description) : null
      ]));
    }
    if (!opts.editor && model.elements.some(isRequired)) { children.push(requiredNote()); }
    var total = !opts.editor && prices.hasPrices(model, opts.payment)
      ? prices.totalNode(model, opts.payment) : null;
    model.elements.forEach(function (el) {
      // The total sits just above the first button, where people look
      // before they send.
      if (total && el.type === 'submit') {
        children.push(total);
        total = null;
      }
      var node = elementNode(el, opts);
      if (node) { children.push(node); }
    });
    if (total) { children.push(total); }
    if (!opts.editor && hasData(model) && !hasSubmit(model)) { children.push(submitButton()); }
    if (KINDS.indexOf(opts.kind) >= 0) {
      children = children.concat(botTraps());
      children.push(fieldsList(model));
    }
    var container = {
      'class': 'qv-form-container qv-theme-' + (opts.themeType || 'responsive'),
      id: 'qv-form-container'
    };
    if (form.background) { container.style = backgroundStyle(opts, form.background); }
    return h('div', container, [h('form', attrs, children)]);
  }

  function headTree(c, assets) {
    var list = [h('link', { rel: 'stylesheet', href: assets + RUNTIME_STYLE })];
    if (isInlineCss(c.theme.css)) {
      // A theme may carry its style sheet as text: it stays style data.
      list.push(h('style', null, markup.raw(c.theme.css.replace(/<\//g, '<\\/'))));
    } else if (themePath(c.theme.css)) {
      list.push(h('link', { rel: 'stylesheet', href: assets + 'theme/' + themePath(c.theme.css) }));
    }
    c.theme.styles.forEach(function (s) {
      var p = themePath(s);
      if (p) { list.push(h('link', { rel: 'stylesheet', href: assets + 'theme/' + p })); }
    });
    return list;
  }

  function scriptTrees(c, assets) {
    var list = [
      h('script', { src: assets + RULES_SCRIPT }),
      h('script', { src: assets + RUNTIME_SCRIPT })
    ];
    c.theme.scripts.forEach(function (s) {
      var p = themePath(s);
      if (p) { list.push(h('script', { src: assets + 'theme/' + p })); }
    });
    return list;
  }

  function join(nodes) {
    return nodes.map(function (n) { return markup.toHtml(n, ''); }).join('\n') + '\n';
  }

  // The head code goes into the person's own page, which may lie anywhere:
  // it names the form's files where the body code of the same prefix does
  // (a full address for a hosted form). Without a prefix the files are in
  // the form folder beside the page, as a manual export lays them out.
  function publishHeader(model, prefix, ctx) {
    var c = ctxOf(ctx);
    var p = util.safeAddress(prefix);
    return join(headTree(c, p === '' ? pageStem(c) + '/' : endpoints(p, 'manual', c).assets));
  }

  function publishBody(model, prefix, kind, ctx) {
    var c = ctxOf(ctx);
    var k = KINDS.indexOf(kind) >= 0 ? kind : 'manual';
    var ep = endpoints(prefix, k, c);
    var tree = formTree(model, {
      assets: ep.assets, action: ep.action, kind: k, themeType: c.themeType, payment: c.payment
    });
    return join([tree].concat(scriptTrees(c, ep.assets)));
  }

  function pageTitle(model, c) {
    return model.form.title || displayName(c) || 'Form';
  }

  // A page of its own: the form is the page's main content.
  function documentHtml(model, c, assets, formNode, extraBodyClass) {
    var bodyNodes = [h('main', { 'class': 'qv-main' }, [formNode])]
      .concat(scriptTrees(c, assets));
    var head = [
      h('meta', { charset: 'utf-8' }),
      h('meta', { name: 'viewport', content: 'width=device-width, initial-scale=1' }),
      h('title', null, pageTitle(model, c))
    ].concat(headTree(c, assets));
    return '<!DOCTYPE html>\n' + markup.toHtml(h('html', { lang: c.language }, [
      h('head', null, head),
      h('body', { 'class': 'qv-page' + (extraBodyClass ? ' ' + extraBodyClass : '') }, bodyNodes)
    ]), '') + '\n';
  }

  function publishHtml(model, prefix, kind, ctx) {
    var c = ctxOf(ctx);
    var k = KINDS.indexOf(kind) >= 0 ? kind : 'manual';
    var ep = endpoints(prefix, k, c);
    var tree = formTree(model, {
      assets: ep.assets, action: ep.action, kind: k, themeType: c.themeType, payment: c.payment
    });
    return documentHtml(model, c, ep.assets, tree, k === 'manual_iframe' ? 'qv-in-frame' : '');
  }

  // The preview lives in the working folder next to "common", "theme" and
  // "validation_data.js"; it checks the form but never sends it.
  function previewHtml(model, ctx) {
    var c = ctxOf(ctx);
    var tree = formTree(model, {
      assets: '', kind: 'preview', preview: true, themeType: c.themeType, payment: c.payment
    });
    return documentHtml(model, c, '', tree, 'qv-preview');
  }

  function frameHeight(model) {
    var n = model.elements.length;
    return Math.max(320, Math.min(2400, 160 + 90 * n));
  }

  function iframeTag(model, c, src) {
    return markup.toHtml(h('iframe', {
      src: src,
      title: pageTitle(model, c),
      style: 'width:100%;max-width:760px;height:' + frameHeight(model) + 'px;border:0;',
      loading: 'lazy'
    })) + '\n';
  }

  function manualIframe(model, ctx) {
    var c = ctxOf(ctx);
    return iframeTag(model, c, pageStem(c) + '/' + pageStem(c) + '.html');
  }

  function formAddress(address, c) {
    var a = util.safeAddress(address);
    if (a === '') { return pageStem(c) + '/' + pageStem(c) + '.html'; }
    if (/\.(html?|php)$/i.test(a) || a.indexOf('?') >= 0) { return a; }
    return util.withSlash(a) + pageStem(c) + '.html';
  }

  function embeddedCode(model, address, ctx) {
    var c = ctxOf(ctx);
    return iframeTag(model, c, formAddress(address, c));
  }

  function lightboxBase(address, c) {
    var a = util.safeAddress(address);
    if (a === '') { return pageStem(c) + '/'; }
    if (/\.(html?|php)$/i.test(a)) { return a.slice(0, a.lastIndexOf('/') + 1); }
    return util.withSlash(a);
  }

  function colorboxHead(model, address, ctx) {
    var c = ctxOf(ctx);
    var base = lightboxBase(address, c);
    return join([
      h('link', { rel: 'stylesheet', href: base + LIGHTBOX_STYLE }),
      h('script', { src: base + LIGHTBOX_SCRIPT })
    ]);
  }

  function colorboxBody(model, address, ctx) {
    var c = ctxOf(ctx);
    var a = {
      'class': 'qv-lightbox-link',
      href: formAddress(address, c),
      'data-qv-lightbox': '1',
      'data-qv-height': String(frameHeight(model))
    };
    if (c.lightbox.autoTime >= 0) { a['data-qv-autoopen'] = String(c.lightbox.autoTime); }
    return markup.toHtml(h('a', a, model.form.title || 'Open the form')) + '\n';
  }

  var api = {
    KINDS: KINDS,
    DEFAULT_THEME_CSS: DEFAULT_THEME_CSS,
    SERVER_ENTRY: SERVER_ENTRY,
    themePath: themePath,
    endpoints: endpoints,
    formTree: formTree,
    elementNode: elementNode,
    publishHeader: publishHeader,
    publishBody: publishBody,
    publishHtml: publishHtml,
    previewHtml: previewHtml,
    manualIframe: manualIframe,
    embeddedCode: embeddedCode,
    colorboxHead: colorboxHead,
    colorboxBody: colorboxBody
  };
  Object.keys(rules).forEach(function (k) { api[k] = rules[k]; });
  return api;
}));
