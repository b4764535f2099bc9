/*
 * Drives the editor page as a user does: clicks on the palette, the toolbar
 * and the canvas, and values typed into the properties with the events a
 * browser fires for them. It also reads back what the user sees (the canvas)
 * and what the page hands out (the form's markup in js_get_html()).
 *
 * The whole file is one expression: the test evaluates it after every load
 * of the page and calls the qvt_* functions it installs. Each answers "ok"
 * or the reason it could not do what it was asked.
 */
(function (win) {
  'use strict';
  var doc = win.document;

  function canvas() {
    var host = doc.querySelector('.qe-canvas-host');
    return host ? host.shadowRoot || host : null;
  }

  function props() {
    return doc.querySelector('.qe-props');
  }

  function fire(node, type) {
    node.dispatchEvent(new win.Event(type, { bubbles: true }));
  }

  function leaveField() {
    if (doc.activeElement && doc.activeElement !== doc.body) { doc.activeElement.blur(); }
  }

  function quoted(text) {
    return '"' + String(text).replace(/["\\]/g, '\\$&') + '"';
  }

  // The element wrapper of a submitted name, or of the first element of a
  // type that has no name ("submit", "statictext", "image").
  function elementNode(root, which) {
    return root.querySelector('[data-qv-name=' + quoted(which) + ']') ||
      root.querySelector('.qv-field.qv-type-' + which.replace(/[^a-z]/g, ''));
  }

  function typeOf(node) {
    var m = /(?:^|\s)qv-type-([a-z]+)/.exec(node.className);
    return m ? m[1] : '';
  }

  function textWithoutMark(node) {
    if (!node) { return ''; }
    var copy = node.cloneNode(true);
    Array.prototype.forEach.call(copy.querySelectorAll('.qv-required-mark'), function (m) { m.remove(); });
    return copy.textContent.trim();
  }

  // What one element shows: its type, name, label (or text, picture,
  // button text), whether it is required, and its controls as
  // "tag:type:name" (options as "option:value").
  function describe(node) {
    var type = typeOf(node);
    var label = textWithoutMark(node.querySelector('.qv-label'));
    if (type === 'statictext') { label = node.textContent.trim(); }
    if (type === 'image') { label = node.querySelector('img').getAttribute('src'); }
    if (type === 'submit') { label = textWithoutMark(node.querySelector('button')); }
    var controls = [];
    Array.prototype.forEach.call(node.querySelectorAll('input, select, textarea, button, option'), function (c) {
      // The designer's own buttons on a selected element are not the form's.
      if (c.closest('.qe-el-tools')) { return; }
      var tag = c.tagName.toLowerCase();
      if (tag === 'option') {
        controls.push('option:' + c.value);
      } else {
        controls.push(tag + ':' + (c.getAttribute('type') || '') + ':' + (c.getAttribute('name') || '') +
          (c.hasAttribute('required') ? ':required' : '') + (c.hasAttribute('multiple') ? ':multiple' : ''));
      }
    });
    return {
      type: type,
      name: node.getAttribute('data-qv-name') || '',
      label: label,
      required: node.classList.contains('qv-is-required'),
      controls: controls
    };
  }

  function describeForm(root) {
    var form = root.querySelector('form.qv-form');
    if (!form) { return []; }
    return Array.prototype.map.call(form.querySelectorAll(':scope > .qv-field'), describe);
  }

  // --------------------------------------------------------------- acting

  win.qvt_add = function (type) {
    var button = doc.querySelector('.qe-palette .qe-palette-item[data-type=' + quoted(type) + ']');
    if (!button) { return 'no palette button for ' + type; }
    button.click();
    return 'ok';
  };

  win.qvt_select = function (which) {
    var node = elementNode(canvas(), which);
    if (!node) { return 'no element ' + which + ' in the canvas'; }
    node.click();
    return node.classList.contains('qe-selected') ||
      elementNode(canvas(), which).classList.contains('qe-selected') ? 'ok' : 'not selected';
  };

  // Clicks the empty area around the form: nothing is selected then.
  win.qvt_unselect = function () {
    doc.querySelector('.qe-canvas-wrap').click();
    return 'ok';
  };

  // Types a value into a property of the selected element (or of the form):
  // the field takes focus, gets the text with an input event, and is left,
  // which fires its change event.
  win.qvt_type = function (key, value) {
    var node = props().querySelector('[data-key=' + quoted(key) + ']');
    if (!node) { return 'no property ' + key; }
    node.focus();
    node.value = value;
    fire(node, 'input');
    fire(node, 'change');
    leaveField();
    return 'ok';
  };

  win.qvt_tick = function (key, on) {
    var box = props().querySelector('input[type=checkbox][data-key=' + quoted(key) + ']');
    if (!box) { return 'no check box ' + key; }
    if (box.disabled) { return 'check box ' + key + ' is disabled'; }
    if (box.checked !== (on === 'true')) { box.click(); }
    return 'ok';
  };

  win.qvt_choose = function (key, value) {
    var select = props().querySelector('select[data-key=' + quoted(key) + ']');
    if (!select) { return 'no choice ' + key; }
    select.value = value;
    if (select.value !== value) { return 'no choice ' + value + ' in ' + key; }
    fire(select, 'change');
    return 'ok';
  };

  // A button of the properties panel, by its text.
  win.qvt_press = function (text) {
    var buttons = props().querySelectorAll('button');
    for (var i = 0; i < buttons.length; i += 1) {
      if (buttons[i].textContent.trim() === text) {
        if (buttons[i].disabled) { return 'button ' + text + ' is disabled'; }
        buttons[i].click();
        return 'ok';
      }
    }
    return 'no button ' + text;
  };

  win.qvt_tool = function (action) {
    var button = doc.querySelector('.qe-toolbar [data-action=' + quoted(action) + ']');
    if (!button) { return 'no tool ' + action; }
    if (button.disabled) { return 'tool ' + action + ' is disabled'; }
    button.click();
    return 'ok';
  };

  // -------------------------------------------------------------- reading

  // Where the first node a selector finds is, brought into view first: the
  // middle of it in the page's own coordinates ("x,y"), for the pointer.
  function whereIn(root, selector) {
    var node = root.querySelector(selector);
    if (!node) { return 'nothing at ' + selector; }
    node.scrollIntoView({ block: 'nearest' });
    var r = node.getBoundingClientRect();
    return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2);
  }

  // The clicks the page has seen, counted as each press ends. The web
  // engine takes the pointer and the keys on separate ways, and on a busy
  // machine a key pressed after a click can reach the page before the click:
  // a person's click is over before they type.
  var releases = 0;
  win.addEventListener('mouseup', function () { releases += 1; }, true);
  win.qvt_clicks = function () {
    return String(releases);
  };

  win.qvt_where = function (selector) {
    return whereIn(doc, selector);
  };

  // The same for a thing of the form on the canvas (inside its shadow root).
  win.qvt_where_in_canvas = function (selector) {
    return whereIn(canvas(), selector);
  };

  // The form as the canvas shows it.
  win.qvt_canvas = function () {
    return JSON.stringify(describeForm(canvas()));
  };

  // The form as a saved or exported page's markup shows it.
  win.qvt_markup = function (html) {
    var parsed = new win.DOMParser().parseFromString(String(html), 'text/html');
    return JSON.stringify(describeForm(parsed));
  };

  // The submitted name of the selected element ("" for none or no name).
  win.qvt_selected = function () {
    var node = canvas().querySelector('.qe-selected');
    if (!node) { return ''; }
    return node.getAttribute('data-qv-name') || typeOf(node);
  };

  win.qvt_property = function (key) {
    var node = props().querySelector('[data-key=' + quoted(key) + ']');
    return node ? (node.type === 'checkbox' ? String(node.checked) : node.value) : 'no property ' + key;
  };

  // The visible messages of the properties panel (errors and warnings).
  win.qvt_messages = function () {
    return JSON.stringify(Array.prototype.map.call(props().querySelectorAll('.qe-error, .qe-warning'),
      function (n) { return n.textContent; }));
  };

  // What the page received of the keyboard and when, for a test to tell
  // the pauses the machine made in a person's typing from faults of ours:
  // each key pressed, with the time it was made (its event's), and the
  // window losing or taking the keyboard.
  if (!win.qvt_keyTimes) {
    var keyTimes = [];
    var noted = function (what, made) {
      var entry = [Math.round(win.performance.now()), what];
      if (made !== undefined) { entry.push(Math.round(made)); }
      keyTimes.push(entry);
      if (keyTimes.length > 200) { keyTimes.shift(); }
    };
    win.addEventListener('keydown', function (ev) { noted(ev.key, ev.timeStamp); }, true);
    win.addEventListener('blur', function () { noted('(window left)'); });
    win.addEventListener('focus', function () { noted('(window back)'); });
    // The list so far; emptied when `clear` is "clear".
    win.qvt_keyTimes = function (clear) {
      var text = JSON.stringify(keyTimes);
      if (clear === 'clear') { keyTimes = []; }
      return text;
    };
  }

  return 'ready';
}(window))
