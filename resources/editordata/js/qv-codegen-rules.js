/*
 * What the page hands the application about the form's fields: the rules
 * the published page and the server application read (validation, prices,
 * conditions) and the lists of element names the settings window offers.
 * Part of the code generator (qv-codegen.js re-exports all of it).
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'), require('./qv-elements.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.codegenRules = factory(root.QV.util, root.QV.elements);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util, elements) {
  'use strict';

  // ------------------------------------------------------------------ rules
  //
  // What the server application reads from its configuration file. All
  // three are JSON objects keyed by the element name in lower case (names
  // are unique regardless of case); every entry repeats the name as typed.
  //
  // "rules" (validation): {name, type (text, textarea, password, number,
  //   dropdown, radiogroup, checkbox, fileupload, email, url, date, listbox,
  //   tel), label, required, values: [option texts; empty for free input],
  //   and where set: multiple (the field sends a list, posted as name[]),
  //   minlength, maxlength, min, max, step, pattern (matched against the
  //   whole value), message (shown instead of the standard texts),
  //   extensions: [lower case, no dot], maxsize (bytes), attach, database
  //   (upload options), contacts: {option text: address scrambled by the
  //   application's obfuscation}, id: the element's id, which stays with
  //   it through renames}.
  // "payment_rules": {name, type: "options" | "quantity" | "amount", label,
  //   invoicetext, prices: {option text: "12.50"} for options,
  //   quantity_of: name of the priced element ("" for the form's fixed
  //   price) for quantity; amount: the visitor's entry is the price}.
  // "conditional_rules": {name, text, rule: {"element": {name, operator
  //   ("is" | "is_not"), value}} or {"set": {rule1, operator ("and" |
  //   "or"), rule2}}}; an element whose rule does not hold is hidden and
  //   disabled in the page, so it is neither sent nor checked.

  function optionTexts(el) {
    return el.options ? el.options.map(function (o) { return o.text; }) : [];
  }

  function isMultiple(el) {
    return (el.type === 'checkbox' && el.options.length !== 1) ||
      (el.type === 'listbox' && el.multiple);
  }

  function numberOrText(el, v) {
    if (v === '' || v === undefined) { return undefined; }
    return el.type === 'number' ? Number(v) : v;
  }

  // One entry per data element, in form order; shared by the three rule
  // texts that describe fields.
  function fieldRule(el) {
    var v = el.validation || {};
    var r = {
      name: el.name,
      type: el.type,
      label: el.label,
      required: el.required === true,
      values: optionTexts(el)
    };
    if (isMultiple(el)) { r.multiple = true; }
    if (v.minLength) { r.minlength = Number(v.minLength); }
    if (v.maxLength) { r.maxlength = Number(v.maxLength); }
    if (v.min) { r.min = numberOrText(el, v.min); }
    if (v.max) { r.max = numberOrText(el, v.max); }
    if (v.step) { r.step = Number(v.step); }
    if (v.pattern) { r.pattern = v.pattern; }
    if (v.message) { r.message = v.message; }
    if (el.file) {
      r.extensions = el.file.extensions ? el.file.extensions.split(',') : [];
      if (el.file.maxSizeMb) { r.maxsize = Number(el.file.maxSizeMb) * 1024 * 1024; }
    }
    return r;
  }

  function dataElements(model) {
    return model.elements.filter(function (el) { return elements.isDataType(el.type); });
  }

  // The project's own copy: keyed by lower-case name like the server's.
  function projectValidation(model) {
    var out = {};
    dataElements(model).forEach(function (el) { out[util.nameKey(el.name)] = fieldRule(el); });
    return out;
  }

  // The server's copy adds what only the server acts on. obfuscate(text)
  // scrambles the contact-list addresses, which the server restores.
  function serverValidation(model, obfuscate) {
    var scramble = typeof obfuscate === 'function' ? obfuscate : function (s) { return s; };
    var out = {};
    dataElements(model).forEach(function (el) {
      var r = fieldRule(el);
      // The element's own id, which a page of an earlier export names its
      // fields by (the page's "_qv_fields").
      if (el.id) { r.id = el.id; }
      if (el.file) {
        r.attach = el.file.attachToMail === true;
        r.database = el.file.storeInDatabase === true;
      }
      if (el.contactList) {
        r.contacts = {};
        el.options.forEach(function (o) {
          var scrambled = o.email ? String(scramble(o.email) || '') : '';
          if (scrambled) { r.contacts[o.text] = scrambled; }
        });
      }
      out[util.nameKey(el.name)] = r;
    });
    return out;
  }

  function clientRules(model) {
    return {
      version: 1,
      fields: dataElements(model).map(fieldRule),
      rules: dataElements(model).filter(function (el) { return el.rule; }).map(function (el) {
        return { name: el.name, rule: el.rule.tree };
      })
    };
  }

  function clientValidationScript(model) {
    return '/* Rules of this form, read by common/js/qvform.js. */\n' +
      'window.QV_FORM_RULES = ' + util.jsonForScript(clientRules(model)) + ';\n';
  }

  function paymentRules(model) {
    var out = {};
    dataElements(model).forEach(function (el) {
      if (!el.payment || !el.payment.mode) { return; }
      var r = {
        name: el.name,
        type: el.payment.mode,
        label: el.label,
        invoicetext: el.payment.invoiceText || el.label
      };
      if (el.payment.mode === 'options') {
        r.prices = {};
        el.options.forEach(function (o) { if (o.price !== '') { r.prices[o.text] = o.price; } });
      } else if (el.payment.mode === 'quantity') {
        r.quantity_of = el.payment.quantityOf;
      }
      out[util.nameKey(el.name)] = r;
    });
    return out;
  }

  function conditionalRules(model) {
    var out = {};
    dataElements(model).forEach(function (el) {
      if (el.rule) {
        out[util.nameKey(el.name)] = { name: el.name, rule: el.rule.tree, text: el.rule.text };
      }
    });
    return out;
  }

  // ------------------------------------------------------- name queries

  function listText(names) {
    return '[' + names.join(',') + ']';
  }

  function elementNames(model, withPayments) {
    var names = [];
    dataElements(model).forEach(function (el) {
      names.push(el.name);
      if (withPayments && el.payment && el.payment.mode) {
        names.push(el.name + '_price', el.name + '_invoicetext');
      }
    });
    return listText(names);
  }

  function emailNames(model) {
    return listText(dataElements(model).filter(function (el) { return el.type === 'email'; })
      .map(function (el) { return el.name; }));
  }

  function contactListNames(model) {
    return listText(dataElements(model).filter(function (el) { return el.contactList; })
      .map(function (el) { return el.name; }));
  }

  // Which element types can feed a mailing-list field of a given type.
  var MAILING_TYPES = {
    email: ['email', 'text'],
    text: ['text', 'textarea', 'email', 'url', 'tel', 'number', 'date', 'dropdown', 'radiogroup'],
    number: ['number', 'text'],
    phone: ['tel', 'text'],
    date: ['date', 'text'],
    birthday: ['date', 'text'],
    url: ['url', 'text'],
    website: ['url', 'text'],
    imageurl: ['url', 'text'],
    zip: ['text', 'number'],
    address: ['text', 'textarea', 'dropdown'],
    dropdown: ['dropdown', 'radiogroup', 'listbox'],
    radio: ['radiogroup', 'dropdown', 'listbox'],
    checkboxes: ['checkbox', 'listbox'],
    hidden: ['text', 'dropdown', 'radiogroup', 'checkbox', 'listbox']
  };

  var MAILING_CREATE = {
    email: 'email', phone: 'tel', number: 'number', date: 'date', birthday: 'date', url: 'url',
    website: 'url', imageurl: 'url', dropdown: 'dropdown', radio: 'radiogroup',
    checkboxes: 'checkbox', zip: 'text', address: 'text', text: 'text'
  };

  function mailingCandidates(model, fieldType) {
    var t = String(fieldType || '').toLowerCase();
    var types = MAILING_TYPES[t] || ['text'];
    return dataElements(model).filter(function (el) { return types.indexOf(el.type) >= 0; })
      .map(function (el) { return el.name; }).join('|');
  }

  // The conditions a mailing list's subscribe and unsubscribe rules can
  // name, one per choice the visitor makes: "name=option" holds when that
  // option is picked or ticked, the bare name when any of the element's
  // options is. The server tests them as written (qvapp/inc/mailinglist.php).
  // The application splits the answer at "|", so an option whose text holds
  // one cannot be offered; a blank one is nothing a visitor picks.
  function subscribeElements(model) {
    var offered = [];
    dataElements(model).filter(function (el) {
      return ['checkbox', 'radiogroup', 'dropdown', 'listbox'].indexOf(el.type) >= 0;
    }).forEach(function (el) {
      offered.push(el.name);
      optionTexts(el).forEach(function (text) {
        var condition = el.name + '=' + text;
        if (text.trim() !== '' && text.indexOf('|') < 0 && offered.indexOf(condition) < 0) {
          offered.push(condition);
        }
      });
    });
    return offered.join('|');
  }

  function imagesApplied(model) {
    var list = [];
    function add(n) { if (n && list.indexOf(n) < 0) { list.push(n); } }
    add(model.form.background);
    model.elements.forEach(function (el) {
      if (el.type === 'image') { add(el.image.src || 'image_default.png'); }
      add(el.style.background);
    });
    return list.join('|');
  }

  return {
    MAILING_CREATE: MAILING_CREATE,
    projectValidation: projectValidation,
    serverValidation: serverValidation,
    clientRules: clientRules,
    clientValidationScript: clientValidationScript,
    paymentRules: paymentRules,
    conditionalRules: conditionalRules,
    elementNames: elementNames,
    emailNames: emailNames,
    contactListNames: contactListNames,
    mailingCandidates: mailingCandidates,
    subscribeElements: subscribeElements,
    imagesApplied: imagesApplied
  };
}));
