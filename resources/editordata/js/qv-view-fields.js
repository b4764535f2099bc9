/*
 * The property rows of a field that sends a value: its name and texts, its
 * options, checks, upload limits and price. Browser only.
 */
(function (win) {
  'use strict';

  var QV = win.QV;
  var View = QV.View;
  var util = QV.util;
  var elements = QV.elements;
  var dom = QV.viewDom;
  var make = dom.make;
  var row = dom.row;
  var nextId = dom.nextId;

  View.prototype.fieldRows = function (el, patch) {
    var ed = this.editor;
    var info = elements.info(el.type);
    var self = this;
    var list = [];
    list.push(row('Label', this.textControl('label', el.label, function (v, c) {
      patch({ label: v }, c);
    })));

    var msg = this.messages['name:' + el.id];
    var name = make('input', {
      id: nextId(), 'class': 'qe-input qe-code', 'data-key': 'name', spellcheck: 'false'
    });
    name.value = el.name;
    // The field can outlive this drawing of the panel (it is kept while
    // typed into), so the name is the one the form holds now.
    function currentName() { return (ed.model.find(el.id) || el).name; }
    name.addEventListener('input', function () {
      var problem = ed.model.checkName(el.id, name.value.trim());
      name.classList.toggle('qe-invalid', problem !== '' && name.value.trim() !== currentName());
    });
    name.addEventListener('change', function () {
      self.flush();
      self.leaveField(function () {
        var result = ed.renameElement(el.id, name.value);
        if (result.error) {
          self.messages['name:' + el.id] = result.error;
          name.value = currentName();
          self.renderProps();
        } else {
          delete self.messages['name:' + el.id];
        }
      });
    });
    var note = 'Used in emails as [' + el.name + '] and sent with the data.';
    list.push(row('Name', name, [
      msg ? make('p', { 'class': 'qe-error', text: msg })
        : make('p', { 'class': 'qe-note', text: note })
    ]));
    list.push(this.checkControl('required', 'Required', el.required, function (v) {
      patch({ required: v }, true);
    }));
    if (info.placeholder) {
      list.push(row(el.type === 'dropdown' ? 'Text of the empty choice' : 'Placeholder',
        this.textControl('placeholder', el.placeholder, function (v, c) {
          patch({ placeholder: v }, c);
        }, { placeholder: el.type === 'dropdown' ? 'Please choose' : '' })));
    }
    if (info.defaultValue) {
      var inputType = el.type === 'date' ? 'date' : (el.type === 'number' ? 'number' : 'text');
      list.push(row('Default value', this.textControl('default', el.defaultValue, function (v, c) {
        patch({ defaultValue: v }, c);
      }, { multiline: el.type === 'textarea', type: inputType })));
    }
    list.push(row('Help text', this.textControl('help', el.help, function (v, c) {
      patch({ help: v }, c);
    }, { placeholder: 'Shown below the field' })));
    if (el.purposeAuto !== undefined) { list.push(this.purposeRow(el, patch)); }
    return list;
  };

  // Which of the person's details the field asks for; browsers fill it in
  // from what they know. Choosing here, "None" included, ends the
  // automatic choice for good.
  View.prototype.purposeRow = function (el, patch) {
    var choices = [['', 'None']].concat(QV.purpose.choicesFor(el.type));
    var pick = this.selectControl('purpose', el.purpose, choices, function (v) {
      patch({ purpose: v, purposeAuto: false }, true);
    });
    var note = el.purposeAuto ? 'Chosen from the name and label until you choose.'
      : 'Lets browsers fill the field in for the person.';
    return row('Purpose', pick, [make('p', { 'class': 'qe-note', text: note })]);
  };

  View.prototype.optionRows = function (el, patch) {
    var ed = this.editor;
    var self = this;
    var payments = el.payment && el.payment.mode === 'options' && this.bridge.canEnablePayments();
    var single = el.type === 'dropdown' || el.type === 'radiogroup' ||
      (el.type === 'listbox' && !el.multiple);
    var list = make('div', { 'class': 'qe-options' });
    function write(options, commit) { patch({ options: options }, commit); }
    // The options as the form holds them when the control is used, which
    // may be after edits this drawing of the panel has not shown yet.
    function copy() { return util.deepCopy((ed.model.find(el.id) || el).options); }
    el.options.forEach(function (o, i) {
      var pick = make('input', {
        type: single ? 'radio' : 'checkbox',
        name: 'qe-default-' + el.id,
        checked: o.selected,
        title: 'Chosen at the start',
        'data-key': 'opt-sel-' + i
      });
      pick.addEventListener('click', function () {
        var next = copy();
        if (single) {
          var was = next[i].selected;
          next.forEach(function (x) { x.selected = false; });
          next[i].selected = !was;
        } else {
          next[i].selected = pick.checked;
        }
        write(next, true);
      });
      var text = self.textControl('opt-' + i, o.text, function (v, c) {
        var next = copy(); next[i].text = v; write(next, c);
      });
      text.classList.add('qe-opt-text');
      var cells = [pick, text];
      if (payments) {
        var price = self.textControl('opt-price-' + i, o.price, function (v, c) {
          var next = copy(); next[i].price = util.formatPrice(v) || ''; write(next, c);
        }, { placeholder: '0.00', check: function (v) { return util.formatPrice(v) !== null; } });
        price.classList.add('qe-opt-price');
        price.title = 'Price';
        cells.push(price);
      }
      if (el.contactList) {
        var mail = self.textControl('opt-mail-' + i, o.email, function (v, c) {
          var next = copy(); next[i].email = v.trim(); write(next, c);
        }, { placeholder: 'name@example.com' });
        mail.classList.add('qe-opt-email');
        mail.title = 'Address that receives the notification';
        cells.push(mail);
      }
      cells.push(make('button', {
        type: 'button', 'class': 'qe-icon-button', title: 'Move up', 'aria-label': 'Move option up',
        disabled: i === 0,
        on: {
          click: function () {
            var n = copy();
            n.splice(i - 1, 0, n.splice(i, 1)[0]);
            write(n, true);
          }
        }
      }, '\u2191'));
      cells.push(make('button', {
        type: 'button', 'class': 'qe-icon-button', title: 'Remove', 'aria-label': 'Remove option',
        on: {
          click: function () {
            var n = copy();
            n.splice(i, 1);
            write(n, true);
          }
        }
      }, '\u00d7'));
      list.appendChild(make('div', { 'class': 'qe-option-row' }, cells));
    });
    var rows = [list, make('div', { 'class': 'qe-buttons' }, [
      this.button('Add option', function () {
        var n = copy();
        n.push({ text: 'Option ' + (n.length + 1) });
        write(n, true);
      }),
      this.button('Predefined list…', function () {
        if (!ed.requestOptionList(el.id)) {
          self.toast('Predefined lists are chosen through the Quorvel application.');
        }
      }, { title: 'Fill the options from a list such as countries or months' })
    ])];
    if (el.type === 'listbox') {
      rows.push(this.checkControl('multiple', 'Allow several choices', el.multiple, function (v) {
        patch({ multiple: v }, true);
      }));
    }
    if (el.contactList !== undefined) {
      rows.push(this.checkControl('contacts',
        'Contact list: the notification goes to the address of the chosen option',
        el.contactList, function (v) { patch({ contactList: v }, true); }));
    }
    return rows;
  };

  View.prototype.checkRows = function (el, patch) {
    var info = elements.info(el.type);
    var v = el.validation;
    var list = [];
    function setV(key) {
      return function (val, c) {
        var p = {};
        p[key] = val;
        patch({ validation: p }, c);
      };
    }
    var countOk = function (s) { return /^\d{0,9}$/.test(s.trim()); };
    var count = { type: 'number', check: countOk };
    if (info.lengths) {
      list.push(make('div', { 'class': 'qe-pair' }, [
        row('Fewest characters',
          this.textControl('minLength', v.minLength, setV('minLength'), count)),
        row('Most characters',
          this.textControl('maxLength', v.maxLength, setV('maxLength'), count))
      ]));
    }
    if (info.range) {
      var t = info.range === 'date' ? 'date' : 'number';
      var ok = info.range === 'date'
        ? function (s) { return s === '' || /^\d{4}-\d{2}-\d{2}$/.test(s); }
        : function (s) { return s === '' || /^-?\d{1,15}(\.\d{1,6})?$/.test(s.trim()); };
      var cells = [
        row('Lowest', this.textControl('min', v.min, setV('min'), { type: t, check: ok })),
        row('Highest', this.textControl('max', v.max, setV('max'), { type: t, check: ok }))
      ];
      if (info.range === 'number') {
        cells.push(row('Step', this.textControl('step', v.step, setV('step'), {
          type: 'number', check: ok
        })));
      }
      list.push(make('div', { 'class': cells.length === 3 ? 'qe-triple' : 'qe-pair' }, cells));
    }
    if (info.pattern) {
      // A pattern browsers cannot read, or one the form's server cannot
      // check as they do, is never taken; the reason shows below it.
      var refusal = make('p', { 'data-key': 'pattern-message' });
      var checked = function (s) {
        var message = QV.pattern.patternMessage(s);
        refusal.textContent = message;
        refusal.className = message === '' ? '' : 'qe-error';
        refusal.hidden = message === '';
        return message === '';
      };
      checked(v.pattern || '');
      list.push(row('Pattern (regular expression)', this.textControl('pattern', v.pattern,
        setV('pattern'), { code: true, placeholder: 'e.g. [A-Z]{2}[0-9]{4}', check: checked }),
      [refusal]));
    }
    list.push(row('Message when the check fails', this.textControl('message', v.message,
      setV('message'), { placeholder: 'The standard message' })));
    return list;
  };

  View.prototype.fileRows = function (el, patch) {
    var canMail = this.bridge.canAttachToMail();
    var canDb = this.bridge.canStoreInDataBase();
    return [
      row('Allowed file types', this.textControl('extensions', el.file.extensions, function (v, c) {
        patch({ file: { extensions: v } }, c);
      }, { placeholder: 'e.g. pdf, jpg, png' })),
      row('Largest size in MB', this.textControl('maxSize', el.file.maxSizeMb, function (v, c) {
        patch({ file: { maxSizeMb: v } }, c);
      }, { type: 'number', check: function (s) { return /^\d{0,6}$/.test(s.trim()); } })),
      this.checkControl('attach', 'Attach the file to the notification email',
        el.file.attachToMail && canMail,
        function (v) { patch({ file: { attachToMail: v } }, true); },
        {
          disabled: !canMail,
          title: canMail ? null : 'Switch the notification email on in the form settings first'
        }),
      this.checkControl('database', 'Store the file in the database',
        el.file.storeInDatabase && canDb,
        function (v) { patch({ file: { storeInDatabase: v } }, true); },
        {
          disabled: !canDb,
          title: canDb ? null : 'Switch saving to a database on in the form settings first'
        })
    ];
  };

  View.prototype.paymentRows = function (el, patch) {
    var self = this;
    var ed = this.editor;
    if (!this.bridge.canEnablePayments()) {
      return [
        make('p', { 'class': 'qe-note', text: 'Payments are switched off for this form.' }),
        make('div', { 'class': 'qe-buttons' }, [this.button('About payments…', function () {
          self.bridge.displayAlertEnablePayments();
        })])
      ];
    }
    var modes = [['', 'No price']];
    var labels = {
      options: 'Price per option', quantity: 'Quantity', amount: 'Amount the visitor enters'
    };
    elements.info(el.type).payment.forEach(function (m) { modes.push([m, labels[m]]); });
    var list = [row('Price', this.selectControl('pay-mode', el.payment.mode, modes, function (v) {
      patch({ payment: { mode: v } }, true);
    }))];
    if (el.payment.mode === 'quantity') {
      var targets = [['', 'The form\u2019s fixed price']];
      var named = el.payment.quantityOf === '';
      ed.model.dataElements().forEach(function (o) {
        if (o.id !== el.id && o.payment && o.payment.mode === 'options') {
          targets.push([o.name, o.label || o.name]);
          named = named || o.name === el.payment.quantityOf;
        }
      });
      // The priced element it names is gone (an undo may bring it back):
      // shown as it is, not as the form's fixed price.
      if (!named) {
        targets.push([el.payment.quantityOf, el.payment.quantityOf + ' (not in the form)']);
      }
      list.push(row('Quantity of', this.selectControl('pay-of', el.payment.quantityOf, targets,
        function (v) { patch({ payment: { quantityOf: v } }, true); })));
    }
    if (el.payment.mode) {
      list.push(row('Invoice text', this.textControl('pay-text', el.payment.invoiceText,
        function (v, c) { patch({ payment: { invoiceText: v } }, c); },
        { placeholder: el.label })));
      list.push(make('p', {
        'class': 'qe-note',
        text: 'Emails can show [' + el.name + '_price] and [' + el.name + '_invoicetext].'
      }));
    }
    if (el.payment.mode === 'options') {
      list.push(make('p', {
        'class': 'qe-note', text: 'Give each option its price in the Options above.'
      }));
    }
    return list;
  };
}(window));
