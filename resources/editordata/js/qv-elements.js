/*
 * The element types of a form and the shape of one element.
 *
 * A form element is a plain object; normalizeElement() is the one place that
 * decides which properties a type has and turns any outside value (a project
 * file, the clipboard, an undo state) into a clean element of that shape.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'), require('./qv-purpose.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.elements = factory(root.QV.util, root.QV.purpose);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util, purpose) {
  'use strict';

  // The thirteen data types keep the numbers the native side uses for them;
  // the three others carry no submitted value.
  var TYPES = {
    text:       { title: 'Text field',    fieldType: 0,  data: true, placeholder: true,
      defaultValue: true, lengths: true, pattern: true, payment: ['amount'] },
    textarea:   { title: 'Text area',     fieldType: 1,  data: true, placeholder: true,
      defaultValue: true, lengths: true },
    password:   { title: 'Password',      fieldType: 2,  data: true, placeholder: true,
      lengths: true, pattern: true },
    number:     { title: 'Number',        fieldType: 3,  data: true, placeholder: true,
      defaultValue: true, range: 'number', payment: ['quantity', 'amount'] },
    dropdown:   { title: 'Drop-down',     fieldType: 4,  data: true, placeholder: true,
      options: true, contactList: true, payment: ['options'] },
    radiogroup: { title: 'Radio buttons', fieldType: 5,  data: true,
      options: true, contactList: true, payment: ['options'] },
    checkbox:   { title: 'Checkboxes',    fieldType: 6,  data: true,
      options: true, multi: true, payment: ['options'] },
    fileupload: { title: 'File upload',   fieldType: 7,  data: true, file: true },
    email:      { title: 'Email',         fieldType: 8,  data: true, placeholder: true,
      defaultValue: true, lengths: true },
    url:        { title: 'Web address',   fieldType: 9,  data: true, placeholder: true,
      defaultValue: true, lengths: true },
    date:       { title: 'Date',          fieldType: 10, data: true,
      defaultValue: true, range: 'date' },
    listbox:    { title: 'List box',      fieldType: 11, data: true,
      options: true, multi: true, payment: ['options'] },
    tel:        { title: 'Phone',         fieldType: 12, data: true, placeholder: true,
      defaultValue: true, lengths: true, pattern: true },
    submit:     { title: 'Submit button' },
    statictext: { title: 'Static text' },
    image:      { title: 'Image' }
  };

  var TYPE_ORDER = ['text', 'textarea', 'email', 'number', 'tel', 'url', 'password', 'date',
    'dropdown', 'radiogroup', 'checkbox', 'listbox', 'fileupload', 'statictext', 'image', 'submit'];

  // The prefix of generated names, so the counters read naturally.
  var NAME_STEMS = {
    text: 'text', textarea: 'textarea', password: 'password', number: 'number',
    dropdown: 'dropdown', radiogroup: 'radiogroup', checkbox: 'checkbox', fileupload: 'fileupload',
    email: 'email', url: 'url', date: 'date', listbox: 'listbox', tel: 'tel'
  };

  var MAX_OPTIONS = 1000;

  function isType(type) {
    return Object.prototype.hasOwnProperty.call(TYPES, type);
  }

  function info(type) {
    return TYPES[type];
  }

  function isDataType(type) {
    return isType(type) && TYPES[type].data === true;
  }

  function getFieldType(name) {
    return isDataType(name) ? TYPES[name].fieldType : 0;
  }

  function bool(v) {
    return v === true;
  }

  function numberText(v, kind) {
    var s = util.toLine(v, 40).trim();
    if (s === '') { return ''; }
    if (kind === 'date') { return /^\d{4}-\d{2}-\d{2}$/.test(s) ? s : ''; }
    if (kind === 'count') { return /^\d{1,9}$/.test(s) ? String(parseInt(s, 10)) : ''; }
    return /^-?\d{1,15}(\.\d{1,6})?$/.test(s) ? s : '';
  }

  function isBlank(text) {
    return String(text === undefined || text === null ? '' : text).trim() === '';
  }

  // An option emptied while the person retypes it keeps the text the rules
  // naming it know it by (formerText) until it has a text of its own again.
  function normalizeOption(raw) {
    var o = raw && typeof raw === 'object' ? raw : { text: raw };
    var price = util.formatPrice(o.price);
    var out = {
      text: util.toLine(o.text, 500),
      selected: bool(o.selected),
      price: price === null ? '' : price,
      email: util.toLine(o.email, 320).trim()
    };
    if (isBlank(out.text) && !isBlank(o.formerText)) {
      out.formerText = util.toLine(o.formerText, 500);
    }
    return out;
  }

  // The text rules know an option by: its own, or while it is blank the one
  // it had.
  function knownText(o) {
    return isBlank(o.text) && typeof o.formerText === 'string' ? o.formerText : o.text;
  }

  function defaultOptions() {
    return [
      { text: 'Option 1', selected: false, price: '', email: '' },
      { text: 'Option 2', selected: false, price: '', email: '' },
      { text: 'Option 3', selected: false, price: '', email: '' }
    ];
  }

  function normalizeRule(raw) {
    if (!raw || typeof raw !== 'object') { return null; }
    var text = util.toLine(raw.text, 4000).trim();
    var tree = raw.tree && typeof raw.tree === 'object' ? raw.tree : null;
    if (text === '' || !tree || !(tree.element || tree.set)) { return null; }
    return { text: text, tree: util.deepCopy(tree) };
  }

  // Builds a clean element of the given type from any value. The id is kept
  // only when it has the editor's own form; the caller makes it unique.
  function normalizeElement(raw, typeHint) {
    var r = raw && typeof raw === 'object' ? raw : {};
    var type = isType(r.type) ? r.type : typeHint;
    if (!isType(type)) { return null; }
    var t = TYPES[type];
    var el = {
      id: typeof r.id === 'string' && /^e\d{1,9}$/.test(r.id) ? r.id : '',
      type: type,
      label: util.toLine(r.label !== undefined ? r.label : defaultLabel(type), 500),
      help: util.toLine(r.help, 1000),
      style: {
        width: r.style && r.style.width === 'half' ? 'half' : 'full',
        background: util.safeImageName(r.style && r.style.background)
      }
    };
    if (t.data) {
      el.name = typeof r.name === 'string' ? util.toLine(r.name, 200).trim() : '';
      el.required = bool(r.required);
      el.rule = normalizeRule(r.rule);
      var v = r.validation && typeof r.validation === 'object' ? r.validation : {};
      el.validation = { message: util.toLine(v.message, 500) };
      if (t.lengths) {
        el.validation.minLength = numberText(v.minLength, 'count');
        el.validation.maxLength = numberText(v.maxLength, 'count');
      }
      if (t.pattern) {
        el.validation.pattern = util.toLine(v.pattern, 500);
      }
      if (t.range) {
        el.validation.min = numberText(v.min, t.range);
        el.validation.max = numberText(v.max, t.range);
        if (t.range === 'number') {
          el.validation.step = numberText(v.step, 'number');
        }
      }
    }
    if (t.placeholder) { el.placeholder = util.toLine(r.placeholder, 500); }
    if (t.defaultValue) {
      el.defaultValue = type === 'textarea' ? util.toText(r.defaultValue, 5000)
        : util.toLine(r.defaultValue, 1000);
    }
    if (t.options) {
      var list = Array.isArray(r.options) ? r.options.slice(0, MAX_OPTIONS).map(normalizeOption)
        : defaultOptions();
      if (!t.multi) {
        // A single-choice element can start with at most one choice made.
        var seen = false;
        list.forEach(function (o) {
          if (o.selected) {
            if (seen) { o.selected = false; }
            seen = true;
          }
        });
      }
      el.options = list;
      if (t.contactList) { el.contactList = bool(r.contactList); }
    }
    if (type === 'listbox') {
      el.multiple = r.multiple === undefined ? true : bool(r.multiple);
      if (!el.multiple) {
        var first = false;
        el.options.forEach(function (o) {
          if (o.selected) {
            if (first) { o.selected = false; }
            first = true;
          }
        });
      }
    }
    if (t.payment) {
      var p = r.payment && typeof r.payment === 'object' ? r.payment : {};
      el.payment = {
        mode: t.payment.indexOf(p.mode) >= 0 ? p.mode : '',
        quantityOf: typeof p.quantityOf === 'string' ? util.toLine(p.quantityOf, 200).trim() : '',
        invoiceText: util.toLine(p.invoiceText, 500)
      };
    }
    if (t.file) {
      var f = r.file && typeof r.file === 'object' ? r.file : {};
      el.file = {
        extensions: normalizeExtensions(f.extensions),
        maxSizeMb: numberText(f.maxSizeMb, 'count'),
        attachToMail: bool(f.attachToMail),
        storeInDatabase: bool(f.storeInDatabase)
      };
    }
    if (t.data && purpose.canHavePurpose(type)) { purpose.read(r, el); }
    if (type === 'statictext') {
      el.text = util.toText(r.text !== undefined ? r.text : 'Write your text here.', 10000);
      el.heading = bool(r.heading);
    }
    if (type === 'image') {
      var im = r.image && typeof r.image === 'object' ? r.image : {};
      el.image = {
        src: util.safeImageName(im.src),
        alt: util.toLine(im.alt, 500),
        width: numberText(im.width, 'count')
      };
    }
    if (type === 'submit') {
      el.buttonText = util.toLine(r.buttonText !== undefined ? r.buttonText : 'Submit', 200);
    }
    return el;
  }

  // "jpg, .PNG pdf" -> "jpg,png,pdf"
  function normalizeExtensions(text) {
    var parts = util.toLine(text, 500).toLowerCase().split(/[\s,;]+/);
    var out = [];
    parts.forEach(function (p) {
      var e = p.replace(/^\.+/, '');
      if (/^[a-z0-9]{1,10}$/.test(e) && out.indexOf(e) < 0) { out.push(e); }
    });
    return out.join(',');
  }

  function defaultLabel(type) {
    switch (type) {
      case 'text': return 'Text';
      case 'textarea': return 'Message';
      case 'password': return 'Password';
      case 'number': return 'Number';
      case 'dropdown': return 'Choose one';
      case 'radiogroup': return 'Choose one';
      case 'checkbox': return 'Choose any';
      case 'fileupload': return 'Attach a file';
      case 'email': return 'Email';
      case 'url': return 'Website';
      case 'date': return 'Date';
      case 'listbox': return 'Choose from the list';
      case 'tel': return 'Phone';
      default: return '';
    }
  }

  function createElement(type) {
    return normalizeElement({ type: type }, type);
  }

  function normalizeForm(raw) {
    var f = raw && typeof raw === 'object' ? raw : {};
    return {
      title: util.toLine(f.title, 500),
      description: util.toText(f.description, 5000),
      labelPosition: f.labelPosition === 'left' ? 'left' : 'top',
      // "h2" keeps the title below the main heading of a page the form is
      // put into; a page of its own has the title as its main heading.
      titleLevel: f.titleLevel === 'h2' ? 'h2' : 'h1',
      background: util.safeImageName(f.background)
    };
  }

  return {
    TYPES: TYPES,
    TYPE_ORDER: TYPE_ORDER,
    NAME_STEMS: NAME_STEMS,
    isType: isType,
    info: info,
    isDataType: isDataType,
    getFieldType: getFieldType,
    normalizeElement: normalizeElement,
    normalizeOption: normalizeOption,
    knownText: knownText,
    isBlank: isBlank,
    normalizeExtensions: normalizeExtensions,
    normalizeForm: normalizeForm,
    createElement: createElement,
    defaultLabel: defaultLabel
  };
}));
