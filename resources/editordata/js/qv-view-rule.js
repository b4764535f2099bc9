/*
 * The condition of a field: the rule text, checked by the application, and
 * a helper that writes it from choices. Browser only.
 */
(function (win) {
  'use strict';

  var QV = win.QV;
  var View = QV.View;
  var rules = QV.rules;
  var dom = QV.viewDom;
  var make = dom.make;
  var row = dom.row;
  var nextId = dom.nextId;

  View.prototype.ruleRows = function (el) {
    var ed = this.editor;
    var self = this;
    var key = 'rule:' + el.id;
    var msg = this.messages[key];
    var editing = this.builder && this.builder.id === el.id && this.builder.draft !== undefined;
    var draft = editing ? this.builder.draft : (el.rule ? el.rule.text : '');
    var text = make('textarea', {
      id: nextId(), 'class': 'qe-textarea qe-code', 'data-key': 'rule', spellcheck: 'false',
      rows: '2', placeholder: '([field] is "value")'
    });
    text.value = draft;
    text.addEventListener('input', function () {
      self.builder = { id: el.id, conditions: [], draft: text.value };
    });
    function apply() {
      var result = ed.setRule(el.id, text.value);
      self.builder = null;
      if (result.error) {
        self.messages[key] = { error: result.error };
        self.builder = { id: el.id, conditions: [], draft: text.value };
      } else if (result.warning) {
        self.messages[key] = { warning: result.warning };
      } else {
        delete self.messages[key];
      }
      self.renderProps();
    }
    var list = [
      make('p', {
        'class': 'qe-note',
        text: 'Show this field only when the rule holds. Leave empty to always show it.'
      }),
      row(null, text),
      msg && msg.error ? make('p', { 'class': 'qe-error', text: msg.error }) : null,
      msg && msg.warning ? make('p', { 'class': 'qe-warning', text: msg.warning }) : null,
      make('div', { 'class': 'qe-buttons', style: 'margin-bottom:10px' }, [
        this.button('Apply rule', apply, { kind: 'primary' }),
        this.button('Clear', function () {
          text.value = '';
          apply();
        }, { disabled: !el.rule && draft === '' })
      ])
    ];

    // A helper that writes the rule text from choices.
    var others = ed.model.dataElements().filter(function (o) { return o.id !== el.id; });
    if (others.length === 0) { return list; }
    var fieldSel = make('select', { 'class': 'qe-select', 'aria-label': 'Field' });
    others.forEach(function (o) {
      fieldSel.appendChild(make('option', {
        value: o.name, text: (o.label || o.name) + ' [' + o.name + ']'
      }));
    });
    var opSel = make('select', { 'class': 'qe-select', 'aria-label': 'Comparison' }, [
      make('option', { value: 'is', text: 'is' }),
      make('option', { value: 'is_not', text: 'is not' })
    ]);
    var valueIn = make('input', {
      'class': 'qe-input', 'aria-label': 'Value', placeholder: 'Value'
    });
    var valueList = make('datalist', { id: nextId() });
    valueIn.setAttribute('list', valueList.id);
    function fillValues() {
      while (valueList.firstChild) { valueList.removeChild(valueList.firstChild); }
      var o = ed.model.findByName(fieldSel.value);
      (o && o.options ? o.options : []).forEach(function (x) {
        valueList.appendChild(make('option', { value: x.text }));
      });
    }
    fieldSel.addEventListener('change', fillValues);
    fillValues();
    var joiner = make('select', { 'class': 'qe-select', 'aria-label': 'Join with' }, [
      make('option', { value: 'and', text: 'and' }), make('option', { value: 'or', text: 'or' })
    ]);
    var building = this.builder && this.builder.id === el.id ? this.builder : null;
    if (building && building.joiner) { joiner.value = building.joiner; }
    list.push(make('span', { 'class': 'qe-caption', text: 'Build the rule' }));
    list.push(make('div', { 'class': 'qe-row' }, [fieldSel]));
    list.push(make('div', { 'class': 'qe-pair qe-row' }, [opSel, valueIn, valueList]));
    var more = building && building.conditions.length;
    list.push(make('div', { 'class': 'qe-buttons' }, [
      more ? joiner : null,
      this.button(more ? 'Add condition' : 'Use condition', function () {
        var conds = building ? building.conditions.slice() : [];
        conds.push({ name: fieldSel.value, operator: opSel.value, value: valueIn.value });
        var composed = rules.composeRule(conds, joiner.value);
        if (composed.error) {
          self.messages[key] = { error: composed.error };
        } else {
          self.builder = {
            id: el.id, conditions: conds, joiner: joiner.value, draft: composed.text
          };
          delete self.messages[key];
        }
        self.renderProps();
      })
    ]));
    return list;
  };
}(window));
