/*
 * Fills and sends an exported form as a visitor does: values go into the
 * controls with the events a browser fires, the form is sent with a click on
 * its button, and the messages the form shows are read back.
 *
 * One expression, evaluated by the test once the exported page has loaded.
 */
(function (win) {
  'use strict';
  var doc = win.document;

  function fire(node, type) {
    node.dispatchEvent(new win.Event(type, { bubbles: true }));
  }

  function controls(form, name) {
    return Array.prototype.filter.call(form.elements, function (c) {
      return c.name === name || c.name === name + '[]';
    });
  }

  // values: {name: text or [texts]}. Choices are picked by their value.
  win.qvf_fill = function (json) {
    var form = doc.querySelector('form.qv-form');
    if (!form) { return 'no form'; }
    var values = JSON.parse(json);
    var missing = [];
    Object.keys(values).forEach(function (name) {
      var wanted = [].concat(values[name]);
      var list = controls(form, name);
      if (list.length === 0) { missing.push(name); return; }
      list.forEach(function (c) {
        if (c.type === 'checkbox' || c.type === 'radio') {
          var on = wanted.indexOf(c.value) >= 0;
          if (c.checked !== on) { c.click(); }
        } else if (c.tagName === 'SELECT') {
          Array.prototype.forEach.call(c.options, function (o) { o.selected = wanted.indexOf(o.value) >= 0; });
          fire(c, 'change');
        } else {
          c.focus();
          c.value = wanted[0];
          fire(c, 'input');
          fire(c, 'change');
          c.blur();
        }
      });
    });
    return missing.length ? 'no control for ' + missing.join(', ') : 'ok';
  };

  win.qvf_submit = function () {
    var button = doc.querySelector('form.qv-form button[type=submit]');
    if (!button) { return 'no submit button'; }
    button.click();
    return 'ok';
  };

  // The messages shown beside the fields, by field name.
  win.qvf_errors = function () {
    var out = {};
    Array.prototype.forEach.call(doc.querySelectorAll('.qv-field .qv-error'), function (e) {
      var wrap = e.closest('.qv-field');
      out[wrap.getAttribute('data-qv-name') || wrap.id] = e.textContent;
    });
    return JSON.stringify(out);
  };

  return 'ready';
}(window))
