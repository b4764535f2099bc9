/* global Intl */
/*
 * Runtime of a published Quorvel form.
 *
 * Reads the form's rules (window.QV_FORM_RULES, from validation_data.js),
 * shows and hides the fields that have a condition, and checks the fields
 * before the form is sent. Without this script the form still works: the
 * markup carries the basic HTML checks (required, type, min, max, pattern).
 *
 * Where the form shows prices, it keeps the order's total beside the
 * button current, counted as the server application counts it.
 *
 * The checks themselves are plain functions so they can be tested apart
 * from any page.
 */
(function (root, factory) {
  'use strict';
  var api = factory();
  if (typeof module === 'object' && module.exports) {
    module.exports = api;
  } else {
    root.QVForm = api;
    if (root.document) {
      if (root.document.readyState === 'loading') {
        root.document.addEventListener('DOMContentLoaded', function () {
          api.initAll(root.document, root.QV_FORM_RULES);
        });
      } else {
        api.initAll(root.document, root.QV_FORM_RULES);
      }
    }
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  var MESSAGES = {
    required: 'This field is required.',
    choose: 'Please choose an option.',
    tick: 'Please tick this box to continue.',
    email: 'Please enter a valid email address.',
    url: 'Please enter a web address starting with http:// or https://.',
    number: 'Please enter a number.',
    step: 'Please enter a value in steps of %s.',
    date: 'Please enter a date as %s.',
    tel: 'Please enter a valid phone number.',
    min: 'Please enter a value of at least %s.',
    max: 'Please enter a value of at most %s.',
    minlength: 'Please enter at least %s characters.',
    maxlength: 'Please enter at most %s characters.',
    pattern: 'Please match the requested format.',
    filetype: 'Please choose a file of type: %s.',
    filesize: 'The file is too large (at most %s MB).',
    choice: 'Please choose one of the offered options.'
  };

  function fmt(key, arg) {
    return MESSAGES[key].replace('%s', String(arg));
  }

  // The server application's rule for an address: printable ASCII only
  // (its mail function cannot ask for SMTPUTF8), no header syntax and no
  // "=?", which mail programs would decode as an encoded word. The page
  // refuses what the server would refuse, with the same message.
  var EMAIL_RE = /^[^\s@<>(),;:"[\]\\]+@[^\s@<>(),;:"[\]\\]+\.[^\s@<>(),;:"[\]\\]{2,}$/;
  var PRINTABLE_ASCII_RE = /^[\x21-\x7E]+$/;
  // Every label of the domain has a name ("example.org." is refused).
  var DOMAIN_LABELS_RE = /@[^.]+(\.[^.]+)+$/;

  function isEmail(v) {
    return v.length <= 254 && v.indexOf('=?') < 0 && PRINTABLE_ASCII_RE.test(v) &&
      EMAIL_RE.test(v) && DOMAIN_LABELS_RE.test(v);
  }

  var URL_RE = /^https?:\/\/[^\s/$.?#][^\s]*$/i;
  var DATE_RE = /^(\d{4})-(\d{2})-(\d{2})$/;
  var TEL_RE = /^[+]?[0-9 ()./-]{3,30}$/;

  // How a date field shows its date to the person: the browser writes the
  // date of its language ("MM/DD/YYYY" in American English), while the
  // value it sends is always "YYYY-MM-DD".
  function datePattern(locale) {
    try {
      var parts = new Intl.DateTimeFormat(locale || undefined, {
        year: 'numeric', month: '2-digit', day: '2-digit'
      }).formatToParts(new Date(2001, 10, 22));
      var names = { year: 'YYYY', month: 'MM', day: 'DD' };
      var out = parts.map(function (p) {
        return names[p.type] || (p.type === 'literal' ? p.value : '');
      }).join('');
      return /YYYY/.test(out) && /MM/.test(out) && /DD/.test(out) ? out : 'YYYY-MM-DD';
    } catch (ignored) {
      return 'YYYY-MM-DD';
    }
  }

  // A date as the browser gives it ("YYYY-MM-DD"), or typed in the shown
  // pattern where the browser offers no date field; "" when it is no date.
  function isoDate(text, pattern) {
    var s = String(text).trim();
    if (isDate(s)) { return s; }
    var order = [];
    var source = String(pattern || '').replace(/YYYY|MM|DD|[^YMD]+/g, function (t) {
      if (t === 'YYYY') { order.push('y'); return '(\\d{4})'; }
      if (t === 'MM' || t === 'DD') { order.push(t.charAt(0).toLowerCase()); return '(\\d{1,2})'; }
      return '\\D+';
    });
    if (order.length !== 3) { return ''; }
    var m = new RegExp('^' + source + '$').exec(s);
    if (!m) { return ''; }
    var v = {};
    order.forEach(function (k, i) { v[k] = m[i + 1]; });
    var iso = v.y + '-' + ('0' + v.m).slice(-2) + '-' + ('0' + v.d).slice(-2);
    return isDate(iso) ? iso : '';
  }

  // A date of the rules ("YYYY-MM-DD") as the field shows dates, so that a
  // limit reads the way the person is asked to write it.
  function dateAsShown(iso, pattern) {
    var m = DATE_RE.exec(String(iso));
    if (!m) { return String(iso); }
    return String(pattern).replace(/YYYY|MM|DD/g, function (t) {
      return t === 'YYYY' ? m[1] : (t === 'MM' ? m[2] : m[3]);
    });
  }

  function isDate(s) {
    var m = DATE_RE.exec(s);
    if (!m) { return false; }
    var d = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3]));
    return d.getUTCFullYear() === +m[1] && d.getUTCMonth() === +m[2] - 1 &&
      d.getUTCDate() === +m[3];
  }

  // The whole value against the pattern, read as the browser's own pattern
  // check reads it (which this script stands in for): in the Unicode mode,
  // where "\u{1F600}" and "\p{L}" mean what they say and a character
  // beyond U+FFFF is one; a pattern that mode refuses (such as "\-") in the
  // older mode. The server application reads it the same two ways.
  function patternMatches(pattern, value) {
    var source = '^(?:' + pattern + ')$';
    var expression = compiled(source, 'u') || compiled(source, '');
    // A pattern the browser cannot read checks nothing.
    return expression ? expression.test(value) : true;
  }

  function compiled(source, flags) {
    try {
      return new RegExp(source, flags);
    } catch (ignored) {
      return null;
    }
  }

  // Checks one field. values: the submitted texts (several for checkboxes
  // and list boxes); files: [{name, size}] for uploads; datePattern: how
  // the page shows dates ("YYYY-MM-DD" when not given). Returns the message
  // to show, or "" when the field is fine.
  function checkField(rule, values, files, datePatternShown) {
    var problem = firstProblem(rule, values || [], files || [],
      datePatternShown || 'YYYY-MM-DD');
    if (problem === '') { return ''; }
    return rule.message ? rule.message : problem;
  }

  function firstProblem(rule, values, files, shownDate) {
    var type = rule.type;
    if (type === 'fileupload') {
      if (files.length === 0) { return rule.required ? MESSAGES.required : ''; }
      for (var f = 0; f < files.length; f += 1) {
        var name = String(files[f].name || '');
        var dot = name.lastIndexOf('.');
        var ext = dot >= 0 ? name.slice(dot + 1).toLowerCase() : '';
        if (rule.extensions && rule.extensions.length && rule.extensions.indexOf(ext) < 0) {
          return fmt('filetype', rule.extensions.join(', '));
        }
        if (rule.maxsize && files[f].size > rule.maxsize) {
          return fmt('filesize', Math.round(rule.maxsize / 1048576));
        }
      }
      return '';
    }
    var filled = values.filter(function (v) { return String(v) !== ''; });
    if (filled.length === 0) {
      if (!rule.required) { return ''; }
      // A single box to tick is a consent, not a choice among options.
      if (rule.type === 'checkbox' && !rule.multiple && rule.values && rule.values.length === 1) {
        return MESSAGES.tick;
      }
      return rule.values && rule.values.length ? MESSAGES.choose : MESSAGES.required;
    }
    if (rule.values && rule.values.length) {
      for (var i = 0; i < filled.length; i += 1) {
        if (rule.values.indexOf(filled[i]) < 0) { return MESSAGES.choice; }
      }
      return '';
    }
    var v = String(filled[0]);
    if (rule.minlength && v.length < rule.minlength) { return fmt('minlength', rule.minlength); }
    if (rule.maxlength && v.length > rule.maxlength) { return fmt('maxlength', rule.maxlength); }
    if (type === 'email' && !isEmail(v)) { return MESSAGES.email; }
    if (type === 'url' && !URL_RE.test(v)) { return MESSAGES.url; }
    if (type === 'tel' && !TEL_RE.test(v)) { return MESSAGES.tel; }
    if (type === 'number') {
      if (!/^-?\d+(\.\d+)?$/.test(v.trim())) { return MESSAGES.number; }
      var n = parseFloat(v);
      if (rule.min !== undefined && n < Number(rule.min)) { return fmt('min', rule.min); }
      if (rule.max !== undefined && n > Number(rule.max)) { return fmt('max', rule.max); }
      if (rule.step) {
        var base = rule.min !== undefined ? Number(rule.min) : 0;
        var steps = (n - base) / rule.step;
        if (Math.abs(steps - Math.round(steps)) > 1e-9) { return fmt('step', rule.step); }
      }
    }
    if (type === 'date') {
      var iso = isoDate(v, shownDate);
      if (!iso) { return fmt('date', shownDate); }
      if (rule.min && iso < rule.min) { return fmt('min', dateAsShown(rule.min, shownDate)); }
      if (rule.max && iso > rule.max) { return fmt('max', dateAsShown(rule.max, shownDate)); }
    }
    if (rule.pattern && !patternMatches(rule.pattern, v)) { return MESSAGES.pattern; }
    return '';
  }

  // A condition tree: {element: {name, operator, value}} or
  // {set: {rule1, operator, rule2}}; values(name) gives a field's texts.
  function evaluateRule(tree, values) {
    if (!tree || typeof tree !== 'object') { return true; }
    if (tree.element) {
      var hit = (values(tree.element.name) || []).indexOf(tree.element.value) >= 0;
      return tree.element.operator === 'is_not' ? !hit : hit;
    }
    if (tree.set) {
      var a = evaluateRule(tree.set.rule1, values);
      var b = evaluateRule(tree.set.rule2, values);
      return tree.set.operator === 'or' ? (a || b) : (a && b);
    }
    return true;
  }

  // Which fields are shown. A hidden field counts as empty for the rules of
  // the others, so conditions that depend on each other settle in a few
  // rounds; the rounds are bounded in case they never settle.
  function visibleFields(rules, rawValues) {
    var hidden = {};
    var list = rules || [];
    for (var round = 0; round <= list.length; round += 1) {
      var changed = false;
      for (var i = 0; i < list.length; i += 1) {
        var r = list[i];
        var show = evaluateRule(r.rule, function (name) {
          return hidden[name] ? [] : rawValues(name);
        });
        if (hidden[r.name] !== !show) {
          hidden[r.name] = !show;
          changed = true;
        }
      }
      if (!changed) { break; }
    }
    return hidden;
  }

  // ------------------------------------------------------------ the page

  function controlsOf(form, name) {
    var list = [];
    var els = form.elements;
    for (var i = 0; i < els.length; i += 1) {
      var n = els[i].name;
      if (n === name || n === name + '[]') { list.push(els[i]); }
    }
    return list;
  }

  function valuesOf(form, name) {
    var out = [];
    controlsOf(form, name).forEach(function (c) {
      if (c.type === 'checkbox' || c.type === 'radio') {
        if (c.checked) { out.push(c.value); }
      } else if (c.tagName === 'SELECT') {
        for (var i = 0; i < c.options.length; i += 1) {
          if (c.options[i].selected && c.options[i].value !== '') { out.push(c.options[i].value); }
        }
      } else if (c.type !== 'file') {
        out.push(c.value);
      }
    });
    return out;
  }

  function filesOf(form, name) {
    var out = [];
    controlsOf(form, name).forEach(function (c) {
      if (c.type === 'file' && c.files) {
        for (var i = 0; i < c.files.length; i += 1) {
          out.push({ name: c.files[i].name, size: c.files[i].size });
        }
      }
    });
    return out;
  }

  function wrapperOf(doc, name) {
    return doc.getElementById('qv-field-' + name);
  }

  function showError(doc, form, name, message) {
    var wrap = wrapperOf(doc, name);
    if (!wrap) { return; }
    var id = 'qvf-' + name + ':error';
    var box = doc.getElementById(id);
    if (message) {
      if (!box) {
        box = doc.createElement('p');
        box.className = 'qv-error';
        box.id = id;
        box.setAttribute('role', 'alert');
        wrap.appendChild(box);
      }
      box.textContent = message;
      wrap.classList.add('qv-has-error');
    } else if (box) {
      box.parentNode.removeChild(box);
      wrap.classList.remove('qv-has-error');
    }
    controlsOf(form, name).forEach(function (c) {
      if (message) {
        c.setAttribute('aria-invalid', 'true');
        var d = (c.getAttribute('aria-describedby') || '').split(' ').filter(Boolean);
        if (d.indexOf(id) < 0) { d.push(id); c.setAttribute('aria-describedby', d.join(' ')); }
      } else {
        c.removeAttribute('aria-invalid');
        var rest = (c.getAttribute('aria-describedby') || '').split(' ').filter(function (x) {
          return x && x !== id;
        });
        if (rest.length) {
          c.setAttribute('aria-describedby', rest.join(' '));
        } else {
          c.removeAttribute('aria-describedby');
        }
      }
    });
  }

  // ------------------------------------------------------------ prices

  // A price or amount in whole cents, as the server reads it; null when
  // the text is none.
  function cents(text) {
    var m = /^(\d{1,9})(?:[.,](\d{1,2}))?$/.exec(String(text).trim());
    if (!m) { return null; }
    return parseInt(m[1], 10) * 100 + (m[2] ? parseInt((m[2] + '0').slice(0, 2), 10) : 0);
  }

  function money(c, symbol, currency) {
    var rest = c % 100;
    return (symbol !== '' ? symbol : currency + ' ') + Math.floor(c / 100) + '.' +
      (rest < 10 ? '0' : '') + rest;
  }

  // The order's total: the fixed price and each chosen option's price,
  // each times its quantity (1 while its quantity field is empty or not a
  // whole number), and the amounts entered. order: {fixed, chosen:
  // [{name, cents}], quantities: {name or "": whole number}, amounts:
  // [texts]}.
  function orderTotal(order) {
    var q = order.quantities || {};
    function quantity(name) {
      var k = String(name).toLowerCase();
      return Object.prototype.hasOwnProperty.call(q, k) ? q[k] : 1;
    }
    var total = order.fixed > 0 ? order.fixed * quantity('') : 0;
    (order.chosen || []).forEach(function (c) { total += c.cents * quantity(c.name); });
    (order.amounts || []).forEach(function (a) { total += cents(a) || 0; });
    return total;
  }

  // What the page's controls say of the order; disabled controls (hidden
  // by a condition) are neither sent nor charged.
  function orderOf(form, out) {
    var order = {
      fixed: parseInt(out.getAttribute('data-qv-fixed'), 10) || 0,
      chosen: [], quantities: {}, amounts: []
    };
    var els = form.elements;
    for (var i = 0; i < els.length; i += 1) {
      var c = els[i];
      if (c.disabled) { continue; }
      var name = String(c.name || '').replace(/\[\]$/, '');
      if (c.hasAttribute('data-qv-quantity-of')) {
        var v = String(c.value).trim();
        if (/^\d{1,6}$/.test(v) && Number(v) <= 100000) {
          order.quantities[c.getAttribute('data-qv-quantity-of').toLowerCase()] = Number(v);
        }
      } else if (c.hasAttribute('data-qv-amount')) {
        order.amounts.push(c.value);
      } else if (c.hasAttribute('data-qv-price') && c.checked) {
        order.chosen.push({ name: name, cents: Number(c.getAttribute('data-qv-price')) });
      } else if (c.tagName === 'SELECT') {
        for (var j = 0; j < c.options.length; j += 1) {
          var o = c.options[j];
          if (o.selected && o.hasAttribute('data-qv-price')) {
            order.chosen.push({ name: name, cents: Number(o.getAttribute('data-qv-price')) });
          }
        }
      }
    }
    return order;
  }

  function showTotal(doc, form) {
    var out = doc.getElementById('qv-total-amount');
    if (!out || !form.contains(out)) { return; }
    var text = money(orderTotal(orderOf(form, out)), out.getAttribute('data-qv-symbol') || '',
      out.getAttribute('data-qv-currency') || 'USD');
    // Only a real change is announced.
    if (out.textContent !== text) { out.textContent = text; }
  }

  function hasBadInput(form, name) {
    return controlsOf(form, name).some(function (c) {
      return c.validity !== undefined && c.validity.badInput === true;
    });
  }

  function init(doc, form, data) {
    var rules = data && Array.isArray(data.fields) ? data : { fields: [], rules: [] };
    var byName = {};
    rules.fields.forEach(function (f) { byName[f.name] = f; });
    var hidden = {};
    var tried = false;
    var view = doc.defaultView;
    var shownDate = datePattern(view && view.navigator ? view.navigator.language : undefined);

    function applyRules() {
      hidden = visibleFields(rules.rules || [], function (name) { return valuesOf(form, name); });
      Object.keys(hidden).forEach(function (name) {
        var wrap = wrapperOf(doc, name);
        if (!wrap) { return; }
        wrap.hidden = hidden[name];
        wrap.classList.toggle('qv-hidden-by-rule', hidden[name]);
        // Disabled controls are neither checked nor sent.
        controlsOf(form, name).forEach(function (c) { c.disabled = hidden[name]; });
      });
    }

    function checkOne(name) {
      var rule = byName[name];
      if (!rule || hidden[name]) {
        showError(doc, form, name, '');
        return true;
      }
      // A date or number the browser could not read arrives empty: the
      // person still has to hear what to type.
      var message = hasBadInput(form, name) && (rule.type === 'date' || rule.type === 'number')
        ? (rule.message || (rule.type === 'date' ? fmt('date', shownDate) : MESSAGES.number))
        : checkField(rule, valuesOf(form, name), filesOf(form, name), shownDate);
      showError(doc, form, name, message);
      return message === '';
    }

    form.noValidate = true;
    applyRules();
    showTotal(doc, form);
    // The server turns away a form sent sooner after loading than a person
    // could fill it in. A page it sent back with errors carries the time
    // already spent, so the count goes on from the first opening.
    var openedAt = Date.now();
    var elapsedField = form.querySelector('input[name="_qv_elapsed"]');
    var spentBefore = elapsedField && /^\d{1,12}$/.test(elapsedField.value)
      ? Number(elapsedField.value) : 0;

    form.addEventListener('change', function (ev) {
      applyRules();
      showTotal(doc, form);
      var name = ev.target && ev.target.name ? ev.target.name.replace(/\[\]$/, '') : '';
      if (tried && name) { checkOne(name); }
    });
    form.addEventListener('input', function (ev) {
      showTotal(doc, form);
      var name = ev.target && ev.target.name ? ev.target.name.replace(/\[\]$/, '') : '';
      if (tried && name) { checkOne(name); }
    });
    form.addEventListener('submit', function (ev) {
      tried = true;
      applyRules();
      var firstBad = null;
      rules.fields.forEach(function (f) {
        if (!checkOne(f.name) && !firstBad) { firstBad = f.name; }
      });
      if (firstBad) {
        ev.preventDefault();
        var c = controlsOf(form, firstBad)[0];
        if (c && c.focus) { c.focus(); }
        return;
      }
      if (form.getAttribute('data-qv-preview') === '1') {
        ev.preventDefault();
        var note = doc.getElementById('qv-preview-note');
        if (!note) {
          note = doc.createElement('p');
          note.id = 'qv-preview-note';
          note.className = 'qv-preview-note';
          note.setAttribute('role', 'status');
          form.appendChild(note);
        }
        note.textContent = 'All fields are valid. This is a preview, so the form was not sent.';
        return;
      }
      // A browser without date fields sent the date as typed: the server
      // reads "YYYY-MM-DD", and words its messages in the shown format.
      var hasDates = false;
      rules.fields.forEach(function (f) {
        if (f.type !== 'date') { return; }
        hasDates = true;
        controlsOf(form, f.name).forEach(function (c) {
          var iso = c.type !== 'date' && c.value ? isoDate(c.value, shownDate) : '';
          if (iso) { c.value = iso; }
        });
      });
      if (hasDates) {
        var format = form.querySelector('input[name="_qv_date_format"]');
        if (!format) {
          format = doc.createElement('input');
          format.type = 'hidden';
          format.name = '_qv_date_format';
          form.appendChild(format);
        }
        format.value = shownDate;
      }
      if (elapsedField) {
        elapsedField.value = String(spentBefore + Math.max(0, Date.now() - openedAt));
      }
      var buttons = form.querySelectorAll('button[type="submit"], input[type="submit"]');
      for (var i = 0; i < buttons.length; i += 1) { buttons[i].disabled = true; }
    });
  }

  function initAll(doc, data) {
    var forms = doc.querySelectorAll('form.qv-form');
    for (var i = 0; i < forms.length; i += 1) {
      if (!forms[i].getAttribute('data-qv-ready')) {
        forms[i].setAttribute('data-qv-ready', '1');
        init(doc, forms[i], data);
      }
    }
  }

  return {
    MESSAGES: MESSAGES,
    checkField: checkField,
    evaluateRule: evaluateRule,
    visibleFields: visibleFields,
    isDate: isDate,
    isoDate: isoDate,
    datePattern: datePattern,
    cents: cents,
    money: money,
    orderTotal: orderTotal,
    initAll: initAll
  };
}));
