import test from 'node:test';
import assert from 'node:assert/strict';
import { load } from './support.mjs';

const elements = load('qv-elements.js');

test('element type numbers match the names the application knows', () => {
  // The application's numbering: the position is the number.
  const fieldTypes = ['text', 'textarea', 'password', 'number', 'dropdown', 'radiogroup',
    'checkbox', 'fileupload', 'email', 'url', 'date', 'listbox', 'tel'];
  const withoutData = ['submit', 'statictext', 'image'];
  const table = [
    ...fieldTypes.map((name, number) => [name, number]),
    // not data types, other case, empty: 0 like the application
    ...withoutData.map((name) => [name, 0]), ['Email', 0], ['TEXT', 0], ['', 0], ['toString', 0]
  ];
  for (const [name, number] of table) {
    assert.equal(elements.getFieldType(name), number, name);
  }
  assert.deepEqual(new Set(elements.TYPE_ORDER.filter(elements.isDataType)), new Set(fieldTypes));
  assert.deepEqual(new Set(elements.TYPE_ORDER), new Set([...fieldTypes, ...withoutData]));
  assert.deepEqual(elements.TYPE_ORDER.filter((t, i) => elements.TYPE_ORDER.indexOf(t) !== i), [],
    'listed twice');
});

test('every type can be created and has the properties of its kind', () => {
  for (const type of elements.TYPE_ORDER) {
    const el = elements.createElement(type);
    assert.equal(el.type, type);
    const info = elements.info(type);
    assert.equal('name' in el, info.data === true, `${type} name`);
    assert.equal('required' in el, info.data === true, `${type} required`);
    assert.equal('placeholder' in el, info.placeholder === true, `${type} placeholder`);
    assert.equal('defaultValue' in el, info.defaultValue === true, `${type} default`);
    assert.equal(Array.isArray(el.options), info.options === true, `${type} options`);
  }
});

test('outside element data is cleaned into the shape of its type', () => {
  assert.equal(elements.normalizeElement({ type: 'marquee' }), null);
  assert.equal(elements.normalizeElement('text'), null);

  const el = elements.normalizeElement({
    type: 'dropdown',
    id: 'e12',
    label: 'Pick\u0000 one\nplease',
    name: 42,
    required: 'yes',
    options: [
      { text: 'A', selected: true, price: '12,5' },
      { text: 'B', selected: true, price: 'free' },
      'C',
      { text: { nested: true } }
    ],
    onclick: 'alert(1)',
    style: { width: 'half', background: '../../etc/passwd' },
    rule: { text: '([a] is "x")', tree: { bogus: 1 } }
  });
  assert.equal(el.id, 'e12');
  assert.equal(el.label, 'Pick one please');
  assert.equal(el.name, '', 'a name that is not a text is dropped');
  assert.equal(el.required, false, 'only the value true switches a flag on');
  assert.deepEqual(el.options.map((o) => o.text), ['A', 'B', 'C', '']);
  assert.deepEqual(el.options.map((o) => o.selected), [true, false, false, false],
    'a single choice keeps one default');
  assert.deepEqual(el.options.map((o) => o.price), ['12.50', '', '', '']);
  assert.equal(el.onclick, undefined);
  assert.deepEqual(el.style, { width: 'half', background: '' },
    'a file that is no picture is no background');
  const pictured = elements.normalizeElement({
    type: 'text', style: { background: '../../etc/sky.png' }
  });
  assert.equal(pictured.style.background, 'sky.png', 'a picture keeps only its own name');
  assert.equal(el.rule, null, 'a rule without a valid tree is dropped');

  assert.equal(elements.normalizeElement({ type: 'text', id: 'x<1' }).id, '');
  const options = Array.from({ length: 5000 }, (_, i) => ({ text: `o${i}`, selected: true }));
  const many = elements.normalizeElement({ type: 'checkbox', options });
  assert.equal(many.options.length, 1000);
  assert.ok(many.options.every((o) => o.selected), 'checkboxes keep several defaults');
});

test('file types, numbers and dates are kept only in their own form', () => {
  const f = elements.normalizeElement({
    type: 'fileupload', file: { extensions: ' .PDF, jpg;png  .exe.. x*y pdf', maxSizeMb: '5MB' }
  });
  assert.equal(f.file.extensions, 'pdf,jpg,png');
  assert.equal(f.file.maxSizeMb, '');
  const n = elements.normalizeElement({
    type: 'number', validation: { min: '-2.5', max: '1e9', step: '0.5' }
  });
  assert.deepEqual([n.validation.min, n.validation.max, n.validation.step], ['-2.5', '', '0.5']);
  const d = elements.normalizeElement({
    type: 'date', validation: { min: '2024-01-31', max: '31.01.2024' }
  });
  assert.deepEqual([d.validation.min, d.validation.max], ['2024-01-31', '']);
  const l = elements.normalizeElement({
    type: 'listbox', multiple: false,
    options: [{ text: 'a', selected: true }, { text: 'b', selected: true }]
  });
  assert.deepEqual(l.options.map((o) => o.selected), [true, false]);
});
