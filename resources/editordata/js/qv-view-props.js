/*
 * The properties of the form and of the selected element: which sections an
 * element shows, and those of the elements that hold no value. Browser only.
 */
(function (win) {
  'use strict';

  var QV = win.QV;
  var View = QV.View;
  var elements = QV.elements;
  var dom = QV.viewDom;
  var make = dom.make;
  var icon = dom.icon;
  var section = dom.section;
  var row = dom.row;

  View.prototype.formProps = function () {
    var ed = this.editor;
    var form = ed.model.form;
    var count = ed.model.elements.length;
    this.props.appendChild(make('div', { 'class': 'qe-props-head' }, [
      icon('form'),
      make('div', null, [
        make('div', { 'class': 'qe-props-title', text: 'Form' }),
        make('div', {
          'class': 'qe-props-sub', text: count + ' element' + (count === 1 ? '' : 's')
        })
      ])
    ]));
    var title = this.textControl('form-title', form.title, function (v, c) {
      ed.updateForm({ title: v }, c);
    }, { placeholder: 'Shown above the form' });
    var desc = this.textControl('form-description', form.description, function (v, c) {
      ed.updateForm({ description: v }, c);
    }, { multiline: true });
    var levels = [['h1', 'Main heading of its page'], ['h2', 'Heading within a page (embedded)']];
    var level = this.selectControl('form-title-level', form.titleLevel, levels, function (v) {
      ed.updateForm({ titleLevel: v }, true);
    });
    this.props.appendChild(section('Heading', [row('Title', title), row('Description', desc),
      row('Title level', level)]));
    var positions = [['top', 'Above the fields'], ['left', 'Left of the fields']];
    var pos = this.selectControl('form-labels', form.labelPosition, positions, function (v) {
      ed.updateForm({ labelPosition: v }, true);
    });
    this.props.appendChild(section('Layout', [
      row('Labels', pos),
      this.imageRow('form', form.background, function () {
        ed.updateForm({ background: '' }, true);
      }),
      make('div', { 'class': 'qe-row' }, [
        this.button('Reset styles', function () { ed.resetStyles(); }, {
          title: 'Remove background pictures, half widths and the label position'
        })
      ])
    ]));
    this.props.appendChild(section('Tips', [make('p', {
      'class': 'qe-note',
      text: 'Add elements from the palette. Select one in the form to edit it; ' +
        'the small buttons above a selected element move, duplicate and delete it.'
    })]));
  };

  View.prototype.elementProps = function (el) {
    var ed = this.editor;
    var info = elements.info(el.type);
    var self = this;
    var id = el.id;
    function patch(p, commit) { ed.updateElement(id, p, commit); }
    this.props.appendChild(make('div', { 'class': 'qe-props-head' }, [
      icon(el.type),
      make('div', null, [
        make('div', { 'class': 'qe-props-title', text: info.title }),
        make('div', { 'class': 'qe-props-sub', text: el.name ? el.name : 'No submitted value' })
      ])
    ]));

    if (info.data) {
      this.props.appendChild(section('Field', this.fieldRows(el, patch)));
    }
    if (info.options) { this.props.appendChild(section('Options', this.optionRows(el, patch))); }
    if (info.data && el.type !== 'fileupload') {
      var checks = this.checkRows(el, patch);
      if (checks.length) { this.props.appendChild(section('Checks', checks)); }
    }
    if (info.file) { this.props.appendChild(section('Upload', this.fileRows(el, patch))); }
    if (info.payment) { this.props.appendChild(section('Payment', this.paymentRows(el, patch))); }
    if (info.data) { this.props.appendChild(section('Condition', this.ruleRows(el))); }

    if (el.type === 'statictext') {
      this.props.appendChild(section('Text', [
        row('Text', this.textControl('text', el.text, function (v, c) {
          patch({ text: v }, c);
        }, { multiline: true })),
        this.checkControl('heading', 'Show as a heading', el.heading, function (v) {
          patch({ heading: v }, true);
        })
      ]));
    }
    if (el.type === 'image') {
      this.props.appendChild(section('Picture', [
        make('div', { 'class': 'qe-row' }, [
          make('div', { 'class': 'qe-buttons' }, [this.button('Choose picture…', function () {
            self.chooseImage(id);
          }, { icon: 'image' })]),
          make('p', { 'class': 'qe-note', text: el.image.src || 'The default picture is shown.' })
        ]),
        row('Text for screen readers', this.textControl('alt', el.image.alt, function (v, c) {
          patch({ image: { alt: v } }, c);
        })),
        row('Width in pixels', this.textControl('width', el.image.width, function (v, c) {
          patch({ image: { width: v } }, c);
        }, { type: 'number', check: function (v) { return /^\d{0,5}$/.test(v); } }))
      ]));
    }
    if (el.type === 'submit') {
      this.props.appendChild(section('Button', [
        row('Button text', this.textControl('button', el.buttonText, function (v, c) {
          patch({ buttonText: v }, c);
        }))
      ]));
    }

    var widths = [['full', 'Full width'], ['half', 'Half width']];
    var look = [row('Width', this.selectControl('width', el.style.width, widths, function (v) {
      patch({ style: { width: v } }, true);
    }))];
    if (el.type !== 'image') {
      look.push(this.imageRow(id, el.style.background, function () {
        patch({ style: { background: '' } }, true);
      }));
    }
    this.props.appendChild(section('Look', look));

    var i = ed.model.indexOf(id);
    this.props.appendChild(section('Element', [make('div', { 'class': 'qe-buttons' }, [
      this.button('Move up', function () { ed.moveElement(id, -1); }, { disabled: i <= 0 }),
      this.button('Move down', function () { ed.moveElement(id, 1); }, {
        disabled: i >= ed.model.elements.length - 1
      }),
      this.button('Duplicate', function () { ed.duplicateSelected(); }),
      this.button('Delete', function () { ed.removeElement(id); }, { kind: 'danger' })
    ])]));
  };
}(window));
