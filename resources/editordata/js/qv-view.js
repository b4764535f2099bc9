/*
 * The designer's screen: toolbar, palette, the form canvas and the
 * properties of the selected element. Browser only.
 *
 * Everything shown is built with createElement, attributes and text nodes;
 * no text of a project is ever parsed as markup. The canvas shows the form
 * with the same markup the published page gets, inside a shadow root so the
 * theme's style sheet styles the form and nothing else.
 */
(function (win) {
  'use strict';

  var QV = win.QV;
  var util = QV.util;
  var elements = QV.elements;
  var codegen = QV.codegen;
  var markup = QV.markup;
  var rules = QV.rules;
  var doc = win.document;
  var ICONS = 'editordata/icons/';
  // Put there with the page by the application, from its own resources.
  var RUNTIME_STYLE = 'editordata/runtime/css/qvform.css';
  var COMMIT_DELAY = 700;
  var PICTURES_ELSEWHERE = 'Pictures are chosen through the Quorvel application.';

  var PALETTE = [
    {
      title: 'Text input',
      types: ['text', 'textarea', 'email', 'number', 'tel', 'url', 'password', 'date']
    },
    { title: 'Choices', types: ['dropdown', 'radiogroup', 'checkbox', 'listbox'] },
    { title: 'Other', types: ['fileupload', 'statictext', 'image', 'submit'] }
  ];

  // ------------------------------------------------------------ helpers

  function make(tag, props, children) {
    var node = doc.createElement(tag);
    var p = props || {};
    Object.keys(p).forEach(function (k) {
      var v = p[k];
      if (v === undefined || v === null || v === false) { return; }
      if (k === 'class') {
        node.className = v;
      } else if (k === 'text') {
        node.textContent = v;
      } else if (k === 'on') {
        Object.keys(v).forEach(function (ev) { node.addEventListener(ev, v[ev]); });
      } else if (k === 'value' || k === 'checked' || k === 'disabled' || k === 'selected') {
        node[k] = v;
      } else {
        node.setAttribute(k, v === true ? '' : String(v));
      }
    });
    (Array.isArray(children) ? children : (children ? [children] : [])).forEach(function (c) {
      if (c === null || c === undefined || c === false) { return; }
      node.appendChild(typeof c === 'string' ? doc.createTextNode(c) : c);
    });
    return node;
  }

  function icon(name) {
    return make('img', {
      src: ICONS + name + '.svg', alt: '', 'aria-hidden': 'true', draggable: 'false'
    });
  }

  var NOT_TEXT_INPUTS = ['checkbox', 'radio', 'button', 'submit', 'reset', 'file', 'image', 'range',
    'color'];

  function isTextEntry(node) {
    if (!node || !node.tagName) { return false; }
    var tag = node.tagName;
    if (tag === 'TEXTAREA') { return true; }
    if (tag === 'INPUT') {
      return NOT_TEXT_INPUTS.indexOf(node.type) < 0;
    }
    return node.isContentEditable === true;
  }

  // ------------------------------------------------------------ the view

  function View(editor, bridge, rootNode) {
    this.editor = editor;
    this.bridge = bridge;
    this.root = rootNode;
    this.clipboard = '';
    this.commitTimer = 0;
    this.messages = {};
    this.builder = null;
    this.propsFor = '';
    this.build();
    var self = this;
    editor.on(function (kind) { self.onEditor(kind); });
    bridge.onLocalAlert = function (m) { self.toast(m); };
    this.renderTheme();
    this.renderAll();
  }

  // The questions the controller asks about keyboard focus.
  View.prototype.focusQueries = function () {
    return {
      editingText: function () { return isTextEntry(doc.activeElement); },
      focused: function () { return isTextEntry(doc.activeElement); },
      inputTextSelected: function () {
        var a = doc.activeElement;
        if (a && (a.tagName === 'INPUT' || a.tagName === 'TEXTAREA') && isTextEntry(a)) {
          try { return a.selectionStart !== a.selectionEnd; } catch (ignored) { return false; }
        }
        var s = win.getSelection ? win.getSelection() : null;
        return !!(s && !s.isCollapsed && String(s).length > 0);
      }
    };
  };

  View.prototype.build = function () {
    var self = this;
    this.toolbar = make('header', {
      'class': 'qe-toolbar', role: 'toolbar', 'aria-label': 'Editing'
    });
    this.tools = {};
    function tool(action, title, iconName, text) {
      var b = make('button', {
        type: 'button', 'class': 'qe-tool', title: title, 'aria-label': title,
        'data-action': action,
        on: { click: function () { self.runAction(action); } }
      }, [icon(iconName), text ? make('span', { 'class': 'qe-tool-text', text: text }) : null]);
      self.tools[action] = b;
      return b;
    }
    var native = this.bridge.isNative();
    // Shortcut hints in the desktop's own notation.
    var mac = this.bridge.platform() === 'mac';
    var key = function (k) { return mac ? ' (\u2318' + k + ')' : ' (Ctrl+' + k + ')'; };
    this.toolbar.appendChild(make('span', { 'class': 'qe-brand', text: 'Quorvel' }));
    if (!native) {
      this.toolbar.appendChild(tool('undo', 'Undo' + key('Z'), 'undo'));
      this.toolbar.appendChild(tool('redo', 'Redo' + key('Y'), 'redo'));
      this.toolbar.appendChild(make('span', { 'class': 'qe-sep' }));
    }
    [
      ['cut', 'Cut' + key('X'), 'cut'],
      ['copy', 'Copy' + key('C'), 'copy'],
      ['paste', 'Paste' + key('V'), 'paste'],
      ['duplicate', 'Duplicate', 'duplicate'],
      ['delete', 'Delete', 'delete']
    ].forEach(function (t) {
      self.toolbar.appendChild(tool(t[0], t[1], t[2]));
    });
    this.toolbar.appendChild(make('span', { 'class': 'qe-sep' }));
    this.toolbar.appendChild(tool('up', 'Move up', 'up'));
    this.toolbar.appendChild(tool('down', 'Move down', 'down'));
    this.toolbar.appendChild(make('span', { 'class': 'qe-spacer' }));
    this.themeBadge = make('span', { 'class': 'qe-badge' });
    this.toolbar.appendChild(this.themeBadge);
    if (!native) {
      this.toolbar.appendChild(make('span', {
        'class': 'qe-badge', style: 'margin-left:6px', text: 'Not connected to the application'
      }));
    }

    this.palette = make('nav', { 'class': 'qe-palette', 'aria-label': 'Elements' });
    PALETTE.forEach(function (group) {
      self.palette.appendChild(make('h3', { 'class': 'qe-heading', text: group.title }));
      group.types.forEach(function (type) {
        var title = elements.info(type).title;
        self.palette.appendChild(make('button', {
          type: 'button', 'class': 'qe-palette-item', 'data-type': type,
          title: 'Add ' + title.toLowerCase(),
          on: { click: function () { self.add(type); } }
        }, [icon(type), make('span', { text: title })]));
      });
    });

    this.canvasWrap = make('section', { 'class': 'qe-canvas-wrap', 'aria-label': 'Form' });
    this.canvasHost = make('div', { 'class': 'qe-canvas-host' });
    this.canvasWrap.appendChild(this.canvasHost);
    this.shadow = this.canvasHost.attachShadow ? this.canvasHost.attachShadow({ mode: 'open' })
      : this.canvasHost;
    this.styleBox = make('div');
    this.content = make('div', { 'class': 'qe-content' });
    this.shadow.appendChild(this.styleBox);
    this.shadow.appendChild(this.content);
    this.content.addEventListener('click', function (ev) { self.onCanvasClick(ev); });
    this.content.addEventListener('submit', function (ev) { ev.preventDefault(); });
    // Clicks inside the canvas reach here retargeted to its host; only a
    // click on the empty area around the form clears the selection.
    this.canvasWrap.addEventListener('click', function (ev) {
      var origin = ev.composedPath ? ev.composedPath()[0] : ev.target;
      if (origin === self.canvasWrap || origin === self.canvasHost) { self.editor.select(''); }
    });

    this.props = make('aside', { 'class': 'qe-props', 'aria-label': 'Properties' });
    this.toastBox = make('div', { 'class': 'qe-toast', role: 'status', 'aria-live': 'polite' });

    var main = make('main', { 'class': 'qe-main' }, [this.palette, this.canvasWrap, this.props]);
    this.root.appendChild(this.toolbar);
    this.root.appendChild(main);
    doc.body.appendChild(this.toastBox);

    doc.addEventListener('keydown', function (ev) { self.onKey(ev); });
  };

  View.prototype.toast = function (message) {
    var box = this.toastBox;
    box.textContent = message;
    box.classList.add('qe-visible');
    win.clearTimeout(this.toastTimer);
    this.toastTimer = win.setTimeout(function () { box.classList.remove('qe-visible'); }, 4500);
  };

  View.prototype.onEditor = function (kind) {
    if (kind === 'live') {
      this.renderCanvas();
      return;
    }
    if (kind === 'theme') { this.renderTheme(); }
    if (kind !== 'live') { this.cancelCommit(); }
    this.renderAll();
  };

  View.prototype.renderAll = function () {
    this.renderCanvas();
    this.renderProps();
    this.renderToolbar();
  };

  // Typing is committed as one undo step after a short pause, and at the
  // latest when the field loses focus.
  View.prototype.scheduleCommit = function () {
    var self = this;
    win.clearTimeout(this.commitTimer);
    this.commitTimer = win.setTimeout(function () {
      self.commitTimer = 0;
      self.editor.commit();
    }, COMMIT_DELAY);
  };

  View.prototype.cancelCommit = function () {
    win.clearTimeout(this.commitTimer);
    this.commitTimer = 0;
  };

  View.prototype.flush = function () {
    if (this.commitTimer) {
      this.cancelCommit();
      this.editor.commit();
    }
  };

  View.prototype.add = function (type) {
    this.flush();
    var el = this.editor.addElement(type);
    if (el) { this.reveal(el.id); }
  };

  View.prototype.reveal = function (id) {
    var node = this.content.querySelector('[data-qv-id="' + id + '"]');
    if (node && node.scrollIntoView) { node.scrollIntoView({ block: 'nearest' }); }
  };

  View.prototype.runAction = function (action) {
    this.flush();
    var ed = this.editor;
    var sel = ed.selected();
    switch (action) {
      case 'undo': ed.undoLocal(); break;
      case 'redo': ed.redoLocal(); break;
      case 'copy':
        if (sel) {
          this.clipboard = ed.copySelectedText();
          this.toast('Copied "' + (sel.label || sel.type) + '".');
        }
        break;
      case 'cut':
        if (sel) { this.clipboard = ed.copySelectedText(); ed.removeElement(sel.id); }
        break;
      case 'paste':
        if (this.clipboard) { ed.pasteElements(this.clipboard); }
        break;
      case 'duplicate': ed.duplicateSelected(); break;
      case 'delete': if (sel) { ed.removeElement(sel.id); } break;
      case 'up': if (sel) { ed.moveElement(sel.id, -1); } break;
      case 'down': if (sel) { ed.moveElement(sel.id, 1); } break;
      default: break;
    }
    if (ed.selectedId) { this.reveal(ed.selectedId); }
  };

  View.prototype.renderToolbar = function () {
    var ed = this.editor;
    var sel = ed.selected();
    var i = sel ? ed.model.indexOf(sel.id) : -1;
    var t = this.tools;
    ['cut', 'copy', 'duplicate', 'delete'].forEach(function (a) { t[a].disabled = !sel; });
    t.paste.disabled = !this.clipboard;
    t.up.disabled = !sel || i <= 0;
    t.down.disabled = !sel || i >= ed.model.elements.length - 1;
    if (t.undo) { t.undo.disabled = !this.bridge.hasLocalUndo(); }
    if (t.redo) { t.redo.disabled = !this.bridge.hasLocalRedo(); }
    var type = this.bridge.getThemeType();
    this.themeBadge.textContent = (type === 'standard' ? 'Standard theme' : 'Responsive theme') +
      (this.bridge.useColorbox() ? ' \u00b7 opens in a lightbox' : '');
  };

  View.prototype.onKey = function (ev) {
    var mod = ev.ctrlKey || ev.metaKey;
    var editing = isTextEntry(doc.activeElement);
    if (ev.key === 'Escape' && !editing) {
      this.editor.select('');
      return;
    }
    // With the application, its Edit menu runs these through the page
    // functions; in a plain browser the page does it itself.
    if (this.bridge.isNative()) {
      // Outside a text entry these keys do nothing in the application: the
      // arrows would scroll the canvas away from the selection and forward
      // delete belongs to the Edit menu.
      if (!editing && (ev.key === 'ArrowUp' || ev.key === 'ArrowDown' || ev.key === 'Delete')) {
        ev.preventDefault();
      }
      return;
    }
    var k = ev.key.toLowerCase();
    if (mod && k === 'z' && !ev.shiftKey) {
      ev.preventDefault();
      this.runAction('undo');
      return;
    }
    if (mod && (k === 'y' || (k === 'z' && ev.shiftKey))) {
      ev.preventDefault();
      this.runAction('redo');
      return;
    }
    if (editing) { return; }
    // The first that applies wins.
    var shortcuts = [
      [mod && k === 'c', 'copy'],
      [mod && k === 'x', 'cut'],
      [mod && k === 'v', 'paste'],
      [mod && k === 'd', 'duplicate'],
      [k === 'delete' || k === 'backspace', 'delete'],
      [ev.altKey && k === 'arrowup', 'up'],
      [ev.altKey && k === 'arrowdown', 'down']
    ];
    for (var i = 0; i < shortcuts.length; i += 1) {
      if (shortcuts[i][0]) {
        this.runAction(shortcuts[i][1]);
        ev.preventDefault();
        return;
      }
    }
  };

  // ---------------------------------------------------------- the canvas

  View.prototype.renderTheme = function () {
    var box = this.styleBox;
    while (box.firstChild) { box.removeChild(box.firstChild); }
    var theme = this.editor.theme;
    // Not common/css: that folder is the project's, made by anyone, and its
    // sheet could call out.
    box.appendChild(make('link', { rel: 'stylesheet', href: RUNTIME_STYLE }));
    var css = theme.css || codegen.DEFAULT_THEME_CSS;
    if (css.indexOf('{') >= 0) {
      box.appendChild(make('style', { text: css }));
    } else if (codegen.themePath(css)) {
      box.appendChild(make('link', { rel: 'stylesheet', href: 'theme/' + codegen.themePath(css) }));
    }
    theme.styles.forEach(function (s) {
      if (codegen.themePath(s)) {
        box.appendChild(make('link', { rel: 'stylesheet', href: 'theme/' + codegen.themePath(s) }));
      }
    });
    box.appendChild(make('link', { rel: 'stylesheet', href: 'editordata/css/canvas.css' }));
  };

  View.prototype.renderCanvas = function () {
    var self = this;
    var ed = this.editor;
    var data = ed.data();
    var content = this.content;
    while (content.firstChild) { content.removeChild(content.firstChild); }
    var page = make('div', { 'class': 'qv-page qe-page' });
    content.appendChild(page);
    if (data.elements.length === 0 && !data.form.title && !data.form.description) {
      page.appendChild(make('div', { 'class': 'qe-empty' }, [
        make('strong', { text: 'Your form is empty' }),
        'Click an element in the palette on the left to add it to the form. ' +
          'Select an element to change its label, name and options on the right.'
      ]));
      return;
    }
    var tree = codegen.formTree(data, {
      assets: '', editor: true, themeType: this.bridge.getThemeType() || 'responsive'
    });
    page.appendChild(markup.toDom(tree, doc));
    // The controls are pictures while designing: they take no focus.
    var controls = page.querySelectorAll('input, select, textarea, button');
    Array.prototype.forEach.call(controls, function (c) {
      c.tabIndex = -1;
    });
    data.elements.forEach(function (el) {
      var node = page.querySelector('[data-qv-id="' + el.id + '"]');
      if (!node) { return; }
      var tags = [];
      if (el.rule) { tags.push(make('span', { text: 'Condition', title: el.rule.text })); }
      if (el.payment && el.payment.mode) {
        tags.push(make('span', { 'class': 'qe-tag-pay', text: 'Price' }));
      }
      if (tags.length) { node.appendChild(make('div', { 'class': 'qe-el-tags' }, tags)); }
      if (el.id === ed.selectedId) {
        node.classList.add('qe-selected');
        node.appendChild(self.elementTools());
      }
    });
  };

  View.prototype.elementTools = function () {
    var self = this;
    function b(action, title, iconName) {
      return make('button', {
        type: 'button', title: title, 'aria-label': title,
        on: { click: function (ev) { ev.stopPropagation(); self.runAction(action); } }
      }, [icon(iconName)]);
    }
    return make('div', { 'class': 'qe-el-tools' }, [
      b('up', 'Move up', 'up'),
      b('down', 'Move down', 'down'),
      b('duplicate', 'Duplicate', 'duplicate'),
      b('delete', 'Delete', 'delete')
    ]);
  };

  View.prototype.onCanvasClick = function (ev) {
    var t = ev.target;
    if (!t || !t.closest) { return; }
    if (t.closest('.qe-el-tools')) { return; }
    ev.preventDefault();
    this.flush();
    var node = t.closest('[data-qv-id]');
    this.editor.select(node ? node.getAttribute('data-qv-id') : '');
  };

  // ------------------------------------------------------ the properties

  View.prototype.renderProps = function () {
    var active = doc.activeElement;
    var key = active && this.props.contains(active) ? active.getAttribute('data-key') : null;
    var range = null;
    var textField = key && (active.tagName === 'INPUT' || active.tagName === 'TEXTAREA');
    if (textField && isTextEntry(active)) {
      try {
        range = [active.selectionStart, active.selectionEnd];
      } catch (ignored) {
        range = null;
      }
    }
    var p = this.props;
    while (p.firstChild) { p.removeChild(p.firstChild); }
    var sel = this.editor.selected();
    if (sel) { this.elementProps(sel); } else { this.formProps(); }
    // Another element's properties start at the top; the same element's
    // stay where the user scrolled to while editing them.
    var shownFor = sel ? sel.id : '';
    if (shownFor !== this.propsFor) {
      p.scrollTop = 0;
      this.propsFor = shownFor;
    }
    if (key) {
      var again = p.querySelector('[data-key="' + key + '"]');
      if (again) {
        again.focus();
        if (range && again.setSelectionRange) {
          try {
            again.setSelectionRange(range[0], range[1]);
          } catch (ignored) {
            // not a text field
          }
        }
      }
    }
  };

  function section(title, children) {
    var heading = make('h3', { 'class': 'qe-heading', text: title });
    return make('div', { 'class': 'qe-section' }, [heading].concat(children));
  }

  function row(caption, control, extra) {
    var id = control && control.id ? control.id : '';
    var label = caption ? make('label', { 'for': id || null, text: caption }) : null;
    return make('div', { 'class': 'qe-row' }, [label, control].concat(extra || []));
  }

  var idCounter = 0;
  function nextId() {
    idCounter += 1;
    return 'qe-f' + idCounter;
  }

  // A text property: shown live in the canvas while typing, one undo step
  // per pause.
  View.prototype.textControl = function (key, value, apply, opts) {
    var self = this;
    var o = opts || {};
    var node = make(o.multiline ? 'textarea' : 'input', {
      id: nextId(),
      'class': o.multiline ? 'qe-textarea' : 'qe-input',
      'data-key': key,
      placeholder: o.placeholder,
      type: o.multiline ? null : (o.type || 'text'),
      spellcheck: o.code ? 'false' : null
    });
    if (o.code) { node.classList.add('qe-code'); }
    node.value = value === undefined || value === null ? '' : String(value);
    node.addEventListener('input', function () {
      if (o.check && !o.check(node.value)) {
        node.classList.add('qe-invalid');
        return;
      }
      node.classList.remove('qe-invalid');
      apply(node.value, false);
      self.scheduleCommit();
    });
    node.addEventListener('change', function () {
      if (o.check && !o.check(node.value)) { return; }
      self.cancelCommit();
      apply(node.value, true);
    });
    return node;
  };

  View.prototype.checkControl = function (key, caption, checked, apply, opts) {
    var o = opts || {};
    var box = make('input', {
      type: 'checkbox', 'data-key': key, checked: checked, disabled: o.disabled
    });
    var self = this;
    box.addEventListener('change', function () { self.flush(); apply(box.checked); });
    return make('label', {
      'class': 'qe-check' + (o.disabled ? ' qe-disabled' : ''), title: o.title
    }, [box, make('span', { text: caption })]);
  };

  View.prototype.selectControl = function (key, value, choices, apply) {
    var s = make('select', { id: nextId(), 'class': 'qe-select', 'data-key': key });
    choices.forEach(function (c) {
      s.appendChild(make('option', { value: c[0], text: c[1], selected: c[0] === value }));
    });
    var self = this;
    s.addEventListener('change', function () { self.flush(); apply(s.value); });
    return s;
  };

  View.prototype.button = function (text, onClick, opts) {
    var o = opts || {};
    var self = this;
    return make('button', {
      type: 'button',
      'class': 'qe-button' + (o.kind ? ' qe-' + o.kind : ''),
      disabled: o.disabled,
      title: o.title,
      on: { click: function () { self.flush(); onClick(); } }
    }, [o.icon ? icon(o.icon) : null, text]);
  };

  View.prototype.formProps = function () {
    var ed = this.editor;
    var form = ed.model.form;
    var count = ed.model.elements.length;
    this.props.appendChild(make('div', { 'class': 'qe-props-head' }, [
      icon('form'),
      make('div', null, [
        make('div', { 'class': 'qe-props-title', text: 'Form' }),
        make('div', {
          'class': 'qe-props-sub', text: count + ' element' + (count === 1 ? '' : 's')
        })
      ])
    ]));
    var title = this.textControl('form-title', form.title, function (v, c) {
      ed.updateForm({ title: v }, c);
    }, { placeholder: 'Shown above the form' });
    var desc = this.textControl('form-description', form.description, function (v, c) {
      ed.updateForm({ description: v }, c);
    }, { multiline: true });
    this.props.appendChild(section('Heading', [row('Title', title), row('Description', desc)]));
    var positions = [['top', 'Above the fields'], ['left', 'Left of the fields']];
    var pos = this.selectControl('form-labels', form.labelPosition, positions, function (v) {
      ed.updateForm({ labelPosition: v }, true);
    });
    this.props.appendChild(section('Layout', [
      row('Labels', pos),
      this.imageRow('form', form.background, function () {
        ed.updateForm({ background: '' }, true);
      }),
      make('div', { 'class': 'qe-row' }, [
        this.button('Reset styles', function () { ed.resetStyles(); }, {
          title: 'Remove background pictures, half widths and the label position'
        })
      ])
    ]));
    this.props.appendChild(section('Tips', [make('p', {
      'class': 'qe-note',
      text: 'Add elements from the palette. Select one in the form to edit it; ' +
        'the small buttons above a selected element move, duplicate and delete it.'
    })]));
  };

  View.prototype.imageRow = function (id, current, clear) {
    var self = this;
    return make('div', { 'class': 'qe-row' }, [
      make('span', { 'class': 'qe-caption', text: 'Background picture' }),
      make('div', { 'class': 'qe-buttons' }, [
        this.button(current ? 'Change…' : 'Choose…', function () {
          if (!self.editor.requestImage(id)) { self.toast(PICTURES_ELSEWHERE); }
        }),
        current ? this.button('Remove', clear) : null
      ]),
      current ? make('p', { 'class': 'qe-note', text: current }) : null
    ]);
  };

  View.prototype.elementProps = function (el) {
    var ed = this.editor;
    var info = elements.info(el.type);
    var self = this;
    var id = el.id;
    function patch(p, commit) { ed.updateElement(id, p, commit); }
    this.props.appendChild(make('div', { 'class': 'qe-props-head' }, [
      icon(el.type),
      make('div', null, [
        make('div', { 'class': 'qe-props-title', text: info.title }),
        make('div', { 'class': 'qe-props-sub', text: el.name ? el.name : 'No submitted value' })
      ])
    ]));

    if (info.data) {
      this.props.appendChild(section('Field', this.fieldRows(el, patch)));
    }
    if (info.options) { this.props.appendChild(section('Options', this.optionRows(el, patch))); }
    if (info.data && el.type !== 'fileupload') {
      var checks = this.checkRows(el, patch);
      if (checks.length) { this.props.appendChild(section('Checks', checks)); }
    }
    if (info.file) { this.props.appendChild(section('Upload', this.fileRows(el, patch))); }
    if (info.payment) { this.props.appendChild(section('Payment', this.paymentRows(el, patch))); }
    if (info.data) { this.props.appendChild(section('Condition', this.ruleRows(el))); }

    if (el.type === 'statictext') {
      this.props.appendChild(section('Text', [
        row('Text', this.textControl('text', el.text, function (v, c) {
          patch({ text: v }, c);
        }, { multiline: true })),
        this.checkControl('heading', 'Show as a heading', el.heading, function (v) {
          patch({ heading: v }, true);
        })
      ]));
    }
    if (el.type === 'image') {
      this.props.appendChild(section('Picture', [
        make('div', { 'class': 'qe-row' }, [
          make('div', { 'class': 'qe-buttons' }, [this.button('Choose picture…', function () {
            if (!ed.requestImage(id)) { self.toast(PICTURES_ELSEWHERE); }
          }, { icon: 'image' })]),
          make('p', { 'class': 'qe-note', text: el.image.src || 'The default picture is shown.' })
        ]),
        row('Text for screen readers', this.textControl('alt', el.image.alt, function (v, c) {
          patch({ image: { alt: v } }, c);
        })),
        row('Width in pixels', this.textControl('width', el.image.width, function (v, c) {
          patch({ image: { width: v } }, c);
        }, { type: 'number', check: function (v) { return /^\d{0,5}$/.test(v); } }))
      ]));
    }
    if (el.type === 'submit') {
      this.props.appendChild(section('Button', [
        row('Button text', this.textControl('button', el.buttonText, function (v, c) {
          patch({ buttonText: v }, c);
        }))
      ]));
    }

    var widths = [['full', 'Full width'], ['half', 'Half width']];
    var look = [row('Width', this.selectControl('width', el.style.width, widths, function (v) {
      patch({ style: { width: v } }, true);
    }))];
    if (el.type !== 'image') {
      look.push(this.imageRow(id, el.style.background, function () {
        patch({ style: { background: '' } }, true);
      }));
    }
    this.props.appendChild(section('Look', look));

    var i = ed.model.indexOf(id);
    this.props.appendChild(section('Element', [make('div', { 'class': 'qe-buttons' }, [
      this.button('Move up', function () { ed.moveElement(id, -1); }, { disabled: i <= 0 }),
      this.button('Move down', function () { ed.moveElement(id, 1); }, {
        disabled: i >= ed.model.elements.length - 1
      }),
      this.button('Duplicate', function () { ed.duplicateSelected(); }),
      this.button('Delete', function () { ed.removeElement(id); }, { kind: 'danger' })
    ])]));
  };

  View.prototype.fieldRows = function (el, patch) {
    var ed = this.editor;
    var info = elements.info(el.type);
    var self = this;
    var list = [];
    list.push(row('Label', this.textControl('label', el.label, function (v, c) {
      patch({ label: v }, c);
    })));

    var msg = this.messages['name:' + el.id];
    var name = make('input', {
      id: nextId(), 'class': 'qe-input qe-code', 'data-key': 'name', spellcheck: 'false'
    });
    name.value = el.name;
    name.addEventListener('input', function () {
      var problem = ed.model.checkName(el.id, name.value.trim());
      name.classList.toggle('qe-invalid', problem !== '' && name.value.trim() !== el.name);
    });
    name.addEventListener('change', function () {
      self.flush();
      var result = ed.renameElement(el.id, name.value);
      if (result.error) {
        self.messages['name:' + el.id] = result.error;
        name.value = el.name;
        self.renderProps();
      } else {
        delete self.messages['name:' + el.id];
      }
    });
    var note = 'Used in emails as [' + el.name + '] and sent with the data.';
    list.push(row('Name', name, [
      msg ? make('p', { 'class': 'qe-error', text: msg })
        : make('p', { 'class': 'qe-note', text: note })
    ]));
    list.push(this.checkControl('required', 'Required', el.required, function (v) {
      patch({ required: v }, true);
    }));
    if (info.placeholder) {
      list.push(row(el.type === 'dropdown' ? 'Text of the empty choice' : 'Placeholder',
        this.textControl('placeholder', el.placeholder, function (v, c) {
          patch({ placeholder: v }, c);
        }, { placeholder: el.type === 'dropdown' ? 'Please choose' : '' })));
    }
    if (info.defaultValue) {
      var inputType = el.type === 'date' ? 'date' : (el.type === 'number' ? 'number' : 'text');
      list.push(row('Default value', this.textControl('default', el.defaultValue, function (v, c) {
        patch({ defaultValue: v }, c);
      }, { multiline: el.type === 'textarea', type: inputType })));
    }
    list.push(row('Help text', this.textControl('help', el.help, function (v, c) {
      patch({ help: v }, c);
    }, { placeholder: 'Shown below the field' })));
    return list;
  };

  View.prototype.optionRows = function (el, patch) {
    var ed = this.editor;
    var self = this;
    var payments = el.payment && el.payment.mode === 'options' && this.bridge.canEnablePayments();
    var single = el.type === 'dropdown' || el.type === 'radiogroup' ||
      (el.type === 'listbox' && !el.multiple);
    var list = make('div', { 'class': 'qe-options' });
    function write(options, commit) { patch({ options: options }, commit); }
    function copy() { return util.deepCopy(el.options); }
    el.options.forEach(function (o, i) {
      var pick = make('input', {
        type: single ? 'radio' : 'checkbox',
        name: 'qe-default-' + el.id,
        checked: o.selected,
        title: 'Chosen at the start',
        'data-key': 'opt-sel-' + i
      });
      pick.addEventListener('click', function () {
        var next = copy();
        if (single) {
          var was = next[i].selected;
          next.forEach(function (x) { x.selected = false; });
          next[i].selected = !was;
        } else {
          next[i].selected = pick.checked;
        }
        write(next, true);
      });
      var text = self.textControl('opt-' + i, o.text, function (v, c) {
        var next = copy(); next[i].text = v; write(next, c);
      });
      text.classList.add('qe-opt-text');
      var cells = [pick, text];
      if (payments) {
        var price = self.textControl('opt-price-' + i, o.price, function (v, c) {
          var next = copy(); next[i].price = util.formatPrice(v) || ''; write(next, c);
        }, { placeholder: '0.00', check: function (v) { return util.formatPrice(v) !== null; } });
        price.classList.add('qe-opt-price');
        price.title = 'Price';
        cells.push(price);
      }
      if (el.contactList) {
        var mail = self.textControl('opt-mail-' + i, o.email, function (v, c) {
          var next = copy(); next[i].email = v.trim(); write(next, c);
        }, { placeholder: 'name@example.com' });
        mail.classList.add('qe-opt-email');
        mail.title = 'Address that receives the notification';
        cells.push(mail);
      }
      cells.push(make('button', {
        type: 'button', 'class': 'qe-icon-button', title: 'Move up', 'aria-label': 'Move option up',
        disabled: i === 0,
        on: {
          click: function () {
            var n = copy();
            n.splice(i - 1, 0, n.splice(i, 1)[0]);
            write(n, true);
          }
        }
      }, '\u2191'));
      cells.push(make('button', {
        type: 'button', 'class': 'qe-icon-button', title: 'Remove', 'aria-label': 'Remove option',
        on: {
          click: function () {
            var n = copy();
            n.splice(i, 1);
            write(n, true);
          }
        }
      }, '\u00d7'));
      list.appendChild(make('div', { 'class': 'qe-option-row' }, cells));
    });
    var rows = [list, make('div', { 'class': 'qe-buttons' }, [
      this.button('Add option', function () {
        var n = copy();
        n.push({ text: 'Option ' + (n.length + 1) });
        write(n, true);
      }),
      this.button('Predefined list…', function () {
        if (!ed.requestOptionList(el.id)) {
          self.toast('Predefined lists are chosen through the Quorvel application.');
        }
      }, { title: 'Fill the options from a list such as countries or months' })
    ])];
    if (el.type === 'listbox') {
      rows.push(this.checkControl('multiple', 'Allow several choices', el.multiple, function (v) {
        patch({ multiple: v }, true);
      }));
    }
    if (el.contactList !== undefined) {
      rows.push(this.checkControl('contacts',
        'Contact list: the notification goes to the address of the chosen option',
        el.contactList, function (v) { patch({ contactList: v }, true); }));
    }
    return rows;
  };

  View.prototype.checkRows = function (el, patch) {
    var info = elements.info(el.type);
    var v = el.validation;
    var list = [];
    function setV(key) {
      return function (val, c) {
        var p = {};
        p[key] = val;
        patch({ validation: p }, c);
      };
    }
    var countOk = function (s) { return /^\d{0,9}$/.test(s.trim()); };
    var count = { type: 'number', check: countOk };
    if (info.lengths) {
      list.push(make('div', { 'class': 'qe-pair' }, [
        row('Fewest characters',
          this.textControl('minLength', v.minLength, setV('minLength'), count)),
        row('Most characters',
          this.textControl('maxLength', v.maxLength, setV('maxLength'), count))
      ]));
    }
    if (info.range) {
      var t = info.range === 'date' ? 'date' : 'number';
      var ok = info.range === 'date'
        ? function (s) { return s === '' || /^\d{4}-\d{2}-\d{2}$/.test(s); }
        : function (s) { return s === '' || /^-?\d{1,15}(\.\d{1,6})?$/.test(s.trim()); };
      var cells = [
        row('Lowest', this.textControl('min', v.min, setV('min'), { type: t, check: ok })),
        row('Highest', this.textControl('max', v.max, setV('max'), { type: t, check: ok }))
      ];
      if (info.range === 'number') {
        cells.push(row('Step', this.textControl('step', v.step, setV('step'), {
          type: 'number', check: ok
        })));
      }
      list.push(make('div', { 'class': cells.length === 3 ? 'qe-triple' : 'qe-pair' }, cells));
    }
    if (info.pattern) {
      var readable = function (s) {
        try {
          new RegExp(s);
          return true;
        } catch (ignored) {
          return false;
        }
      };
      list.push(row('Pattern (regular expression)', this.textControl('pattern', v.pattern,
        setV('pattern'), { code: true, placeholder: 'e.g. [A-Z]{2}[0-9]{4}', check: readable })));
    }
    list.push(row('Message when the check fails', this.textControl('message', v.message,
      setV('message'), { placeholder: 'The standard message' })));
    return list;
  };

  View.prototype.fileRows = function (el, patch) {
    var canMail = this.bridge.canAttachToMail();
    var canDb = this.bridge.canStoreInDataBase();
    return [
      row('Allowed file types', this.textControl('extensions', el.file.extensions, function (v, c) {
        patch({ file: { extensions: v } }, c);
      }, { placeholder: 'e.g. pdf, jpg, png' })),
      row('Largest size in MB', this.textControl('maxSize', el.file.maxSizeMb, function (v, c) {
        patch({ file: { maxSizeMb: v } }, c);
      }, { type: 'number', check: function (s) { return /^\d{0,6}$/.test(s.trim()); } })),
      this.checkControl('attach', 'Attach the file to the notification email',
        el.file.attachToMail && canMail,
        function (v) { patch({ file: { attachToMail: v } }, true); },
        {
          disabled: !canMail,
          title: canMail ? null : 'Switch the notification email on in the form settings first'
        }),
      this.checkControl('database', 'Store the file in the database',
        el.file.storeInDatabase && canDb,
        function (v) { patch({ file: { storeInDatabase: v } }, true); },
        {
          disabled: !canDb,
          title: canDb ? null : 'Switch saving to a database on in the form settings first'
        })
    ];
  };

  View.prototype.paymentRows = function (el, patch) {
    var self = this;
    var ed = this.editor;
    if (!this.bridge.canEnablePayments()) {
      return [
        make('p', { 'class': 'qe-note', text: 'Payments are switched off for this form.' }),
        make('div', { 'class': 'qe-buttons' }, [this.button('About payments…', function () {
          self.bridge.displayAlertEnablePayments();
        })])
      ];
    }
    var modes = [['', 'No price']];
    var labels = {
      options: 'Price per option', quantity: 'Quantity', amount: 'Amount the visitor enters'
    };
    elements.info(el.type).payment.forEach(function (m) { modes.push([m, labels[m]]); });
    var list = [row('Price', this.selectControl('pay-mode', el.payment.mode, modes, function (v) {
      patch({ payment: { mode: v } }, true);
    }))];
    if (el.payment.mode === 'quantity') {
      var targets = [['', 'The form\u2019s fixed price']];
      ed.model.dataElements().forEach(function (o) {
        if (o.id !== el.id && o.payment && o.payment.mode === 'options') {
          targets.push([o.name, o.label || o.name]);
        }
      });
      list.push(row('Quantity of', this.selectControl('pay-of', el.payment.quantityOf, targets,
        function (v) { patch({ payment: { quantityOf: v } }, true); })));
    }
    if (el.payment.mode) {
      list.push(row('Invoice text', this.textControl('pay-text', el.payment.invoiceText,
        function (v, c) { patch({ payment: { invoiceText: v } }, c); },
        { placeholder: el.label })));
      list.push(make('p', {
        'class': 'qe-note',
        text: 'Emails can show [' + el.name + '_price] and [' + el.name + '_invoicetext].'
      }));
    }
    if (el.payment.mode === 'options') {
      list.push(make('p', {
        'class': 'qe-note', text: 'Give each option its price in the Options above.'
      }));
    }
    return list;
  };

  View.prototype.ruleRows = function (el) {
    var ed = this.editor;
    var self = this;
    var key = 'rule:' + el.id;
    var msg = this.messages[key];
    var editing = this.builder && this.builder.id === el.id && this.builder.draft !== undefined;
    var draft = editing ? this.builder.draft : (el.rule ? el.rule.text : '');
    var text = make('textarea', {
      id: nextId(), 'class': 'qe-textarea qe-code', 'data-key': 'rule', spellcheck: 'false',
      rows: '2', placeholder: '([field] is "value")'
    });
    text.value = draft;
    text.addEventListener('input', function () {
      self.builder = { id: el.id, conditions: [], draft: text.value };
    });
    function apply() {
      var result = ed.setRule(el.id, text.value);
      self.builder = null;
      if (result.error) {
        self.messages[key] = { error: result.error };
        self.builder = { id: el.id, conditions: [], draft: text.value };
      } else if (result.warning) {
        self.messages[key] = { warning: result.warning };
      } else {
        delete self.messages[key];
      }
      self.renderProps();
    }
    var list = [
      make('p', {
        'class': 'qe-note',
        text: 'Show this field only when the rule holds. Leave empty to always show it.'
      }),
      row(null, text),
      msg && msg.error ? make('p', { 'class': 'qe-error', text: msg.error }) : null,
      msg && msg.warning ? make('p', { 'class': 'qe-warning', text: msg.warning }) : null,
      make('div', { 'class': 'qe-buttons', style: 'margin-bottom:10px' }, [
        this.button('Apply rule', apply, { kind: 'primary' }),
        this.button('Clear', function () {
          text.value = '';
          apply();
        }, { disabled: !el.rule && draft === '' })
      ])
    ];

    // A helper that writes the rule text from choices.
    var others = ed.model.dataElements().filter(function (o) { return o.id !== el.id; });
    if (others.length === 0) { return list; }
    var fieldSel = make('select', { 'class': 'qe-select', 'aria-label': 'Field' });
    others.forEach(function (o) {
      fieldSel.appendChild(make('option', {
        value: o.name, text: (o.label || o.name) + ' [' + o.name + ']'
      }));
    });
    var opSel = make('select', { 'class': 'qe-select', 'aria-label': 'Comparison' }, [
      make('option', { value: 'is', text: 'is' }),
      make('option', { value: 'is_not', text: 'is not' })
    ]);
    var valueIn = make('input', {
      'class': 'qe-input', 'aria-label': 'Value', placeholder: 'Value'
    });
    var valueList = make('datalist', { id: nextId() });
    valueIn.setAttribute('list', valueList.id);
    function fillValues() {
      while (valueList.firstChild) { valueList.removeChild(valueList.firstChild); }
      var o = ed.model.findByName(fieldSel.value);
      (o && o.options ? o.options : []).forEach(function (x) {
        valueList.appendChild(make('option', { value: x.text }));
      });
    }
    fieldSel.addEventListener('change', fillValues);
    fillValues();
    var joiner = make('select', { 'class': 'qe-select', 'aria-label': 'Join with' }, [
      make('option', { value: 'and', text: 'and' }), make('option', { value: 'or', text: 'or' })
    ]);
    var building = this.builder && this.builder.id === el.id ? this.builder : null;
    if (building && building.joiner) { joiner.value = building.joiner; }
    list.push(make('span', { 'class': 'qe-caption', text: 'Build the rule' }));
    list.push(make('div', { 'class': 'qe-row' }, [fieldSel]));
    list.push(make('div', { 'class': 'qe-pair qe-row' }, [opSel, valueIn, valueList]));
    var more = building && building.conditions.length;
    list.push(make('div', { 'class': 'qe-buttons' }, [
      more ? joiner : null,
      this.button(more ? 'Add condition' : 'Use condition', function () {
        var conds = building ? building.conditions.slice() : [];
        conds.push({ name: fieldSel.value, operator: opSel.value, value: valueIn.value });
        var composed = rules.composeRule(conds, joiner.value);
        if (composed.error) {
          self.messages[key] = { error: composed.error };
        } else {
          self.builder = {
            id: el.id, conditions: conds, joiner: joiner.value, draft: composed.text
          };
          delete self.messages[key];
        }
        self.renderProps();
      })
    ]));
    return list;
  };

  QV.View = View;
}(window));
