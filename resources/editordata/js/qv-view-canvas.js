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

  View.prototype.renderCanvas = function () {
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
    this.canvasStale = false;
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
}(window));
