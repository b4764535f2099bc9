/*
 * The form being designed: its elements in order, the form's own
 * properties and the counters that name new elements.
 *
 * FormModel holds no DOM and makes no native calls; the editor controller
 * wraps it with selection, undo and the application's notifications.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'), require('./qv-elements.js'),
      require('./qv-rules.js'), require('./qv-purpose.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.form = factory(root.QV.util, root.QV.elements, root.QV.rules, root.QV.purpose);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util, elements, rules,
  purpose) {
  'use strict';

  var MODEL_VERSION = 1;
  var MAX_ELEMENTS = 2000;

  function FormModel() {
    this.form = elements.normalizeForm({});
    this.elements = [];
    this.nextId = 1;
    this.counters = {};
  }

  FormModel.prototype.toJSON = function () {
    return JSON.parse(this.stateText());
  };

  // The state as JSON text, the same text toJSON's copy gives.
  FormModel.prototype.stateText = function () {
    return JSON.stringify({
      v: MODEL_VERSION,
      form: this.form,
      elements: this.elements,
      nextId: this.nextId
    });
  };

  // Takes the state of any outside text: unknown types are dropped, every
  // element is rebuilt through normalizeElement, ids and names are made
  // unique and valid. The counters are not part of the state.
  FormModel.prototype.load = function (data) {
    var d = data && typeof data === 'object' ? data : {};
    this.form = elements.normalizeForm(d.form);
    this.elements = [];
    this.nextId = 1;
    var list = Array.isArray(d.elements) ? d.elements.slice(0, MAX_ELEMENTS) : [];
    var usedIds = {};
    var self = this;
    list.forEach(function (raw) {
      var el = elements.normalizeElement(raw);
      if (!el) { return; }
      if (el.id) {
        var n = parseInt(el.id.slice(1), 10);
        if (n >= self.nextId) { self.nextId = n + 1; }
      }
      self.elements.push(el);
    });
    var stated = parseInt(d.nextId, 10);
    if (stated > this.nextId && stated < 1e9) { this.nextId = stated; }
    var taken = new Set();
    this.elements.forEach(function (el) {
      if (!el.id || usedIds[el.id]) { el.id = self.newId(); }
      usedIds[el.id] = true;
      if (elements.isDataType(el.type)) {
        if (!util.isValidName(el.name) || taken.has(util.nameKey(el.name))) {
          var stem = elements.NAME_STEMS[el.type];
          var wanted = el.name ? util.sanitizeName(el.name, stem) : stem + '1';
          el.name = util.uniqueName(wanted, taken);
          purpose.settle(el);
        }
        taken.add(util.nameKey(el.name));
      }
    });
    this.syncCounters();
  };

  FormModel.prototype.newId = function () {
    var id = 'e' + this.nextId;
    this.nextId += 1;
    return id;
  };

  FormModel.prototype.isEmpty = function () {
    return this.elements.length === 0;
  };

  FormModel.prototype.find = function (id) {
    for (var i = 0; i < this.elements.length; i += 1) {
      if (this.elements[i].id === id) { return this.elements[i]; }
    }
    return null;
  };

  FormModel.prototype.indexOf = function (id) {
    for (var i = 0; i < this.elements.length; i += 1) {
      if (this.elements[i].id === id) { return i; }
    }
    return -1;
  };

  FormModel.prototype.dataElements = function () {
    return this.elements.filter(function (el) { return elements.isDataType(el.type); });
  };

  FormModel.prototype.findByName = function (name) {
    var key = util.nameKey(name);
    for (var i = 0; i < this.elements.length; i += 1) {
      var el = this.elements[i];
      if (elements.isDataType(el.type) && util.nameKey(el.name) === key) { return el; }
    }
    return null;
  };

  FormModel.prototype.takenNames = function (exceptId) {
    var set = new Set();
    this.dataElements().forEach(function (el) {
      if (el.id !== exceptId) { set.add(util.nameKey(el.name)); }
    });
    return set;
  };

  // Counters: one per name stem, never lower than the numbers already used,
  // so a removed element's name is not handed out again at once.
  FormModel.prototype.syncCounters = function () {
    var self = this;
    this.dataElements().forEach(function (el) {
      var stem = elements.NAME_STEMS[el.type];
      var m = new RegExp('^' + stem + '(\\d{1,9})$', 'i').exec(el.name);
      if (m) {
        var n = parseInt(m[1], 10);
        if (!(self.counters[stem] >= n)) { self.counters[stem] = n; }
      }
    });
  };

  FormModel.prototype.countersText = function () {
    var keys = Object.keys(this.counters).sort();
    var out = {};
    var self = this;
    keys.forEach(function (k) { out[k] = self.counters[k]; });
    return JSON.stringify(out);
  };

  FormModel.prototype.loadCounters = function (text) {
    var parsed = null;
    try { parsed = JSON.parse(String(text || '')); } catch (ignored) { parsed = null; }
    this.counters = {};
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
      var self = this;
      Object.keys(parsed).forEach(function (k) {
        var n = parseInt(parsed[k], 10);
        if (/^[a-z]{1,20}$/.test(k) && n >= 0 && n < 1e9) { self.counters[k] = n; }
      });
    }
    this.syncCounters();
  };

  FormModel.prototype.nextName = function (type) {
    var stem = elements.NAME_STEMS[type] || 'field';
    var taken = this.takenNames();
    var n = (this.counters[stem] || 0) + 1;
    while (taken.has(util.nameKey(stem + n))) { n += 1; }
    this.counters[stem] = n;
    return stem + n;
  };

  // Where a new element goes: after the selected one, else before a submit
  // button that closes the form, else at the end.
  FormModel.prototype.insertIndex = function (afterId) {
    var i = afterId ? this.indexOf(afterId) : -1;
    if (i >= 0) { return i + 1; }
    var last = this.elements[this.elements.length - 1];
    if (last && last.type === 'submit') { return this.elements.length - 1; }
    return this.elements.length;
  };

  FormModel.prototype.add = function (type, afterId) {
    if (!elements.isType(type) || this.elements.length >= MAX_ELEMENTS) { return null; }
    var el = elements.createElement(type);
    el.id = this.newId();
    if (elements.isDataType(type)) {
      el.name = this.nextName(type);
      purpose.settle(el);
    }
    this.elements.splice(this.insertIndex(afterId), 0, el);
    return el;
  };

  // Inserts copies of outside elements (paste): new ids, and names that
  // clash with the form get the next free number.
  FormModel.prototype.insertCopies = function (list, afterId) {
    var self = this;
    var at = this.insertIndex(afterId);
    var added = [];
    list.forEach(function (raw) {
      if (self.elements.length >= MAX_ELEMENTS) { return; }
      var el = elements.normalizeElement(raw);
      if (!el) { return; }
      el.id = self.newId();
      if (elements.isDataType(el.type)) {
        var taken = self.takenNames();
        if (!util.isValidName(el.name) || taken.has(util.nameKey(el.name))) {
          el.name = util.isValidName(el.name) ? util.uniqueName(el.name, taken)
            : self.nextName(el.type);
          purpose.settle(el);
        }
      }
      self.elements.splice(at, 0, el);
      at += 1;
      added.push(el);
    });
    return added;
  };

  FormModel.prototype.remove = function (id) {
    var i = this.indexOf(id);
    if (i < 0) { return null; }
    return this.elements.splice(i, 1)[0];
  };

  FormModel.prototype.move = function (id, delta) {
    var i = this.indexOf(id);
    var j = i + delta;
    if (i < 0 || j < 0 || j >= this.elements.length) { return false; }
    var el = this.elements.splice(i, 1)[0];
    this.elements.splice(j, 0, el);
    return true;
  };

  // Applies property changes to one element; the result goes through
  // normalizeElement again, so a patch can never leave a malformed element.
  // Name changes go through rename().
  FormModel.prototype.update = function (id, patch) {
    var i = this.indexOf(id);
    if (i < 0 || !patch || typeof patch !== 'object') { return null; }
    var current = this.elements[i];
    var merged = util.deepCopy(current);
    Object.keys(patch).forEach(function (k) {
      if (k === 'id' || k === 'type' || k === 'name') { return; }
      var v = patch[k];
      var both = v && typeof v === 'object' && !Array.isArray(v) &&
        merged[k] && typeof merged[k] === 'object';
      if (both) {
        merged[k] = Object.assign({}, merged[k], v);
      } else {
        merged[k] = v;
      }
    });
    var el = elements.normalizeElement(merged, current.type);
    el.id = current.id;
    if (elements.isDataType(el.type)) { el.name = current.name; }
    this.elements[i] = el;
    return el;
  };

  FormModel.prototype.updateForm = function (patch) {
    this.form = elements.normalizeForm(Object.assign({}, this.form, patch || {}));
    return this.form;
  };

  FormModel.prototype.checkName = function (id, name) {
    if (!util.isValidName(name)) {
      return 'A name starts with a letter and holds only letters, digits, "_" and "-" ' +
        '(at most 64).';
    }
    if (this.takenNames(id).has(util.nameKey(name))) {
      return 'Another element is already called "' + name + '".';
    }
    return '';
  };

  // Renames a data element and follows the name in the rules and payment
  // references of the other elements. Returns {old} or {error}.
  FormModel.prototype.rename = function (id, name) {
    var el = this.find(id);
    if (!el || !elements.isDataType(el.type)) { return { error: 'This element has no name.' }; }
    var newName = String(name === undefined || name === null ? '' : name).trim();
    var old = el.name;
    if (newName === old) { return { old: old, unchanged: true }; }
    var problem = this.checkName(id, newName);
    if (problem) { return { error: problem }; }
    el.name = newName;
    purpose.settle(el);
    this.elements.forEach(function (other) {
      if (other.rule && rules.referencedNames(other.rule.tree).some(function (n) {
        return util.nameKey(n) === util.nameKey(old);
      })) {
        other.rule = rules.renameInRule(other.rule, old, newName);
      }
      var pay = other.payment;
      if (pay && util.nameKey(pay.quantityOf) === util.nameKey(old) && pay.quantityOf !== '') {
        other.payment.quantityOf = newName;
      }
    });
    return { old: old };
  };

  FormModel.prototype.setOptions = function (id, texts) {
    var el = this.find(id);
    if (!el || !el.options) { return false; }
    var list = texts.slice(0, 1000);
    var byText = {};
    el.options.forEach(function (o) {
      var known = elements.knownText(o);
      if (!byText[known]) { byText[known] = o; }
    });
    var retyped = {};
    var typed = list.map(function (t) { return { text: t }; });
    optionChanges(el.options, typed).forEach(function (c) {
      if (c.index !== undefined) { retyped[c.index] = el.options[c.index]; }
    });
    // Prices and addresses stay with options that keep their text, and with
    // an option retyped in its place, as the rules naming it follow it.
    el.options = list.map(function (t, i) {
      var keep = byText[t] || retyped[i];
      return elements.normalizeOption({
        text: t,
        selected: false,
        price: keep ? keep.price : '',
        email: keep ? keep.email : '',
        formerText: keep ? elements.knownText(keep) : ''
      });
    });
    return true;
  };

  // Follows an option of the element `name` renamed from `from` to `to` in
  // the show-and-hide rules of every element. Returns whether any changed.
  FormModel.prototype.renameOptionInRules = function (name, from, to) {
    var changed = false;
    this.elements.forEach(function (other) {
      var renamed = other.rule ? rules.renameValueInRule(other.rule, name, from, to) : null;
      if (renamed) {
        other.rule = renamed;
        changed = true;
      }
    });
    return changed;
  };

  // What became of the options of one element between two states: each
  // option whose text (as rules know it, elements.knownText) is gone, as
  // {from, to, index}. With as many options as before, one whose text
  // changed in its place was retyped: `to` is its new text and `index` its
  // place, and `emptied` is set when that text is blank (the person is
  // typing anew). Otherwise it was removed: `to` is ''.
  function optionChanges(before, after) {
    var then = before.map(elements.knownText);
    var now = after.map(elements.knownText);
    var out = [];
    then.forEach(function (text, i) {
      if (elements.isBlank(text) || now.indexOf(text) >= 0) { return; }
      if (then.length === after.length) {
        var typed = after[i].text;
        out.push(elements.isBlank(typed) ? { from: text, to: '', index: i, emptied: true }
          : { from: text, to: typed, index: i });
      } else {
        out.push({ from: text, to: '' });
      }
    });
    return out;
  }

  // An image picked for an element: the picture of an image element, the
  // background of any other element or of the form itself.
  FormModel.prototype.setImage = function (id, fileName) {
    var name = util.safeImageName(fileName);
    if (!name) { return false; }
    if (id === 'form' || id === '') {
      this.form.background = name;
      return true;
    }
    var el = this.find(id);
    if (!el) { return false; }
    if (el.type === 'image') { el.image.src = name; } else { el.style.background = name; }
    return true;
  };

  FormModel.prototype.resetStyles = function () {
    var changed = this.form.background !== '' || this.form.labelPosition !== 'top';
    this.form.background = '';
    this.form.labelPosition = 'top';
    this.elements.forEach(function (el) {
      if (el.style.background !== '' || el.style.width !== 'full') { changed = true; }
      el.style = { width: 'full', background: '' };
    });
    return changed;
  };

  FormModel.prototype.clearFileFlag = function (flag) {
    var changed = false;
    this.elements.forEach(function (el) {
      if (el.file && el.file[flag]) {
        el.file[flag] = false;
        changed = true;
      }
    });
    return changed;
  };

  return {
    MODEL_VERSION: MODEL_VERSION,
    FormModel: FormModel,
    optionChanges: optionChanges
  };
}));
