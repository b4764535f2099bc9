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

  // The properties are drawn anew after every committed change, since one
  // value shows in other rows too (the label in the invoice text, the name
  // and label in the purpose). The text field being typed into is never
  // replaced, only what surrounds it: a replaced field loses the keyboard,
  // and keys still on their way to it would go nowhere.
  // refill: the kept field takes the text the form now holds, as after an
  // undo or redo.
  View.prototype.renderProps = function (refill) {
    if (this.propsHeld) {
      this.propsStale = true;
      return;
    }
    this.propsStale = false;
    var p = this.props;
    var active = doc.activeElement;
    var key = active && p.contains(active) ? active.getAttribute('data-key') : null;
    var sel = this.editor.selected();
    var shownFor = sel ? sel.id : '';
    var sameElement = shownFor === this.propsFor;
    var drawn = make('aside');
    this.props = drawn;
    try {
      if (sel) { this.elementProps(sel); } else { this.formProps(); }
    } finally {
      this.props = p;
    }
    var typedInto = key && sameElement && isTextEntry(active);
    var counterpart = typedInto ? sameField(p, drawn, active) : null;
    if (counterpart && graft(p, drawn, active, counterpart, refill === true)) { return; }
    var range = null;
    if (key && isTextEntry(active)) {
      try {
        range = [active.selectionStart, active.selectionEnd];
      } catch (ignored) {
        range = null;
      }
    }
    while (p.firstChild) { p.removeChild(p.firstChild); }
    while (drawn.firstChild) { p.appendChild(drawn.firstChild); }
    // Another element's properties start at the top; the same element's
    // stay where the user scrolled to while editing them.
    if (!sameElement) {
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

  // The field of the new drawing that stands where `field` stands in the
  // old one: the same key, the same kind, the same place among its
  // namesakes.
  function sameField(oldRoot, newRoot, field) {
    var selector = '[data-key="' + field.getAttribute('data-key') + '"]';
    var i = Array.prototype.indexOf.call(oldRoot.querySelectorAll(selector), field);
    var other = newRoot.querySelectorAll(selector)[i];
    return other && other.tagName === field.tagName && other.type === field.type ? other : null;
  }

  function pathFrom(root, node) {
    var path = [];
    for (var n = node; n !== root; n = n.parentNode) {
      if (!n) { return null; }
      path.unshift(n);
    }
    return path;
  }

  function copyAttributes(from, to) {
    Array.prototype.slice.call(to.attributes).forEach(function (a) {
      if (!from.hasAttribute(a.name)) { to.removeAttribute(a.name); }
    });
    Array.prototype.forEach.call(from.attributes, function (a) {
      if (to.getAttribute(a.name) !== a.value) { to.setAttribute(a.name, a.value); }
    });
  }

  // Puts the new drawing in place around the kept field: at each level
  // from the panel down, every node but the one leading to the field is
  // replaced. The field keeps what the person typed (a value the model
  // stores otherwise, such as a price written out, shows once it is left)
  // and whether it is marked as not accepted; with `refill` it takes the
  // new drawing's text instead. False, and nothing changed, when the two
  // drawings do not match along the way.
  function graft(oldRoot, newRoot, field, counterpart, refill) {
    var oldPath = pathFrom(oldRoot, field);
    var newPath = pathFrom(newRoot, counterpart);
    if (!oldPath || !newPath || oldPath.length !== newPath.length) { return false; }
    for (var i = 0; i < oldPath.length; i += 1) {
      if (oldPath[i].tagName !== newPath[i].tagName) { return false; }
    }
    var oldParent = oldRoot;
    var newParent = newRoot;
    oldPath.forEach(function (keep, level) {
      var standIn = newPath[level];
      Array.prototype.slice.call(oldParent.childNodes).forEach(function (c) {
        if (c !== keep) { oldParent.removeChild(c); }
      });
      var before = true;
      Array.prototype.slice.call(newParent.childNodes).forEach(function (c) {
        if (c === standIn) {
          before = false;
        } else if (before) {
          oldParent.insertBefore(c, keep);
        } else {
          oldParent.appendChild(c);
        }
      });
      oldParent = keep;
      newParent = standIn;
    });
    oldPath.slice(0, -1).forEach(function (keep, level) { copyAttributes(newPath[level], keep); });
    var refused = field.classList.contains('qe-invalid');
    copyAttributes(counterpart, field);
    if (refill) {
      // The caret goes to the end of the text put back.
      if (field.value !== counterpart.value) { field.value = counterpart.value; }
    } else {
      field.classList.toggle('qe-invalid', refused);
    }
    field.qeApply = counterpart.qeApply;
    return true;
  }

  // Leaving a text field commits what was typed, and that redraws the
  // properties. The field is left because the person pressed the pointer on
  // another control of them: a drawing made now would replace that control
  // under the pointer, and the press, its click and the keyboard would go
  // nowhere. So the drawing waits until the press is over.
  View.prototype.leaveField = function (commit) {
    var self = this;
    this.propsHeld = true;
    try {
      commit();
    } finally {
      this.propsHeld = false;
    }
    if (this.propsStale) {
      this.afterPress(function () {
        if (self.propsStale) { self.renderProps(); }
      });
    }
  };

  // The web engine takes the keys and the pointer on separate ways: on a
  // busy machine, keys typed into a property just before a click on
  // another field, the palette or the canvas reach the page after that
  // click, and would go to whatever the click gave the keyboard (or
  // nowhere). Each event carries the time it was made: a character made
  // before the press that left the field goes into that field, at its
  // caret, and is applied there as typing is. Keys made after the press
  // are the person's next ones and stay where they land. The typing
  // becomes one step once those keys are in (qv-typing.js).
  View.prototype.noteLeftField = function (ev) {
    var a = doc.activeElement;
    var ours = a && isTextEntry(a) && this.props.contains(a);
    this.typing.pressed(ev.timeStamp, ours ? a : null);
  };

  View.prototype.typedBeforeClick = function (ev) {
    var field = this.typing.keyArrived(ev.timeStamp);
    if (!field || doc.activeElement === field) { return; }
    var value = field.value;
    var start = value.length;
    var end = value.length;
    try {
      if (field.selectionStart !== null) {
        start = field.selectionStart;
        end = field.selectionEnd;
      }
    } catch (ignored) {
      // a field without a caret (a number): at the end
    }
    var edit = QV.typing.editOfKey(ev.key, ev.ctrlKey || ev.metaKey || ev.altKey, value, start,
      end);
    if (!edit) { return; }
    ev.preventDefault();
    ev.stopPropagation();
    field.value = value.slice(0, edit[0]) + edit[2] + value.slice(edit[1]);
    var caret = edit[0] + edit[2].length;
    try {
      field.setSelectionRange(caret, caret);
    } catch (ignored) {
      // a field without a caret
    }
    // Applied as the field's own typing is; its end of editing comes once
    // the keys typed before the press are all in, as one step.
    field.dispatchEvent(new win.Event('input', { bubbles: true }));
    this.typing.replayed();
  };

  // A click made while keys typed before it are on their way acts once
  // they are in: on what it was made on, or, when that was drawn anew
  // meanwhile, on what is now where the pointer was.
  View.prototype.holdClick = function (ev) {
    if (!ev.isTrusted || !this.typing.holding()) { return; }
    ev.preventDefault();
    ev.stopPropagation();
    var target = ev.composedPath ? ev.composedPath()[0] : ev.target;
    var init = {
      bubbles: true, cancelable: true, composed: true, view: win, detail: ev.detail,
      screenX: ev.screenX, screenY: ev.screenY, clientX: ev.clientX, clientY: ev.clientY,
      ctrlKey: ev.ctrlKey, shiftKey: ev.shiftKey, altKey: ev.altKey, metaKey: ev.metaKey,
      button: ev.button, buttons: ev.buttons
    };
    this.typing.hold(function () {
      var on = target;
      if (!on.isConnected) {
        on = doc.elementFromPoint(init.clientX, init.clientY);
        while (on && on.shadowRoot) {
          var inner = on.shadowRoot.elementFromPoint(init.clientX, init.clientY);
          if (!inner || inner === on) { break; }
          on = inner;
        }
      }
      if (on) { on.dispatchEvent(new win.MouseEvent('click', init)); }
    });
  };

  // The end of editing of the field the press left waits for the keys
  // typed into it that are still on their way.
  View.prototype.holdFieldEnd = function (ev) {
    if (this.typing.leaving(ev.target)) { ev.stopPropagation(); }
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
    // A field kept through a redrawing applies its values the way the
    // drawing that kept it would.
    node.qeApply = apply;
    node.addEventListener('input', function () {
      if (o.check && !o.check(node.value)) {
        node.classList.add('qe-invalid');
        return;
      }
      node.classList.remove('qe-invalid');
      node.qeApply(node.value, false);
      self.scheduleCommit();
    });
    node.addEventListener('change', function () {
      if (o.check && !o.check(node.value)) { return; }
      self.cancelCommit();
      self.leaveField(function () { node.qeApply(node.value, true); });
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
