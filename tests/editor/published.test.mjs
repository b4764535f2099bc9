// What a person filling in a published form meets beyond the checks of the
// standard tools: the purpose of each personal field (its "autocomplete"
// token), the page's heading and landmark, the note on required fields and
// the prices of a form that takes payments.
import test from 'node:test';
import assert from 'node:assert/strict';
import { load, checkHtml } from './support.mjs';
import { TEMPLATE_NAMES, templateEntries } from './make-templates.mjs';

const codegen = load('qv-codegen.js');
const purpose = load('qv-purpose.js');
const { FormModel } = load('qv-form.js');
const { Editor, installPageApi } = load('qv-editor.js');
const { Bridge } = load('qv-bridge.js');

const CTX = { projectName: 'form', language: 'en', themeType: 'responsive', theme: {} };
const PAY = { currency: 'USD', symbol: '$', fixedprice: '' };

test('a field\'s purpose is guessed from its name and label, where it fits the type', () => {
  const table = [
    // type, name, label, token
    ['text', 'first_name', 'First name', 'given-name'],
    ['text', 'text3', 'Vorname', 'given-name'],
    ['text', 'surname', 'Surname', 'family-name'],
    ['text', 'name', 'Your name', 'name'],
    ['text', 'name', 'Full name', 'name'],
    ['text', 'gift_name', 'Name of the person receiving the gift', ''],
    ['email', 'email', 'Email address', 'email'],
    ['email', 'contact', 'Where we answer', 'email'],
    ['text', 'email', 'Email', 'email'],
    ['tel', 'tel1', 'Phone', 'tel'],
    ['date', 'birth_date', 'Date of birth', 'bday'],
    ['date', 'start', 'Start date', ''],
    ['text', 'street', 'Street and number', 'address-line1'],
    ['textarea', 'address', 'Address', 'street-address'],
    ['text', 'address', 'Address', 'address-line1'],
    ['textarea', 'shipping', 'Shipping address', 'shipping street-address'],
    ['textarea', 'address', 'Delivery address', 'shipping street-address'],
    ['text', 'zip', 'Postal code', 'postal-code'],
    ['text', 'city', 'City', 'address-level2'],
    ['dropdown', 'country', 'Country', 'country-name'],
    ['text', 'company', 'Company', 'organization'],
    ['number', 'zip', 'Postal code', ''],
    ['radiogroup', 'country', 'Country', ''],
    ['text', 'invoice', 'Invoice number', ''],
    ['textarea', 'message', 'Message', '']
  ];
  for (const [type, name, label, token] of table) {
    assert.equal(purpose.guess({ type, name, label }), token, `${type} ${name} "${label}"`);
    if (token) { assert.ok(purpose.fits(token, type), token); }
  }
});

test('an automatic purpose follows the field; a chosen one, "None" too, stays', () => {
  const m = new FormModel();
  const el = m.add('text');
  assert.deepEqual([el.purpose, el.purposeAuto], ['', true]);
  m.rename(el.id, 'city');
  assert.equal(m.find(el.id).purpose, 'address-level2');
  m.rename(el.id, 'field');
  assert.equal(m.find(el.id).purpose, '');
  m.update(el.id, { label: 'Postal code' });
  assert.equal(m.find(el.id).purpose, 'postal-code');

  // A choice in the panel ends the automatic one, whatever comes after.
  m.update(el.id, { purpose: 'organization', purposeAuto: false });
  m.rename(el.id, 'city2');
  m.update(el.id, { label: 'City' });
  assert.deepEqual([m.find(el.id).purpose, m.find(el.id).purposeAuto], ['organization', false]);
  m.update(el.id, { purpose: '', purposeAuto: false });
  m.rename(el.id, 'first_name');
  assert.equal(m.find(el.id).purpose, '');

  // Saved and opened again, the choice holds.
  const again = new FormModel();
  again.load(JSON.parse(JSON.stringify(m.toJSON())));
  assert.deepEqual([again.find(el.id).purpose, again.find(el.id).purposeAuto], ['', false]);
});

test('opening a form: a purpose never set is guessed, an unusable one is dropped', () => {
  const m = new FormModel();
  m.load({
    elements: [
      { type: 'text', name: 'city', label: 'City' },
      { type: 'email', name: 'mail', label: 'Mail', purpose: 'bday', purposeAuto: false },
      { type: 'text', name: 'x', purpose: 'javascript:1', purposeAuto: false },
      { type: 'textarea', name: 'note', purpose: 'street-address', purposeAuto: false },
      { type: 'text', name: 'note2', purpose: 'street-address', purposeAuto: false },
      { type: 'radiogroup', name: 'country', label: 'Country' }
    ]
  });
  const got = m.elements.map((e) => [e.name, e.purpose, e.purposeAuto]);
  assert.deepEqual(got, [
    ['city', 'address-level2', true],
    ['mail', '', false],
    ['x', '', false],
    ['note', 'street-address', false],
    ['note2', '', false],
    ['country', undefined, undefined]
  ]);
});

function autocompleteOf(html) {
  const out = {};
  for (const n of checkHtml(html).nodes) {
    if (n.attrs.name && ['input', 'select', 'textarea'].includes(n.tag) &&
        !n.attrs.name.startsWith('_qv')) {
      out[n.attrs.name] = n.attrs.autocomplete ?? null;
    }
  }
  return out;
}

function openTemplate(name, native) {
  const entries = templateEntries(name);
  const editor = new Editor(new Bridge({ nativeApp: native }));
  const page = {};
  installPageApi(page, editor, (fn, e) => { throw e; });
  page.js_put_validation(entries['validation.data']);
  page.js_put_payments_rules(entries['payments.data']);
  page.js_put_html(entries['container.data']);
  return page;
}

test('the templates\' personal fields carry their tokens in the published page', () => {
  const expected = {
    'Registration Form': {
      first_name: 'given-name', last_name: 'family-name', email: 'email', phone: 'tel',
      birth_date: 'bday', street: 'address-line1', zip: 'postal-code', city: 'address-level2',
      country: 'country-name', heard_other: null
    },
    'T-Shirt Order': {
      name: 'name', email: 'email', size: null, colour: null, quantity: null,
      shipping: 'shipping street-address'
    },
    'Magazine Subscription': {
      name: 'name', email: 'email', edition: null, address: 'shipping street-address',
      gift_name: null
    },
    'Membership Form': {
      first_name: 'given-name', last_name: 'family-name', email: 'email', phone: 'tel',
      start: null
    },
    'Contact Form': { name: 'name', email: 'email', phone: 'tel', topic: null, message: null },
    'Event Registration': {
      name: 'name', email: 'email', tickets: null, diet: null, comments: null
    },
    'Online Payment Form': { name: 'name', email: 'email', invoice: null, amount: null, note: null }
  };
  assert.deepEqual(Object.keys(expected).sort(), [...TEMPLATE_NAMES].sort());
  for (const name of TEMPLATE_NAMES) {
    const all = autocompleteOf(openTemplate(name, {}).js_get_publish_html('', 'publish'));
    const fields = Object.fromEntries(Object.entries(all).filter(([k]) => k in expected[name]));
    assert.deepEqual(fields, expected[name], name);
  }
});

function formWith(build) {
  const m = new FormModel();
  build(m);
  return m.toJSON();
}

test('the title is the page\'s main heading, or a lower one when the form says so', () => {
  const data = formWith((m) => {
    m.updateForm({ title: 'Sign up', description: 'Soon' });
    const e = m.add('text');
    m.update(e.id, { required: true });
  });
  const page = checkHtml(codegen.publishHtml(data, '', 'manual', CTX));
  const tag = (t) => page.nodes.filter((n) => n.tag === t);
  assert.deepEqual(tag('h1').map((n) => [n.attrs.id, n.text]), [['qv-form-title', 'Sign up']]);
  assert.equal(tag('form')[0].attrs['aria-labelledby'], 'qv-form-title');
  assert.equal(tag('form')[0].parent.parent.tag, 'main');
  assert.deepEqual(tag('p').filter((n) => n.attrs.class === 'qv-required-note').length, 1);

  data.form.titleLevel = 'h2';
  const embedded = checkHtml(codegen.publishHtml(data, '', 'manual', CTX)).nodes;
  assert.deepEqual(embedded.filter((n) => /^h\d$/.test(n.tag)).map((n) => n.tag), ['h2']);
  // The body a person pastes into a page of theirs brings no landmark.
  const body = codegen.publishBody(data, '', 'manual', CTX);
  assert.ok(!/<main/.test(body) && /<h1[^>]*>Sign up<\/h1>/.test(codegen.publishBody(
    formWith((m) => m.updateForm({ title: 'Sign up' })), '', 'manual', CTX)), body);
  // No required field, no note; no title, no name to point at.
  const plain = codegen.publishHtml(formWith((m) => m.add('text')), '', 'manual', CTX);
  assert.ok(!/qv-required-note|aria-labelledby|<h1/.test(plain), plain);
});

function pricedForm(fixed) {
  return formWith((m) => {
    const style = m.add('radiogroup');
    m.rename(style.id, 'style');
    m.update(style.id, {
      label: 'Style',
      options: [{ text: 'A', price: '15', selected: true }, { text: 'B', price: '2.5' },
        { text: 'C' }],
      payment: { mode: 'options' }
    });
    const size = m.add('dropdown');
    m.rename(size.id, 'size');
    m.update(size.id, { options: [{ text: 'S', price: '1' }, { text: 'M' }],
      payment: { mode: 'options' } });
    const q = m.add('number');
    m.rename(q.id, 'qty');
    m.update(q.id, { defaultValue: '3', payment: { mode: 'quantity', quantityOf: 'style' } });
    if (fixed) {
      const f = m.add('number');
      m.rename(f.id, 'copies');
      m.update(f.id, { defaultValue: '2', payment: { mode: 'quantity', quantityOf: '' } });
    }
    m.add('submit');
  });
}

test('prices: beside each priced option and in a total above the button', () => {
  const html = codegen.publishHtml(pricedForm(false), '', 'publish', { ...CTX, payment: PAY });
  const nodes = checkHtml(html).nodes;
  assert.deepEqual(nodes.filter((n) => n.attrs.class === 'qv-price').map((n) => n.text),
    ['$15.00', '$2.50']);
  assert.deepEqual(nodes.filter((n) => n.tag === 'option').map((n) => [n.text,
    n.attrs['data-qv-price'] ?? null]),
  [['Please choose', null], ['S ($1.00)', '100'], ['M', null]]);
  assert.deepEqual(nodes.filter((n) => n.tag === 'input' && n.attrs.type === 'radio')
    .map((n) => n.attrs['data-qv-price'] ?? null), ['1500', '250', null]);
  const out = nodes.find((n) => n.tag === 'output');
  // The preselected option times its quantity's default value.
  assert.equal(out.text, '$45.00');
  assert.equal(out.attrs['aria-live'], 'polite');
  const order = nodes.map((n) => n.attrs.class || n.tag);
  assert.ok(order.indexOf('qv-field qv-total') < order.indexOf('qv-submit'), order.join(' '));

  // Without a symbol the currency's code stands before the amount; the
  // form's fixed price counts, times its own quantity.
  const eur = codegen.publishHtml(pricedForm(true), '', 'publish',
    { ...CTX, payment: { currency: 'eur', symbol: '', fixedprice: '10,5' } });
  const eurNodes = checkHtml(eur).nodes;
  assert.equal(eurNodes.find((n) => n.tag === 'output').text, 'EUR 66.00');
  assert.deepEqual(eurNodes.filter((n) => n.attrs.class === 'qv-price').map((n) => n.text),
    ['EUR 15.00', 'EUR 2.50']);
});

test('no prices where the form takes no payments', () => {
  const off = codegen.publishHtml(pricedForm(false), '', 'publish', CTX);
  assert.ok(!/qv-price|qv-total|data-qv-price|\$/.test(off), off);
  // The editor asks the application: payments off means no prices.
  const calls = [];
  const bridge = new Bridge({
    nativeApp: {
      canEnablePayments: () => false,
      getPaymentDisplay: () => { calls.push('display'); return '{"currency":"USD"}'; }
    }
  });
  assert.equal(bridge.paymentDisplay(), null);
  assert.deepEqual(calls, []);
  const on = new Bridge({
    nativeApp: { canEnablePayments: () => true, getPaymentDisplay: () => 'not json' }
  });
  assert.deepEqual(on.paymentDisplay(), {});
});
