// The published pages of every shipped template, in each kind a person
// meets them, opened in a real browser: the standard checkers of the web
// (axe-core's WCAG 2.1 A and AA rules, the Nu HTML Checker) find nothing,
// before and after an empty submit; and what those checkers do not look
// at: the prices and the running total, the page's landmarks and the
// messages of an empty submit.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  buildSite, launchBrowser, openTab, axeViolations, vnuErrors, fileStem, TEMPLATE_NAMES, KINDS
} from './site.mjs';

const site = buildSite();
let browser = null;
let tab = null;

test.before(async () => {
  browser = await launchBrowser();
  tab = await openTab(browser);
});
test.after(async () => {
  if (browser) { await browser.close(); }
  fs.rmSync(site.root, { recursive: true, force: true });
});

// Opens a page in the one tab, which the tests share.
async function open(file) {
  await tab.goto(pathToFileURL(file).href, { waitUntil: 'load' });
  return tab;
}

function pageOf(name, kind) {
  return site.pages.find((p) => p.name === name && p.kind === kind).file;
}

async function submitEmpty(page) {
  const url = page.url();
  await page.click('button[type="submit"]');
  await page.waitForSelector('.qv-error');
  assert.equal(page.url(), url, 'an empty form is not sent');
}

test('every page passes axe-core and the HTML checker, before and after an empty submit',
  async () => {
    const problems = [];
    const checked = [];
    for (const { name, kind, file } of site.pages) {
      const page = await open(file);
      for (const v of await axeViolations(page)) { problems.push(`${name} ${kind}: ${v}`); }
      await submitEmpty(page);
      for (const v of await axeViolations(page)) {
        problems.push(`${name} ${kind} after submit: ${v}`);
      }
      // The page as the browser holds it after the submit, for the HTML
      // checker: the runtime's error messages and states included.
      const after = path.join(path.dirname(file), `${fileStem(name, kind)}-after-submit.html`);
      fs.writeFileSync(after, '<!DOCTYPE html>\n' + await page.evaluate(() => {
        // Without the checker's own script, which is not the page's.
        const copy = document.documentElement.cloneNode(true);
        copy.querySelectorAll('script:not([src])').forEach((e) => e.remove());
        return copy.outerHTML;
      }));
      checked.push(file, after);
    }
    assert.equal(checked.length, TEMPLATE_NAMES.length * KINDS.length * 2);
    problems.push(...vnuErrors(checked));
    assert.deepEqual(problems, []);
  });

test('a published page has one main heading, a main landmark and a named form', async () => {
  const page = await open(pageOf('Registration Form', 'publish'));
  const facts = await page.evaluate(() => {
    const form = document.querySelector('form.qv-form');
    const title = document.getElementById(form.getAttribute('aria-labelledby'));
    return {
      h1: [...document.querySelectorAll('h1')].map((e) => e.textContent),
      h2: document.querySelectorAll('h2').length,
      formInMain: document.querySelector('main').contains(form),
      formName: title ? title.textContent : '',
      note: document.querySelector('.qv-required-note').textContent,
      noteBeforeFields: document.querySelector('.qv-required-note').compareDocumentPosition(
        document.querySelector('.qv-field')) === Node.DOCUMENT_POSITION_FOLLOWING,
      notes: document.querySelectorAll('.qv-required-note').length
    };
  });
  assert.deepEqual(facts, {
    h1: ['Registration'], h2: 0, formInMain: true, formName: 'Registration', note: '* required',
    noteBeforeFields: true, notes: 1
  });
});

test('an empty submit says what each field needs, the consent box in its own words',
  async () => {
    const page = await open(pageOf('Registration Form', 'manual'));
    await submitEmpty(page);
    const errors = await page.evaluate(() => Object.fromEntries(
      [...document.querySelectorAll('.qv-error')].map((e) => [e.id, e.textContent])));
    assert.deepEqual(errors, {
      'qvf-first_name:error': 'This field is required.',
      'qvf-last_name:error': 'This field is required.',
      'qvf-email:error': 'This field is required.',
      'qvf-terms:error': 'Please tick this box to continue.'
    });
    // The first field in error has the focus, and says it is in error.
    assert.deepEqual(await page.evaluate(() => [document.activeElement.id,
      document.activeElement.getAttribute('aria-invalid')]), ['qvf-first_name', 'true']);
  });

test('a date the browser cannot read is described in the format the field shows', async () => {
  const page = await open(pageOf('Registration Form', 'manual'));
  // Half a date: the browser gives the page no value for it.
  await page.focus('#qvf-birth_date');
  await page.keyboard.type('03');
  await submitEmpty(page);
  assert.equal(await page.$eval('#qvf-birth_date\\:error', (e) => e.textContent),
    'Please enter a date as MM/DD/YYYY.');
  // A whole date typed as the field shows it is taken. (The submit moved
  // the focus to the first field in error.)
  await page.focus('#qvf-birth_date');
  await page.keyboard.type('03142001');
  await page.click('button[type="submit"]');
  assert.equal(await page.$('#qvf-birth_date\\:error'), null);
  assert.equal(await page.$eval('#qvf-birth_date', (e) => e.value), '2001-03-14');
});

test('a page sent back with errors counts the fill time on and names its date format',
  async () => {
    // The server puts the time already spent into the page it sends back.
    const file = pageOf('Registration Form', 'manual');
    const html = fs.readFileSync(file, 'utf8');
    const empty = '<input type="hidden" name="_qv_elapsed" value="">';
    assert.ok(html.includes(empty));
    const back = file.replace(/\.html$/, '-sent-back.html');
    fs.writeFileSync(back, html.replace(empty, empty.replace('value=""', 'value="60000"')));
    const page = await open(back);
    // What the form would send, taken after the page's own handler.
    await page.evaluate(() => {
      const form = document.getElementById('qv-form');
      form.addEventListener('submit', (ev) => {
        if (ev.defaultPrevented) { return; }
        ev.preventDefault();
        const format = form.querySelector('input[name="_qv_date_format"]');
        window.qvSent = {
          elapsed: form.querySelector('input[name="_qv_elapsed"]').value,
          format: format ? format.value : null
        };
      });
    });
    await page.type('#qvf-first_name', 'Ann');
    await page.type('#qvf-last_name', 'Lee');
    await page.type('#qvf-email', 'ann@example.com');
    await page.click('input[type="checkbox"][name^="terms"]');
    await page.click('button[type="submit"]');
    const sent = await page.evaluate(() => window.qvSent);
    assert.ok(sent, 'the form was not sent');
    const elapsed = Number(sent.elapsed);
    assert.ok(elapsed >= 60000 && elapsed < 60000 + 600000, sent.elapsed);
    assert.equal(sent.format, 'MM/DD/YYYY');
  });

test('text fields show a 2 px focus ring, as the button does', async () => {
  const page = await open(pageOf('Contact Form', 'publish'));
  const ring = async (selector) => {
    await page.focus(selector);
    return page.$eval(selector, (e) => {
      const s = getComputedStyle(e);
      return [s.outlineStyle, s.outlineWidth];
    });
  };
  for (const selector of ['#qvf-name', '#qvf-message', '#qvf-topic']) {
    assert.deepEqual(await ring(selector), ['solid', '2px'], selector);
  }
  // The button's ring shows when the keyboard reaches it.
  await page.focus('#qvf-message');
  await page.keyboard.press('Tab');
  assert.deepEqual(await page.evaluate(() => {
    const s = getComputedStyle(document.activeElement);
    return [document.activeElement.className, s.outlineStyle, s.outlineWidth];
  }), ['qv-submit', 'solid', '2px']);
});

// What a person sees of the prices: beside each option, and the total.
async function priceFacts(page) {
  return page.evaluate(() => ({
    options: [...document.querySelectorAll('.qv-option, option')]
      .filter((o) => o.querySelector ? o.querySelector('.qv-price') : /\(/.test(o.textContent))
      .map((o) => o.textContent.replace(/\s+/g, ' ').trim()),
    total: document.getElementById('qv-total-amount')?.textContent ?? null,
    live: document.getElementById('qv-total-amount')?.getAttribute('aria-live') ?? null
  }));
}

test('payment templates show each price and a total that follows the choices', async () => {
  const cases = [
    // template, prices beside options, total at the start, steps, total after
    ['T-Shirt Order', ['Classic $15.00', 'Premium organic cotton $22.00'], '$0.00',
      async (p) => { await p.click('#qvf-style\\:1'); await setValue(p, '#qvf-quantity', '3'); },
      '$66.00'],
    ['Event Registration', ['Standard $49.00', 'Student $25.00', 'VIP $99.00'], '$0.00',
      async (p) => { await p.click('#qvf-ticket\\:1'); await setValue(p, '#qvf-tickets', '2'); },
      '$50.00'],
    ['Magazine Subscription', ['1 year (12 issues) $29.90', '2 years (24 issues) $54.90'],
      '$0.00', async (p) => { await p.click('#qvf-subscription\\:1'); }, '$54.90'],
    ['Membership Form', ['Individual $20.00', 'Family $45.00', 'Supporter $100.00'], '$0.00',
      async (p) => { await p.click('#qvf-level\\:2'); }, '$100.00'],
    ['Online Payment Form', [], '$0.00',
      async (p) => { await setValue(p, '#qvf-amount', '12.5'); }, '$12.50']
  ];
  for (const [name, options, start, steps, after] of cases) {
    for (const kind of KINDS) {
      const page = await open(pageOf(name, kind));
      const before = await priceFacts(page);
      assert.deepEqual(before, { options, total: start, live: 'polite' }, `${name} ${kind}`);
      await steps(page);
      assert.equal((await priceFacts(page)).total, after, `${name} ${kind}`);
    }
  }
});

async function setValue(page, selector, value) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, value);
}

test('forms without prices show no total', async () => {
  for (const name of ['Contact Form', 'Registration Form']) {
    const page = await open(pageOf(name, 'publish'));
    assert.deepEqual(await priceFacts(page), { options: [], total: null, live: null }, name);
  }
});
