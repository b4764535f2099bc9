// The project templates shipped in resources/Templates/en: real project
// archives, current with the page that made them (make-templates.mjs).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { RESOURCES, makeEditor, checkHtml } from './support.mjs';
import { TEMPLATE_NAMES, templateEntries, THEME_FILE } from './make-templates.mjs';

const DIR = path.join(RESOURCES, 'Templates', 'en');
const PAYMENT_TEMPLATES = ['Event Registration', 'Magazine Subscription', 'Online Payment Form',
  'T-Shirt Order', 'Membership Form'];

function unzip(args) {
  return execFileSync('unzip', args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

test('the seven templates and their name files are there', () => {
  assert.deepEqual([...TEMPLATE_NAMES].sort(),
    ['Contact Form', 'Registration Form', ...PAYMENT_TEMPLATES].sort());
  for (const name of TEMPLATE_NAMES) {
    assert.ok(fs.statSync(path.join(DIR, `${name}.qv`)).size > 0, name);
    assert.equal(fs.readFileSync(path.join(DIR, `${name}.txt`), 'utf8'), name);
  }
});

test('each archive holds the project files the page makes today', () => {
  for (const name of TEMPLATE_NAMES) {
    const archive = path.join(DIR, `${name}.qv`);
    const listed = unzip(['-Z1', archive]).split('\n').filter(Boolean);
    const expected = templateEntries(name);
    for (const entry of Object.keys(expected)) {
      assert.ok(listed.includes(entry), `${name}: ${entry}`);
      assert.equal(unzip(['-p', archive, entry]), expected[entry],
        `${name}: ${entry} differs; run node tests/editor/make-templates.mjs`);
    }
    assert.ok(listed.includes('common/js/qvform.js') &&
      listed.includes('common/images/image_default.png'), name);
    assert.ok(listed.every((e) => !e.startsWith('/') && !e.split('/').includes('..') &&
      e !== 'result.qv'), name);
    assert.equal(expected['theme.data'], THEME_FILE);
  }
});

test('each template opens in the page and publishes a sound form', () => {
  for (const name of TEMPLATE_NAMES) {
    const entries = templateEntries(name);
    const { page, errors } = makeEditor();
    assert.equal(page.js_check_project_texts(entries['container.data'], entries['counters.data']),
      'ok', name);
    page.js_put_validation(entries['validation.data']);
    page.js_put_payments_rules(entries['payments.data']);
    page.js_put_html(entries['container.data']);
    page.js_put_Counters(entries['counters.data']);
    assert.deepEqual(errors, []);
    assert.equal(page.js_form_is_empty(), 'false', name);
    assert.equal(page.js_get_html(), entries['container.data'], name);
    assert.deepEqual(checkHtml(page.js_get_publish_html('', 'manual')).problems, [], name);
    const payments = JSON.parse(page.js_get_payments_rules_for_server());
    assert.equal(Object.keys(payments).length > 0, PAYMENT_TEMPLATES.includes(name),
      `${name} prices`);
    JSON.parse(page.js_get_validation_for_server());
    JSON.parse(page.js_get_conditional_rules_for_server());
  }
});

// A template whose text speaks of paying, or whose options carry prices,
// has payments on in its own settings: opened as a project (not only from
// the Templates menu, which turns them on by name) it shows its prices and
// takes the payment its text announces. One without prices has them off
// and says nothing of paying.
test('each template\'s text, prices and payment settings agree', () => {
  const speaksOfPaying = /\bpay(ment|ing)?\b/i;
  for (const name of TEMPLATE_NAMES) {
    const archive = path.join(DIR, `${name}.qv`);
    const settings = JSON.parse(unzip(['-p', archive, 'settings.json']));
    const payments = settings.payment_settings || {};
    const on = payments.is_present === true;
    const priced = Object.keys(JSON.parse(unzip(['-p', archive, 'payments.data']))).length > 0;
    assert.equal(on, PAYMENT_TEMPLATES.includes(name), `${name}: payments on`);
    assert.equal(priced, on, `${name}: prices`);
    if (on) {
      assert.ok(payments.shopcurrency && payments.paymenttype === 'redirect' &&
        payments.confirmpayment.includes('[_cart_summary_]'), `${name}: a usable payment step`);
    }
    // What the person reads: the markup without its data block and tags.
    const text = unzip(['-p', archive, 'container.data'])
      .replace(/<script[\s\S]*?<\/script>/g, ' ').replace(/<[^>]*>/g, ' ');
    if (speaksOfPaying.test(text)) { assert.ok(on, `${name} speaks of paying with payments off`); }
  }
});
