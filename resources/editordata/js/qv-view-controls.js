/*
 * The properties panel: how it is redrawn without losing the field being
 * edited, and the controls its rows are made of. Browser only.
 */
(function (win) {
  'use strict';

  var QV = win.QV;
  var View = QV.View;
  var dom = QV.viewDom;
  var make = dom.make;
  var icon = dom.icon;
  var isTextEntry = dom.isTextEntry;
  var nextId = dom.nextId;
  var doc = win.document;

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

  // Pictures come from the application, which asks the user for one.
  View.prototype.chooseImage = function (id) {
    if (!this.editor.requestImage(id)) {
      this.toast('Pictures are chosen through the Quorvel application.');
    }
  };

  View.prototype.imageRow = function (id, current, clear) {
    var self = this;
    return make('div', { 'class': 'qe-row' }, [
      make('span', { 'class': 'qe-caption', text: 'Background picture' }),
      make('div', { 'class': 'qe-buttons' }, [
        this.button(current ? 'Change…' : 'Choose…', function () { self.chooseImage(id); }),
        current ? this.button('Remove', clear) : null
      ]),
      current ? make('p', { 'class': 'qe-note', text: current }) : null
    ]);
  };
}(window));
