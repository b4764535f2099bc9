import test from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { load, checkHtml, seeded } from './support.mjs';

const codegen = load('qv-codegen.js');
const elements = load('qv-elements.js');
const { FormModel } = load('qv-form.js');
const serialize = load('qv-serialize.js');

const EVIL = '"><script>alert(1)</script><x onmouseover="y';

// One element of every type, each holding hostile text wherever text goes.
function everyType() {
  const m = new FormModel();
  m.updateForm({ title: EVIL, description: EVIL + '\nsecond line' });
  for (const type of elements.TYPE_ORDER) {
    const e = m.add(type);
    m.update(e.id, {
      label: EVIL, help: EVIL, placeholder: EVIL, defaultValue: EVIL, required: true, text: EVIL,
      buttonText: EVIL,
      options: [{ text: EVIL, selected: true }, { text: 'two' }],
      validation: { pattern: '[A-Z]+"<', message: EVIL },
      image: { src: 'a b\'(c).png', alt: EVIL },
      style: { background: 'bg\'").png' }
    });
  }
  const single = m.add('checkbox');
  m.update(single.id, { label: 'I agree', required: true, options: [{ text: 'Yes' }] });
  return m.toJSON();
}

const CTX = {
  projectName: 'My%20Form',
  language: 'en',
  themeType: 'responsive',
  theme: { css: '', scripts: [], styles: [] }
};

test('the published page is well-formed, with every project text kept as text', () => {
  const data = everyType();
  for (const kind of codegen.KINDS) {
    for (const prefix of ['', './', 'My%20Form.php', 'https://forms.example.com/acct/My%20Form/']) {
      const html = codegen.publishHtml(data, prefix, kind, CTX);
      const { problems, nodes } = checkHtml(html);
      assert.deepEqual(problems, [], `${kind} ${prefix}`);
      assert.ok(html.startsWith('<!DOCTYPE html>\n<html lang="en">'));
      assert.equal(nodes.filter((n) => n.tag === 'form').length, 1);
      assert.ok(!nodes.some((n) => n.tag === 'x'), 'no element made from project text');
      assert.deepEqual(nodes.filter((n) => n.tag === 'script').map((n) => n.text), ['', ''],
        'only the two runtime scripts');
    }
  }
  const preview = codegen.previewHtml(data, CTX);
  assert.deepEqual(checkHtml(preview).problems, []);
  const body = codegen.publishBody(data, 'My%20Form.php', 'manual', CTX);
  assert.deepEqual(checkHtml(body).problems, []);
});

test('each element type gets its control, names and checks', () => {
  const { nodes } = checkHtml(codegen.publishHtml(everyType(), '', 'manual', CTX));
  const controls = nodes.filter((n) => ['input', 'select', 'textarea'].includes(n.tag));
  const byName = (name) => controls.filter((n) => n.attrs.name === name);
  const expectType = {
    text1: 'text', password1: 'password', number1: 'number', email1: 'email', url1: 'url',
    tel1: 'tel', date1: 'date', fileupload1: 'file'
  };
  for (const [name, type] of Object.entries(expectType)) {
    const [c] = byName(name);
    assert.equal(c.tag, 'input', name);
    assert.equal(c.attrs.type, type, name);
    assert.equal(c.attrs.required, '', name);
  }
  assert.equal(byName('password1')[0].attrs.value, undefined,
    'no password is written into the page');
  assert.equal(byName('text1')[0].attrs.pattern, '[A-Z]+"<');
  assert.equal(byName('textarea1')[0].tag, 'textarea');
  const dropdown = byName('dropdown1')[0];
  const dropdownOptions = nodes.filter((n) => n.parent === dropdown);
  assert.deepEqual(dropdownOptions.map((o) => o.attrs.value), ['', EVIL, 'two']);
  assert.equal(dropdownOptions[1].attrs.selected, '');
  assert.equal(byName('radiogroup1').length, 2);
  assert.ok(byName('radiogroup1').every((r) => r.attrs.type === 'radio' &&
    r.attrs.required === ''));
  assert.equal(byName('checkbox1[]').length, 2, 'several checkboxes send a list');
  assert.ok(byName('checkbox1[]').every((r) => r.attrs.required === undefined),
    'required means one of them, checked by the script');
  assert.equal(byName('checkbox2')[0].attrs.required, '', 'a single checkbox is required itself');
  assert.equal(byName('listbox1[]')[0].attrs.multiple, '');
  assert.equal(nodes.filter((n) => n.tag === 'button' && n.attrs.type === 'submit').length, 1);
  const img = nodes.find((n) => n.tag === 'img');
  assert.equal(img.attrs.src, 'common/images/a%20b%27%28c%29.png');
  assert.equal(img.attrs.alt, EVIL);
  const styled = nodes.find((n) => n.attrs.style && n.attrs.style.includes('bg'));
  assert.ok(styled.attrs.style.includes('url("common/images/bg%27%22%29.png")'));
});

test('where the page finds its files and where it posts', () => {
  const A = 'https://h.example/a/My%20Form';
  const table = [
    ['My%20Form.php', 'manual', 'My%20Form/', 'My%20Form.php'],
    ['', 'manual', '', '../My%20Form.php'],
    ['', 'manual_iframe', '', '../My%20Form.php'],
    ['./', 'publish', './', './qvapp/index.php'],
    [`${A}/`, 'automated', `${A}/`, `${A}/qvapp/index.php`],
    [A, 'automated', `${A}/`, `${A}/qvapp/index.php`],
    ['javascript:alert(1)//', 'publish', '', 'qvapp/index.php']
  ];
  for (const [prefix, kind, assets, action] of table) {
    assert.deepEqual(codegen.endpoints(prefix, kind, CTX), { assets, action }, `${prefix} ${kind}`);
  }
  const { nodes } = checkHtml(codegen.publishHtml(everyType(), `${A}/`, 'automated', CTX));
  const form = nodes.find((n) => n.tag === 'form');
  assert.equal(form.attrs.action, `${A}/qvapp/index.php`);
  assert.equal(form.attrs.method, 'post');
  assert.equal(form.attrs.enctype, 'multipart/form-data');
  assert.deepEqual(nodes.filter((n) => n.tag === 'script').map((n) => n.attrs.src), [
    `${A}/validation_data.js`, `${A}/common/js/qvform.js`
  ]);
  assert.equal(codegen.endpoints('', 'manual', {}).action, '../form.php',
    'never saved: a neutral name');
});

test('theme files stay inside the theme folder', () => {
  const table = [
    ['theme.css', 'theme.css'],
    ['css/blue theme.css', 'css/blue%20theme.css'],
    ['./a//b.js', 'a/b.js'],
    ['../secret.css', ''],
    ['a/../../b.css', ''],
    ['/etc/x.css', ''],
    ['https://cdn.example/x.js', ''],
    ['file:///x.js', ''],
    ['C:\\x.css', ''],
    ['', '']
  ];
  for (const [input, expected] of table) {
    assert.equal(codegen.themePath(input), expected, input);
  }
  const ctx = {
    ...CTX, theme: { css: 'blue.css', scripts: ['js/one.js', '../x.js'], styles: ['plug.css'] }
  };
  const { nodes } = checkHtml(codegen.publishHtml(everyType(), '', 'manual', ctx));
  assert.deepEqual(nodes.filter((n) => n.tag === 'link').map((n) => n.attrs.href),
    ['common/css/qvform.css', 'theme/blue.css', 'theme/plug.css']);
  assert.deepEqual(nodes.filter((n) => n.tag === 'script').map((n) => n.attrs.src),
    ['validation_data.js', 'common/js/qvform.js', 'theme/js/one.js']);
  const inline = codegen.publishHtml(everyType(), '', 'manual', {
    ...CTX, theme: { css: '.qv-form{color:red}</style><b>' }
  });
  const style = checkHtml(inline).nodes.find((n) => n.tag === 'style');
  assert.ok(style && style.text.includes('.qv-form{color:red}<\\/style>'));
  // The head code names the files where the body code of the same prefix
  // does: beside the page for a manual export, at the hosted form's full
  // address for an automated one.
  const heads = [
    ['', 'My%20Form/'],
    ['My%20Form.php', 'My%20Form/'],
    ['https://forms.example.com/acme/My%20Form/', 'https://forms.example.com/acme/My%20Form/'],
    ['https://forms.example.com/acme/My%20Form', 'https://forms.example.com/acme/My%20Form/'],
    ['javascript:alert(1)//', 'My%20Form/']
  ];
  for (const [prefix, assets] of heads) {
    assert.equal(codegen.publishHeader(everyType(), prefix, CTX),
      `<link rel="stylesheet" href="${assets}common/css/qvform.css">\n` +
      `<link rel="stylesheet" href="${assets}theme/theme.css">\n`, prefix);
    if (prefix !== '' && !prefix.startsWith('javascript:')) {
      const body = checkHtml(codegen.publishBody(everyType(), prefix, 'automated', CTX)).nodes;
      assert.ok(body.filter((n) => n.tag === 'script')
        .every((n) => n.attrs.src.startsWith(assets)), prefix);
    }
  }
});

function contactForm() {
  const m = new FormModel();
  const name = m.add('text');
  m.rename(name.id, 'FullName');
  m.update(name.id, {
    label: 'Name', required: true, validation: { minLength: '2', maxLength: '40' }
  });
  const dept = m.add('dropdown');
  m.rename(dept.id, 'Dept');
  m.update(dept.id, {
    contactList: true, options: [{ text: 'Sales', email: 'sales@example.com' }, { text: 'Help' }]
  });
  const size = m.add('radiogroup');
  m.update(size.id, {
    options: [{ text: 'S', price: '10' }, { text: 'M', price: '12.5' }, { text: 'L' }],
    payment: { mode: 'options', invoiceText: 'T-shirt' }
  });
  const qty = m.add('number');
  m.update(qty.id, {
    validation: { min: '1', max: '9', step: '1' },
    payment: { mode: 'quantity', quantityOf: 'radiogroup1' }
  });
  m.update(qty.id, {
    rule: {
      text: '([Dept] is "Sales")',
      tree: { element: { name: 'Dept', operator: 'is', value: 'Sales' } }
    }
  });
  const up = m.add('fileupload');
  m.update(up.id, { file: { extensions: 'pdf', maxSizeMb: '2', attachToMail: true } });
  m.add('email');
  m.add('statictext');
  m.add('submit');
  return m.toJSON();
}

test('validation for the server has one entry per field, keyed by the lower-case name', () => {
  const scrambled = [];
  const server = codegen.serverValidation(contactForm(), (t) => {
    scrambled.push(t);
    return `#${t}#`;
  });
  assert.deepEqual(Object.keys(server),
    ['fullname', 'dept', 'radiogroup1', 'number1', 'fileupload1', 'email1']);
  for (const entry of Object.values(server)) {
    assert.equal(typeof entry.required, 'boolean');
    assert.ok(Array.isArray(entry.values));
  }
  // Each entry names its element's id, which a renamed field keeps.
  const ids = Object.fromEntries(contactForm().elements.filter((el) => el.name)
    .map((el) => [el.name.toLowerCase(), el.id]));
  assert.deepEqual(server.fullname, {
    name: 'FullName', type: 'text', label: 'Name', required: true, values: [],
    minlength: 2, maxlength: 40, id: ids.fullname
  });
  assert.deepEqual(server.dept.values, ['Sales', 'Help']);
  assert.deepEqual(server.dept.contacts, { Sales: '#sales@example.com#' });
  assert.deepEqual(scrambled, ['sales@example.com'], 'only addresses are scrambled');
  assert.deepEqual(server.number1.min, 1);
  assert.deepEqual(server.fileupload1, {
    name: 'fileupload1', type: 'fileupload', label: 'Attach a file', required: false, values: [],
    extensions: ['pdf'], maxsize: 2097152, attach: true, database: false, id: ids.fileupload1
  });
  assert.equal(new Set(Object.values(server).map((entry) => entry.id)).size, 6);
  // Without scrambling the address is left out rather than written plain.
  assert.deepEqual(codegen.serverValidation(contactForm(), () => '').dept.contacts, {});
  assert.equal(JSON.stringify(codegen.projectValidation(contactForm())).includes('sales@'), false);
});

test('payment and conditional rules for the server', () => {
  const data = contactForm();
  assert.deepEqual(codegen.paymentRules(data), {
    radiogroup1: {
      name: 'radiogroup1', type: 'options', label: 'Choose one', invoicetext: 'T-shirt',
      prices: { S: '10.00', M: '12.50' }
    },
    number1: {
      name: 'number1', type: 'quantity', label: 'Number', invoicetext: 'Number',
      quantity_of: 'radiogroup1'
    }
  });
  assert.deepEqual(codegen.conditionalRules(data), {
    number1: {
      name: 'number1',
      rule: { element: { name: 'Dept', operator: 'is', value: 'Sales' } },
      text: '([Dept] is "Sales")'
    }
  });
  assert.deepEqual(codegen.paymentRules(new FormModel().toJSON()), {});
});

test('client rules are a script that only sets the rules, whatever the texts hold', () => {
  const m = new FormModel();
  const t = m.add('text');
  m.update(t.id, { label: '</script>\u2028<!--', validation: { message: '";alert(1);//' } });
  const script = codegen.clientValidationScript(m.toJSON());
  assert.ok(!script.includes('<'));
  const sandbox = { window: {} };
  vm.runInNewContext(script, sandbox);
  assert.deepEqual(JSON.parse(JSON.stringify(sandbox.window.QV_FORM_RULES)),
    codegen.clientRules(m.toJSON()));
  assert.equal(sandbox.window.QV_FORM_RULES.fields[0].label, '</script>\u2028<!--');
  const rules = codegen.clientRules(contactForm());
  assert.deepEqual(rules.rules, [
    { name: 'number1', rule: { element: { name: 'Dept', operator: 'is', value: 'Sales' } } }
  ]);
  assert.equal(rules.fields.length, 6);
});

test('name lists for the settings panels and the mailing-list matching', () => {
  const data = contactForm();
  assert.equal(codegen.elementNames(data, false),
    '[FullName,Dept,radiogroup1,number1,fileupload1,email1]');
  assert.equal(codegen.elementNames(data, true),
    '[FullName,Dept,radiogroup1,radiogroup1_price,radiogroup1_invoicetext,' +
    'number1,number1_price,number1_invoicetext,fileupload1,email1]');
  assert.equal(codegen.emailNames(data), '[email1]');
  assert.equal(codegen.contactListNames(data), '[Dept]');
  const empty = new FormModel().toJSON();
  assert.equal(codegen.emailNames(empty), '[]');
  assert.equal(codegen.elementNames(empty, true), '[]');
  const table = [
    ['email', 'email1|FullName'],
    ['EMAIL', 'email1|FullName'],
    ['number', 'number1|FullName'],
    ['dropdown', 'Dept|radiogroup1'],
    ['birthday', 'FullName'],
    ['phone', 'FullName'],
    ['something new', 'FullName']
  ];
  const sorted = (list) => list.split('|').sort().join('|');
  for (const [type, expected] of table) {
    assert.equal(sorted(codegen.mailingCandidates(data, type)), sorted(expected), type);
  }
  assert.equal(codegen.subscribeElements(data),
    'Dept|Dept=Sales|Dept=Help|radiogroup1|radiogroup1=S|radiogroup1=M|radiogroup1=L');
});

test('the mailing-list conditions offered are the choices a visitor makes, each one the ' +
  'server can test', () => {
  const m = new FormModel();
  m.add('text');
  const box = m.add('checkbox');
  m.rename(box.id, 'subscribe');
  m.update(box.id, { options: [{ text: 'Subscribe me' }, { text: 'Unsubscribe me' }] });
  const single = m.add('checkbox');
  m.rename(single.id, 'news');
  m.update(single.id, { options: [{ text: 'Yes = please' }] });
  const odd = m.add('listbox');
  m.rename(odd.id, 'topics');
  // One the answer's separator would cut in two, a blank one, a repeated one.
  m.update(odd.id, { options: [{ text: 'A|B' }, { text: '  ' }, { text: 'Zo\u00eb \ud83d\ude00' },
    { text: 'Zo\u00eb \ud83d\ude00' }] });
  const none = m.add('dropdown');
  m.update(none.id, { options: [] });
  assert.deepEqual(codegen.subscribeElements(m.toJSON()).split('|'), [
    'subscribe', 'subscribe=Subscribe me', 'subscribe=Unsubscribe me',
    'news', 'news=Yes = please',
    'topics', 'topics=Zo\u00eb \ud83d\ude00',
    'dropdown1'
  ]);
  assert.equal(codegen.subscribeElements(new FormModel().toJSON()), '');
});

test('images in use: backgrounds and pictures, each once, ' +
  'the default picture when none is chosen', () => {
  const m = new FormModel();
  assert.equal(codegen.imagesApplied(m.toJSON()), '');
  const a = m.add('image');
  const b = m.add('image');
  const t = m.add('text');
  m.setImage(b.id, 'logo.png');
  m.setImage(t.id, 'logo.png');
  m.setImage('form', 'paper.jpg');
  assert.equal(codegen.imagesApplied(m.toJSON()), 'paper.jpg|image_default.png|logo.png');
  assert.ok(a.id);
});

test('embed codes: iFrame, hosted address and lightbox', () => {
  const data = contactForm();
  const frame = checkHtml(codegen.manualIframe(data, CTX)).nodes[0];
  assert.equal(frame.tag, 'iframe');
  assert.equal(frame.attrs.src, 'My%20Form/My%20Form.html');
  const table = [
    ['https://h.example/acct/My%20Form/', 'https://h.example/acct/My%20Form/My%20Form.html'],
    ['https://h.example/acct/My%20Form', 'https://h.example/acct/My%20Form/My%20Form.html'],
    ['https://h.example/acct/form.html', 'https://h.example/acct/form.html'],
    ['', 'My%20Form/My%20Form.html'],
    ['javascript:alert(1)', 'My%20Form/My%20Form.html'],
    ['" onload="x', '" onload="x/My%20Form.html']
  ];
  for (const [address, src] of table) {
    const { nodes, problems } = checkHtml(codegen.embeddedCode(data, address, CTX));
    assert.deepEqual(problems, [], address);
    assert.equal(nodes[0].attrs.src, src, address);
    assert.equal(nodes[0].attrs.onload, undefined);
  }
  const head = checkHtml(codegen.colorboxHead(data, '', CTX)).nodes;
  assert.deepEqual(head.map((n) => n.attrs.href || n.attrs.src),
    ['My%20Form/colorbox/colorbox.css', 'My%20Form/common/libs_js/qvlightbox.js']);
  const auto = { ...CTX, lightbox: { autoTime: 3 } };
  const link = checkHtml(codegen.colorboxBody(data, 'https://h.example/f/', auto)).nodes[0];
  assert.equal(link.attrs.href, 'https://h.example/f/My%20Form.html');
  assert.equal(link.attrs['data-qv-autoopen'], '3');
  const never = { ...CTX, lightbox: { autoTime: -1 } };
  const noAuto = checkHtml(codegen.colorboxBody(data, '', never)).nodes[0];
  assert.equal(noAuto.attrs['data-qv-autoopen'], undefined);
});

test('the preview checks but does not post, and a form without a button still gets one', () => {
  const m = new FormModel();
  m.add('text');
  const { nodes } = checkHtml(codegen.previewHtml(m.toJSON(), CTX));
  const form = nodes.find((n) => n.tag === 'form');
  assert.equal(form.attrs['data-qv-preview'], '1');
  assert.equal(form.attrs.action, undefined);
  assert.equal(nodes.filter((n) => n.tag === 'button').length, 1);
  assert.deepEqual(nodes.filter((n) => n.tag === 'script').map((n) => n.attrs.src),
    ['validation_data.js', 'common/js/qvform.js']);
});

test('published pages carry the traps for bots; the preview and the saved form do not', () => {
  const data = everyType();
  for (const kind of codegen.KINDS) {
    const { nodes } = checkHtml(codegen.publishHtml(data, '', kind, CTX));
    const trap = nodes.find((n) => n.attrs.name === '_qv_website');
    assert.ok(trap, kind);
    assert.equal(trap.attrs.tabindex, '-1');
    assert.equal(trap.attrs.value, '');
    const holder = nodes.find((n) => n.attrs.class === 'qv-hp');
    assert.equal(holder.attrs['aria-hidden'], 'true');
    // Off the screen by its own markup, whatever style sheet the page has;
    // never display:none, which some bots skip.
    assert.match(holder.attrs.style, /position:absolute!important;left:-10000px!important/);
    assert.doesNotMatch(holder.attrs.style, /display|visibility/);
    const elapsed = nodes.find((n) => n.attrs.name === '_qv_elapsed');
    assert.equal(elapsed.attrs.type, 'hidden', kind);
    assert.ok(nodes.filter((n) => n.tag === 'form').every((f) => f.attrs.id === 'qv-form'));
  }
  for (const html of [codegen.previewHtml(data, CTX), serialize.containerHtml(data)]) {
    for (const name of ['_qv_website', '_qv_elapsed', '_qv_fields']) {
      assert.ok(!html.includes(name), name);
    }
  }
});

test('a published page names the element of each of its fields, which a rename keeps', () => {
  const m = new FormModel();
  const first = m.add('text');
  const second = m.add('textarea');
  m.add('statictext');
  m.add('submit');
  const listed = (data) => checkHtml(codegen.publishHtml(data, '', 'manual', CTX)).nodes
    .find((n) => n.attrs.name === '_qv_fields');
  const before = listed(m.toJSON());
  assert.equal(before.attrs.type, 'hidden');
  assert.equal(before.attrs.value, `text1:${first.id} textarea1:${second.id}`);
  m.rename(second.id, 'comments');
  const after = listed(m.toJSON());
  assert.equal(after.attrs.value, `text1:${first.id} comments:${second.id}`);
  assert.equal(codegen.serverValidation(m.toJSON()).comments.id, second.id);
});

// The project's name as the application hands it to the page: each byte of
// its UTF-8 that is no letter, digit or one of "-._~" written "%XX".
function encodedAsTheApplicationDoes(name) {
  let out = '';
  for (const b of Buffer.from(name, 'utf8')) {
    const c = String.fromCharCode(b);
    out += /[A-Za-z0-9._~-]/.test(c) ? c : '%' + b.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

// Names as people write them: Latin letters with and without accents,
// blanks, Japanese and Chinese characters, a combining accent, emoji.
function generatedName(random, length) {
  const pools = ['abcXYZ019-_.~', 'éçßøÅ', ' ', '注文フォームお問い合わせ申込書', '\u0301', '🙂📦'];
  let name = 'N';
  while ([...name].length < length) {
    const pool = [...pools[Math.floor(random() * pools.length)]];
    name += pool[Math.floor(random() * pool.length)];
  }
  return name;
}

test('the embed codes and the page\'s links name the page by the project\'s whole name', () => {
  const data = contactForm();
  const address = 'https://h.example/acct/';
  const pages = (ctx) => {
    const frame = checkHtml(codegen.manualIframe(data, ctx)).nodes[0].attrs.src;
    const embedded = checkHtml(codegen.embeddedCode(data, address, ctx)).nodes[0].attrs.src;
    const lightbox = checkHtml(codegen.colorboxBody(data, address, ctx)).nodes[0].attrs.href;
    const form = checkHtml(codegen.publishBody(data, '', 'manual', ctx)).nodes
      .find((n) => n.tag === 'form').attrs.action;
    return { frame, embedded, lightbox, form };
  };
  const expectNamed = (name, encoded, label) => {
    const got = pages({ ...CTX, projectName: encoded });
    assert.equal(got.frame, `${encoded}/${encoded}.html`, label);
    assert.equal(got.embedded, `${address}${encoded}.html`, label);
    assert.equal(got.lightbox, `${address}${encoded}.html`, label);
    assert.equal(got.form, `../${encoded}.php`, label);
    assert.equal(decodeURIComponent(got.embedded.slice(address.length, -'.html'.length)), name,
      label);
  };

  // Sixty Japanese characters: 540 characters encoded.
  const japanese = 'お問い合わせフォーム注文申込書'.repeat(4);
  assert.equal([...japanese].length, 60);
  expectNamed(japanese, encodedAsTheApplicationDoes(japanese), 'sixty Japanese characters');

  // Every name a disk takes for a project file ("<name>.qv", at most 255
  // bytes) is named whole, whatever it is written in.
  const random = seeded(80);
  for (let round = 0; round < 400; round++) {
    let name = generatedName(random, 1 + Math.floor(random() * 120));
    while (Buffer.byteLength(name + '.qv') > 255) { name = [...name].slice(0, -1).join(''); }
    expectNamed(name, encodedAsTheApplicationDoes(name), `round ${round}`);
  }

  // A longer name than any disk takes is cut after its last whole
  // character within 255 bytes, never inside an escape.
  for (let round = 0; round < 100; round++) {
    const name = generatedName(random, 90 + Math.floor(random() * 400));
    const encoded = encodedAsTheApplicationDoes(name);
    const stem = pages({ ...CTX, projectName: encoded }).embedded.slice(address.length, -5);
    const kept = decodeURIComponent(stem);
    const chars = [...name];
    const fits = chars.findIndex((c, i) => Buffer.byteLength(chars.slice(0, i + 1).join('')) > 255);
    assert.equal(kept, fits < 0 ? name : chars.slice(0, fits).join(''), `long round ${round}`);
    assert.equal(stem, encodedAsTheApplicationDoes(kept), `long round ${round}`);
  }
});
