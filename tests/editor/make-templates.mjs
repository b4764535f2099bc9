#!/usr/bin/env node
// Builds the project templates offered in the application's Templates menu
// from the editor page's own model, so they are exactly what the page
// would save.
//
//   node tests/editor/make-templates.mjs [output folder]
//
// The default output folder is resources/Templates/en. Each template is a
// project archive "<Name>.qv" made with the zip program, holding the data
// files of a project and a copy of resources/common, and a name file
// "<Name>.txt" with the name shown in the menu.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { createRequire } from 'node:module';

const here = path.dirname(fileURLToPath(import.meta.url));
const RESOURCES = path.resolve(here, '..', '..', 'resources');
const require = createRequire(import.meta.url);
const js = (name) => require(path.join(RESOURCES, 'editordata', 'js', name));
const { Editor } = js('qv-editor.js');
const { Bridge } = js('qv-bridge.js');

export const THEME_FILE = 'Quorvel_Default_Responsive.qvt';

// Each form: a title, a description and its elements in order. An
// element is [type, name, properties]; options are texts or
// [text, price] pairs.
const FORMS = {
  'Contact Form': {
    title: 'Contact us',
    description: 'Send us a message and we will get back to you within one working day.',
    elements: [
      ['text', 'name', { label: 'Your name', required: true, placeholder: 'First and last name' }],
      ['email', 'email', { label: 'Email address', required: true }],
      ['tel', 'phone', { label: 'Phone', style: { width: 'half' } }],
      ['dropdown', 'topic', {
        label: 'Topic', required: true, style: { width: 'half' },
        options: ['General question', 'Sales', 'Support', 'Feedback']
      }],
      ['textarea', 'message', {
        label: 'Message', required: true, validation: { minLength: '10' }
      }],
      ['submit', '', { buttonText: 'Send message' }]
    ]
  },
  'Registration Form': {
    title: 'Registration',
    description: 'Please fill in your details to register.',
    elements: [
      ['text', 'first_name', { label: 'First name', required: true, style: { width: 'half' } }],
      ['text', 'last_name', { label: 'Last name', required: true, style: { width: 'half' } }],
      ['email', 'email', { label: 'Email address', required: true }],
      ['tel', 'phone', { label: 'Phone', style: { width: 'half' } }],
      ['date', 'birth_date', { label: 'Date of birth', style: { width: 'half' } }],
      ['text', 'street', { label: 'Street and number' }],
      ['text', 'zip', { label: 'Postal code', style: { width: 'half' } }],
      ['text', 'city', { label: 'City', style: { width: 'half' } }],
      ['text', 'country', { label: 'Country' }],
      ['radiogroup', 'heard', {
        label: 'How did you hear about us?',
        options: ['A friend', 'Search engine', 'Social media', 'Other']
      }],
      ['text', 'heard_other', { label: 'Please tell us where', rule: '([heard] is "Other")' }],
      ['checkbox', 'terms', {
        label: 'Terms', required: true, options: ['I accept the terms and conditions']
      }],
      ['submit', '', { buttonText: 'Register' }]
    ]
  },
  'Event Registration': {
    title: 'Event registration',
    description: 'Book your tickets. Payment follows on the next page.',
    elements: [
      ['text', 'name', { label: 'Full name', required: true }],
      ['email', 'email', { label: 'Email address', required: true }],
      ['radiogroup', 'ticket', {
        label: 'Ticket', required: true,
        options: [['Standard', '49'], ['Student', '25'], ['VIP', '99']],
        payment: { mode: 'options', invoiceText: 'Event ticket' }
      }],
      ['number', 'tickets', {
        label: 'Number of tickets', required: true, defaultValue: '1',
        validation: { min: '1', max: '10', step: '1' },
        payment: { mode: 'quantity', quantityOf: 'ticket' }
      }],
      ['dropdown', 'diet', {
        label: 'Dietary needs', options: ['None', 'Vegetarian', 'Vegan', 'Gluten free']
      }],
      ['textarea', 'comments', { label: 'Comments' }],
      ['submit', '', { buttonText: 'Continue to payment' }]
    ]
  },
  'Magazine Subscription': {
    title: 'Magazine subscription',
    description: 'Choose your subscription and where to send it.',
    elements: [
      ['text', 'name', { label: 'Full name', required: true }],
      ['email', 'email', { label: 'Email address', required: true }],
      ['radiogroup', 'subscription', {
        label: 'Subscription', required: true,
        options: [['1 year (12 issues)', '29.90'], ['2 years (24 issues)', '54.90']],
        payment: { mode: 'options', invoiceText: 'Subscription' }
      }],
      ['dropdown', 'edition', {
        label: 'Edition', required: true, options: ['Print', 'Digital', 'Print and digital']
      }],
      ['textarea', 'address', { label: 'Delivery address', rule: '([edition] is_not "Digital")' }],
      ['checkbox', 'gift', { label: 'Gift', options: ['This subscription is a gift'] }],
      ['text', 'gift_name', {
        label: 'Name of the person receiving the gift',
        rule: '([gift] is "This subscription is a gift")'
      }],
      ['submit', '', { buttonText: 'Subscribe' }]
    ]
  },
  'Online Payment Form': {
    title: 'Online payment',
    description: 'Pay an invoice or any amount online.',
    elements: [
      ['text', 'name', { label: 'Full name', required: true }],
      ['email', 'email', { label: 'Email address', required: true }],
      ['text', 'invoice', { label: 'Invoice number', style: { width: 'half' } }],
      ['number', 'amount', {
        label: 'Amount', required: true, style: { width: 'half' },
        validation: { min: '1', step: '0.01' },
        payment: { mode: 'amount', invoiceText: 'Payment' }
      }],
      ['textarea', 'note', { label: 'Note' }],
      ['submit', '', { buttonText: 'Pay now' }]
    ]
  },
  'T-Shirt Order': {
    title: 'T-shirt order',
    description: 'Pick your shirt, size and colour.',
    elements: [
      ['text', 'name', { label: 'Full name', required: true }],
      ['email', 'email', { label: 'Email address', required: true }],
      ['radiogroup', 'style', {
        label: 'Style', required: true,
        options: [['Classic', '15'], ['Premium organic cotton', '22']],
        payment: { mode: 'options', invoiceText: 'T-shirt' }
      }],
      ['dropdown', 'size', {
        label: 'Size', required: true, style: { width: 'half' },
        options: ['S', 'M', 'L', 'XL', 'XXL']
      }],
      ['dropdown', 'colour', {
        label: 'Colour', required: true, style: { width: 'half' },
        options: ['White', 'Black', 'Navy', 'Red']
      }],
      ['number', 'quantity', {
        label: 'Quantity', required: true, defaultValue: '1',
        validation: { min: '1', max: '50', step: '1' },
        payment: { mode: 'quantity', quantityOf: 'style' }
      }],
      ['textarea', 'shipping', { label: 'Shipping address', required: true }],
      ['submit', '', { buttonText: 'Order' }]
    ]
  },
  'Membership Form': {
    title: 'Membership application',
    description: 'Become a member and support our work.',
    elements: [
      ['text', 'first_name', { label: 'First name', required: true, style: { width: 'half' } }],
      ['text', 'last_name', { label: 'Last name', required: true, style: { width: 'half' } }],
      ['email', 'email', { label: 'Email address', required: true }],
      ['tel', 'phone', { label: 'Phone' }],
      ['radiogroup', 'level', {
        label: 'Membership', required: true,
        options: [['Individual', '20'], ['Family', '45'], ['Supporter', '100']],
        payment: { mode: 'options', invoiceText: 'Annual membership' }
      }],
      ['date', 'start', { label: 'Start date' }],
      ['checkbox', 'newsletter', {
        label: 'Newsletter', options: ['Send me the members\u2019 newsletter']
      }],
      ['submit', '', { buttonText: 'Apply' }]
    ]
  }
};

export const TEMPLATE_NAMES = Object.keys(FORMS);

// The application's payment settings as it writes them for a new form,
// with payments on: what a form with prices needs, so that the archive
// opened as a project shows them and takes payments as its text says.
// The confirmation is the application's default payment step (its
// default message 4); ProjectManagerLifecycle_test compares the whole
// group with the one the application makes.
const PAYMENT_IMAGES = 'https://www.quorvel.com/images/payments/';
const button = (id, width, height, image) => `#${id} { width: ${width}px; height: ${height}px;` +
  ` background: url("${PAYMENT_IMAGES}${image}") no-repeat; }`;
export const PAYMENT_SETTINGS = {
  is_present: true,
  decimals: 2,
  fixedprice: '0.00',
  invoicelabel: '',
  shopcurrency: 'USD',
  currencysymbol: '$',
  usecustomsymbol: false,
  paymenttype: 'redirect',
  confirmpayment: [
    '<div class="qv-payment" style="text-align: center;">',
    '<style>',
    '.qv-payment table { width: 80%; margin: 20px auto; border-collapse: collapse; }',
    '.qv-payment td { font-size: 13px; line-height: 28px; color: #666666;' +
      ' border-bottom: 1px solid #e9e9e9; }',
    '#qv_confirm_inline { margin: 5px; text-align: center; }',
    '#qv_confirm_inline input { border: none; color: transparent;' +
      ' background-color: transparent; cursor: pointer; }',
    button('qv_paypalwps', 145, 42, 'paypal.png'),
    button('qv_authnet', 135, 38, 'authorizenet.png'),
    button('qv_2checkout', 210, 44, '2checkout.png'),
    button('qv_invoice', 102, 31, 'invoice.png'),
    `#qv_invoice:hover { background-image: url("${PAYMENT_IMAGES}invoice-hover.png"); }`,
    '#qv_goback { color: inherit; }',
    '</style>',
    '[_cart_summary_]',
    '<h2>Almost done! </h2>',
    '<p>Your order will not be processed until you click the payment button below.</p>',
    '<p><a id="qv_goback" href="?action=back">Back to form</a></p>',
    '</div>'
  ].join('\n')
};

// A form with prices takes payments; one without keeps the defaults (off).
function settingsDocument(paymentsRules) {
  const priced = Object.keys(JSON.parse(paymentsRules)).length > 0;
  return priced ? JSON.stringify({ payment_settings: PAYMENT_SETTINGS }, null, 2) + '\n' : '{}';
}

function buildEditor(spec) {
  const editor = new Editor(new Bridge({}));
  editor.updateForm({ title: spec.title, description: spec.description });
  const rules = [];
  for (const [type, name, props] of spec.elements) {
    const el = editor.addElement(type);
    if (name) {
      const r = editor.renameElement(el.id, name);
      if (r.error) { throw new Error(`${name}: ${r.error}`); }
    }
    const patch = { ...props };
    delete patch.rule;
    if (patch.options) {
      patch.options = patch.options.map((o) => (Array.isArray(o) ? { text: o[0], price: o[1] }
        : { text: o }));
    }
    editor.updateElement(el.id, patch);
    if (props.rule) { rules.push([el.id, props.rule]); }
  }
  for (const [id, rule] of rules) {
    const r = editor.setRule(id, rule);
    if (r.error || r.warning) { throw new Error(`${rule}: ${r.error || r.warning}`); }
  }
  editor.select('');
  return editor;
}

// The data files of one template, as the application writes them on save.
export function templateEntries(name) {
  const spec = FORMS[name];
  if (!spec) { throw new Error(`unknown template ${name}`); }
  const editor = buildEditor(spec);
  const payments = editor.getPaymentsRules();
  return {
    'container.data': editor.getHtml(),
    'counters.data': editor.getCounters(),
    'settings.json': settingsDocument(payments),
    'validation.data': editor.getValidation(),
    'payments.data': payments,
    'theme.data': THEME_FILE
  };
}

function writeTemplate(name, outDir) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-template-'));
  try {
    for (const [entry, text] of Object.entries(templateEntries(name))) {
      fs.writeFileSync(path.join(work, entry), text, 'utf8');
    }
    fs.cpSync(path.join(RESOURCES, 'common'), path.join(work, 'common'), { recursive: true });
    const archive = path.join(outDir, `${name}.qv`);
    const temp = path.join(work, 'result.qv');
    execFileSync('zip', ['-r', '-X', '-q', temp, '.', '-x', 'result.qv'],
      { cwd: work, stdio: ['ignore', 'inherit', 'inherit'] });
    fs.copyFileSync(temp, archive + '.part');
    fs.renameSync(archive + '.part', archive);
    fs.writeFileSync(path.join(outDir, `${name}.txt`), name, 'utf8');
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(path.resolve(process.argv[1])).href) {
  const outDir = path.resolve(process.argv[2] || path.join(RESOURCES, 'Templates', 'en'));
  fs.mkdirSync(outDir, { recursive: true });
  for (const name of TEMPLATE_NAMES) {
    writeTemplate(name, outDir);
    console.log(`${name}.qv`);
  }
}
