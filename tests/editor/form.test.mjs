import test from 'node:test';
import assert from 'node:assert/strict';
import { load } from './support.mjs';

const form = load('qv-form.js');
const { FormModel } = form;

function names(model) {
  return model.elements.map((e) => e.name || e.type);
}

test('new elements get counted names and go after the selection ' +
  'or before a closing submit button', () => {
  const m = new FormModel();
  const a = m.add('text');
  const b = m.add('text');
  m.add('submit');
  const c = m.add('email');
  assert.deepEqual(names(m), ['text1', 'text2', 'email1', 'submit']);
  m.add('textarea', a.id);
  assert.deepEqual(names(m), ['text1', 'textarea1', 'text2', 'email1', 'submit']);
  assert.notEqual(a.id, b.id);
  assert.equal(m.add('nonsense'), null);
  assert.equal(c.type, 'email');
});

test('counters never hand a removed name out again and survive a save', () => {
  const m = new FormModel();
  const t1 = m.add('text');
  m.add('text');
  m.remove(t1.id);
  assert.equal(m.add('text').name, 'text3');
  const saved = m.countersText();
  assert.deepEqual(JSON.parse(saved), { text: 3 });

  const again = new FormModel();
  again.load(m.toJSON());
  again.loadCounters(saved);
  assert.equal(again.add('text').name, 'text4');

  // Damaged counters are replaced by what the names in use require.
  const odd = new FormModel();
  odd.load({ elements: [{ type: 'text', name: 'text7' }] });
  for (const junk of ['not json', '[1,2]', '{"text": -5, "bad key": 9, "email": "x"}', '']) {
    odd.loadCounters(junk);
    assert.deepEqual(JSON.parse(odd.countersText()), { text: 7 }, junk);
  }
  // A name taken by hand is skipped.
  const m2 = new FormModel();
  const x = m2.add('email');
  m2.rename(x.id, 'email2');
  assert.equal(m2.add('email').name, 'email3');
});

test('renaming checks the name and follows it into rules and payment references', () => {
  const m = new FormModel();
  const country = m.add('dropdown');
  const other = m.add('text');
  const qty = m.add('number');
  m.update(other.id, {
    rule: {
      text: '([dropdown1] is "[dropdown1]")',
      tree: { element: { name: 'dropdown1', operator: 'is', value: '[dropdown1]' } }
    }
  });
  m.update(qty.id, { payment: { mode: 'quantity', quantityOf: 'dropdown1' } });

  const refused = ['', '1st', 'first name', 'a.b', 'x'.repeat(65), 'TEXT1', 'naïve', '[x]'];
  for (const bad of refused) {
    assert.ok(m.rename(country.id, bad).error, `refused: ${bad}`);
  }
  assert.equal(country.name, 'dropdown1');
  m.add('text');
  assert.ok(m.rename(country.id, 'TEXT2').error, 'names differ in more than case');

  const result = m.rename(country.id, 'Country');
  assert.deepEqual(result, { old: 'dropdown1' });
  assert.equal(m.find(other.id).rule.text, '([Country] is "[dropdown1]")',
    'values keep their text');
  assert.equal(m.find(other.id).rule.tree.element.name, 'Country');
  assert.equal(m.find(qty.id).payment.quantityOf, 'Country');
  assert.ok(m.rename(country.id, 'Country').unchanged);
  assert.ok(m.rename(m.add('image').id, 'pic').error, 'elements without a value have no name');
});

test('pasted copies get new ids and free names', () => {
  const m = new FormModel();
  const a = m.add('text');
  m.rename(a.id, 'city');
  const copies = m.insertCopies([
    m.find(a.id), { type: 'text', name: 'bad name!' }, { type: 'bogus' },
    { type: 'email', name: 'mail' }
  ], a.id);
  assert.deepEqual(copies.map((c) => c.name), ['city1', 'text2', 'mail'],
    'the text counter already gave out text1');
  assert.equal(new Set(m.elements.map((e) => e.id)).size, 4);
  assert.deepEqual(names(m), ['city', 'city1', 'text2', 'mail']);
});

test('moving stays inside the form', () => {
  const m = new FormModel();
  const a = m.add('text');
  const b = m.add('email');
  assert.equal(m.move(a.id, -1), false);
  assert.equal(m.move(b.id, 1), false);
  assert.equal(m.move(a.id, 1), true);
  assert.deepEqual(names(m), ['email1', 'text1']);
  assert.equal(m.move('e999', 1), false);
});

test('loading outside data repairs ids and names instead of trusting them', () => {
  const m = new FormModel();
  m.load({
    nextId: 'x',
    form: { title: 'T', labelPosition: 'sideways', background: 'a/b.png' },
    elements: [
      { type: 'text', id: 'e5', name: 'email' },
      { type: 'email', id: 'e5', name: 'EMAIL' },
      { type: 'url', name: '1 bad' },
      { type: 'script', name: 'x' },
      null,
      { type: 'number', id: 'e2', name: 'x'.repeat(100) }
    ]
  });
  const ids = m.elements.map((e) => e.id);
  assert.equal(new Set(ids).size, 4);
  assert.deepEqual(m.elements.map((e) => e.type), ['text', 'email', 'url', 'number']);
  const keys = m.elements.map((e) => e.name.toLowerCase());
  assert.equal(new Set(keys).size, 4, `names unique without case: ${keys}`);
  assert.ok(m.elements.every((e) => /^[A-Za-z][A-Za-z0-9_-]{0,63}$/.test(e.name)));
  assert.deepEqual(m.form,
    { title: 'T', description: '', labelPosition: 'top', titleLevel: 'h1', background: 'b.png' });
  assert.ok(m.add('text').id !== 'e5' && m.nextId > 5);
});

test('option lists keep prices and addresses of options that stay', () => {
  const m = new FormModel();
  const d = m.add('dropdown');
  m.update(d.id, {
    options: [{ text: 'Red', price: '2' }, { text: 'Blue', email: 'b@example.com' }]
  });
  assert.equal(m.setOptions(d.id, ['Blue', 'Green', 'Red']), true);
  assert.deepEqual(m.find(d.id).options, [
    { text: 'Blue', selected: false, price: '', email: 'b@example.com' },
    { text: 'Green', selected: false, price: '', email: '' },
    { text: 'Red', selected: false, price: '2.00', email: '' }
  ]);
  assert.equal(m.setOptions(m.add('text').id, ['x']), false);
});

test('an option retyped in its place, also in an option list, keeps its price and address, ' +
  'and one emptied keeps the text the rules know it by', () => {
  const m = new FormModel();
  const d = m.add('dropdown');
  m.update(d.id, {
    options: [{ text: 'Red', price: '2' }, { text: 'Blue', email: 'b@example.com' },
      { text: '', formerText: 'Green', price: '3' }]
  });
  assert.equal(m.setOptions(d.id, ['Crimson', 'Blue', '']), true);
  assert.deepEqual(m.find(d.id).options, [
    { text: 'Crimson', selected: false, price: '2.00', email: '' },
    { text: 'Blue', selected: false, price: '', email: 'b@example.com' },
    { text: '', selected: false, price: '3.00', email: '', formerText: 'Green' }
  ]);
  // A text of its own again: the former one goes.
  m.update(d.id, { options: [{ text: 'Lime', formerText: 'Green' }] });
  assert.deepEqual(m.find(d.id).options, [{ text: 'Lime', selected: false, price: '', email: '' }]);
});

test('what became of options between two states', () => {
  const { optionChanges } = form;
  const o = (text, formerText) => (formerText === undefined ? { text } : { text, formerText });
  const cases = [
    // Retyped in its place, emptied, moved, removed, retyped while blank.
    [[o('A'), o('B')], [o('C'), o('B')], [{ from: 'A', to: 'C', index: 0 }]],
    [[o('A'), o('B')], [o(' '), o('B')], [{ from: 'A', to: '', index: 0, emptied: true }]],
    [[o('A'), o('B')], [o('B'), o('A')], []],
    [[o('A'), o('B')], [o('B')], [{ from: 'A', to: '' }]],
    [[o('', 'A'), o('B')], [o('', 'A'), o('B')], []],
    [[o('', 'A'), o('B')], [o('Z'), o('B')], [{ from: 'A', to: 'Z', index: 0 }]],
    [[o('', 'A'), o('B')], [o('B')], [{ from: 'A', to: '' }]],
    // Added: nothing changed of what was there.
    [[o('A')], [o('A'), o('Option 2')], []],
    // Retyped to the text of another option: the rules follow to that text.
    [[o('N'), o('No')], [o('No'), o('No')], [{ from: 'N', to: 'No', index: 0 }]]
  ];
  for (const [before, after, expected] of cases) {
    assert.deepEqual(optionChanges(before, after), expected, JSON.stringify([before, after]));
  }
});

test('pictures, style reset and switched-off file options', () => {
  const m = new FormModel();
  const img = m.add('image');
  const t = m.add('text');
  const f = m.add('fileupload');
  assert.equal(m.setImage(img.id, '/tmp/x/logo.png'), true);
  assert.equal(m.setImage(t.id, 'back.jpg'), true);
  assert.equal(m.setImage('form', 'paper.png'), true);
  assert.equal(m.setImage(t.id, '..'), false);
  assert.equal(m.setImage('e999', 'a.png'), false);
  assert.equal(m.find(img.id).image.src, 'logo.png');
  assert.equal(m.find(t.id).style.background, 'back.jpg');
  m.update(t.id, { style: { width: 'half' } });
  assert.equal(m.resetStyles(), true);
  assert.deepEqual(m.find(t.id).style, { width: 'full', background: '' });
  assert.equal(m.form.background, '');
  assert.equal(m.find(img.id).image.src, 'logo.png',
    'the picture of an image element is content, not style');
  assert.equal(m.resetStyles(), false);

  m.update(f.id, { file: { attachToMail: true, storeInDatabase: true } });
  assert.equal(m.clearFileFlag('storeInDatabase'), true);
  assert.equal(m.clearFileFlag('storeInDatabase'), false);
  assert.equal(m.find(f.id).file.attachToMail, true);
});
