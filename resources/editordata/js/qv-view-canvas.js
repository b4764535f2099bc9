/*
 * The designer's canvas: the form with the same markup the published page
 * gets, inside a shadow root so the theme's style sheet styles the form and
 * nothing else. Browser only.
 */
(function (win) {
  'use strict';

  var QV = win.QV;
  var View = QV.View;
  var codegen = QV.codegen;
  var markup = QV.markup;
  var dom = QV.viewDom;
  var make = dom.make;
  var icon = dom.icon;
  var doc = win.document;

  // Put there with the page by the application, from its own resources.
  var RUNTIME_STYLE = 'editordata/runtime/css/qvform.css';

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

  // The canvas is drawn element by element and kept between drawings: each
  // element's node remembers the state it was drawn from, and a drawing
  // makes again only the nodes whose element changed, so a key typed into
  // a property costs the same in a form of ten fields as in one of a
  // thousand. only: the ids of the elements that changed ("form" for the
  // form's own properties), when the caller knows them; otherwise every
  // element is compared with what its node shows.
  View.prototype.renderCanvas = function (only) {
    var self = this;
    // The pointer is pressed, maybe on the canvas (a field, its tools):
    // a drawing made now would take the pressed thing away, and its click
    // would go nowhere. Leaving a property commits it at that press, so
    // the drawing waits until the press and its click are over.
    if (this.pressed) {
      if (!this.canvasStale) {
        this.canvasStale = true;
        this.afterPress(function () {
          if (self.canvasStale) { self.renderCanvas(); }
        });
      }
      return;
    }
    if (this.canvasStale) { only = null; }
    this.canvasStale = false;
    var model = this.editor.model;
    if (model.elements.length === 0 && !model.form.title && !model.form.description) {
      this.drawEmpty();
      return;
    }
    if (!this.drawing || !only || only.indexOf('form') >= 0) { this.drawShell(); }
    if (only) {
      only.forEach(function (id) { if (id !== 'form') { self.redrawElement(id); } });
    } else {
      this.redrawElements();
    }
  };

  View.prototype.drawEmpty = function () {
    var content = this.content;
    this.drawing = null;
    while (content.firstChild) { content.removeChild(content.firstChild); }
    content.appendChild(make('div', { 'class': 'qv-page qe-page' }, [
      make('div', { 'class': 'qe-empty' }, [
        make('strong', { text: 'Your form is empty' }),
        'Click an element in the palette on the left to add it to the form. ' +
          'Select an element to change its label, name and options on the right.'
      ])
    ]));
  };

  function copyAttributes(from, to) {
    Array.prototype.slice.call(to.attributes).forEach(function (a) {
      if (!from.hasAttribute(a.name)) { to.removeAttribute(a.name); }
    });
    Array.prototype.forEach.call(from.attributes, function (a) {
      if (to.getAttribute(a.name) !== a.value) { to.setAttribute(a.name, a.value); }
    });
  }

  // The frame the elements stand in: the form's container, the form and
  // its heading, drawn from the form's own properties and the theme's
  // kind. An existing frame keeps its nodes (and the elements in them) and
  // takes the new attributes and heading, when what it is drawn from has
  // changed.
  View.prototype.drawShell = function () {
    var model = this.editor.model;
    var themeType = this.bridge.getThemeType() || 'responsive';
    var key = JSON.stringify([model.form, themeType]);
    var d = this.drawing;
    if (d && d.shellKey === key) { return; }
    var tree = codegen.formTree({ form: model.form, elements: [] }, {
      assets: '', editor: true, themeType: themeType
    });
    var container = markup.toDom(tree, doc);
    var form = container.querySelector('form');
    var header = form.firstChild;
    if (!d) {
      var content = this.content;
      while (content.firstChild) { content.removeChild(content.firstChild); }
      var page = make('div', { 'class': 'qv-page qe-page' }, [container]);
      content.appendChild(page);
      this.drawing = { shellKey: key, container: container, form: form, header: header, nodes: {} };
      return;
    }
    copyAttributes(container, d.container);
    copyAttributes(form, d.form);
    if (d.header) { d.form.removeChild(d.header); }
    if (header) { d.form.insertBefore(header, d.form.firstChild); }
    d.header = header;
    d.shellKey = key;
  };

  // What an element's node is drawn from: the element and whether it is
  // the selected one.
  function drawnKey(el, selected) {
    return (selected ? '*' : '') + JSON.stringify(el);
  }

  View.prototype.elementNode = function (el, selected) {
    var tree = codegen.elementNode(el, { assets: '', editor: true });
    if (!tree) { return null; }
    var node = markup.toDom(tree, doc);
    // The controls are pictures while designing: they take no focus.
    var controls = node.querySelectorAll('input, select, textarea, button');
    Array.prototype.forEach.call(controls, function (c) {
      c.tabIndex = -1;
    });
    var tags = [];
    if (el.rule) { tags.push(make('span', { text: 'Condition', title: el.rule.text })); }
    if (el.payment && el.payment.mode) {
      tags.push(make('span', { 'class': 'qe-tag-pay', text: 'Price' }));
    }
    if (tags.length) { node.appendChild(make('div', { 'class': 'qe-el-tags' }, tags)); }
    if (selected) {
      node.classList.add('qe-selected');
      node.appendChild(this.elementTools());
    }
    return node;
  };

  // The node that shows the element now, made again when the element has
  // changed since it was drawn; null for an element that shows nothing.
  View.prototype.currentNode = function (el) {
    var nodes = this.drawing.nodes;
    var selected = el.id === this.editor.selectedId;
    var key = drawnKey(el, selected);
    var kept = Object.prototype.hasOwnProperty.call(nodes, el.id) ? nodes[el.id] : null;
    if (kept && kept.key === key) { return kept.node; }
    var node = this.elementNode(el, selected);
    nodes[el.id] = { key: key, node: node, old: kept ? kept.node : null };
    return node;
  };

  // One element drawn again in its place: what a key typed into one of
  // its properties, or its selection, changes.
  View.prototype.redrawElement = function (id) {
    var d = this.drawing;
    var el = this.editor.model.find(id);
    var kept = Object.prototype.hasOwnProperty.call(d.nodes, id) ? d.nodes[id] : null;
    if (!el || !kept || !kept.node || !kept.node.parentNode) {
      // Not drawn yet, or gone: the whole form is compared instead.
      if (el || kept) { this.redrawElements(); }
      return;
    }
    var node = this.currentNode(el);
    var entry = d.nodes[id];
    if (entry.old && node !== entry.old) {
      if (node) { d.form.replaceChild(node, entry.old); } else { d.form.removeChild(entry.old); }
    }
    entry.old = null;
  };

  // Every element compared with its node: nodes made again where the
  // element changed, put in the form's order, those of removed elements
  // taken out. Nodes already in place are not touched.
  View.prototype.redrawElements = function () {
    var d = this.drawing;
    var self = this;
    var wanted = [];
    var keep = {};
    this.editor.model.elements.forEach(function (el) {
      var node = self.currentNode(el);
      keep[el.id] = true;
      if (node) { wanted.push(node); }
    });
    var form = d.form;
    Object.keys(d.nodes).forEach(function (id) {
      var entry = d.nodes[id];
      var gone = [entry.old];
      if (!keep[id]) {
        gone.push(entry.node);
        delete d.nodes[id];
      }
      gone.forEach(function (n) { if (n && n.parentNode === form) { form.removeChild(n); } });
      entry.old = null;
    });
    var at = d.header ? d.header.nextSibling : form.firstChild;
    wanted.forEach(function (node) {
      if (node === at) {
        at = at.nextSibling;
      } else {
        form.insertBefore(node, at);
      }
    });
    while (at) {
      var next = at.nextSibling;
      form.removeChild(at);
      at = next;
    }
  };

  // The node drawn for an element, if it is on the canvas.
  View.prototype.drawnNode = function (id) {
    var d = this.drawing;
    var kept = d && Object.prototype.hasOwnProperty.call(d.nodes, id) ? d.nodes[id] : null;
    return kept && kept.node && kept.node.parentNode ? kept.node : null;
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
}(window));
