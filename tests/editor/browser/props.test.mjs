// The editor page's properties panel in a real browser (Debian's Chromium
// through puppeteer-core), typed into and clicked as a person does: the
// panel is drawn anew after each committed edit, and that must not take the
// keyboard, a click or a typed letter away from the person.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { RESOURCES } from '../support.mjs';
import { launchBrowser } from '../../forms/site.mjs';

const PAGE = pathToFileURL(path.join(RESOURCES, 'Quorvel.html')).href;
// A person's typing and the pause before the next click: well inside the
// pause after which typing is committed.
const KEY_DELAY = 80;
const PAUSE = 200;

let browser;
let tab;

test.before(async () => {
  browser = await launchBrowser();
});

test.after(async () => {
  if (browser) { await browser.close(); }
});

test.beforeEach(async () => {
  tab = await browser.newPage();
  await tab.goto(PAGE);
  await tab.waitForFunction(() => window.QV && window.QV.app);
  await tab.click('.qe-palette-item[data-type="checkbox"]');
});

test.afterEach(async () => {
  await tab.close();
});

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

const field = (key) => `.qe-props [data-key="${key}"]`;

// Where a control of the properties is on the screen, scrolled into view,
// found and measured in one turn of the page: a handle to a control comes
// loose when a commit redraws the panel before the handle is used (on a
// loaded machine a pause can outlast the commit's), while a person's
// pointer lands on the redrawn control, which stands at the same place.
function placeOf(selector, text) {
  return tab.evaluate((sel, caption) => {
    const node = [...document.querySelectorAll(sel)]
      .find((n) => caption === null || n.textContent.trim() === caption);
    node.scrollIntoView({ block: 'center' });
    const box = node.getBoundingClientRect();
    return { x: box.x + (box.width / 2), y: box.y + (box.height / 2) };
  }, selector, text === undefined ? null : text);
}

async function clickOn(selector, text) {
  const at = await placeOf(selector, text);
  await tab.mouse.click(at.x, at.y);
}

async function typeInto(key, text, keyDelay = KEY_DELAY) {
  await clickOn(field(key));
  await pause(PAUSE);
  await tab.keyboard.down('Control');
  await tab.keyboard.press('a');
  await tab.keyboard.up('Control');
  await tab.keyboard.type(text, { delay: keyDelay });
}

function selected() {
  return tab.evaluate(() => window.QV.app.editor.selected());
}

// The properties field that has the keyboard, '' for none.
function focused() {
  return tab.evaluate(() => (document.activeElement &&
    document.activeElement.getAttribute('data-key')) || '');
}

test('a field clicked right after typing in another takes the keyboard and the text', async () => {
  await typeInto('label', 'Hobbies');
  await pause(PAUSE);
  await typeInto('opt-0', 'Reading');
  assert.equal(await focused(), 'opt-0');
  const el = await selected();
  assert.equal(el.label, 'Hobbies');
  assert.equal(el.options[0].text, 'Reading');
  assert.equal(await tab.$eval(field('opt-0'), (n) => n.value), 'Reading');
});

test('a pause in typing commits without taking the field away', async () => {
  await typeInto('label', 'Hob');
  await tab.$eval(field('label'), (n) => { n.qeMarked = true; });
  // Past the commit pause: the edit is one undo step, the panel drawn anew.
  await tab.waitForFunction(() => window.QV.app.view.commitTimer === 0 &&
    !document.querySelector('.qe-toolbar [data-action="undo"]').disabled);
  assert.equal(await tab.$eval(field('label'), (n) => n.qeMarked === true), true);
  assert.equal(await focused(), 'label');
  await tab.keyboard.type('bies', { delay: KEY_DELAY });
  assert.equal((await selected()).label, 'Hobbies');
});

test('a button pressed right after typing does what it says and keeps the text', async () => {
  await typeInto('opt-0', 'Reading');
  await pause(PAUSE);
  await clickOn('.qe-props button', 'Add option');
  await tab.waitForFunction(() => window.QV.app.editor.selected().options.length === 4);
  assert.deepEqual((await selected()).options.map((o) => o.text),
    ['Reading', 'Option 2', 'Option 3', 'Option 4']);
});

test('each field typed into is one step to undo and redo', async () => {
  const first = (await selected()).label;
  // Each text typed in one burst: a pause inside it, which a loaded machine
  // can make of a person's pace, is rightly a step of its own.
  await typeInto('label', 'Hobbies', 0);
  await pause(PAUSE);
  await typeInto('opt-0', 'Reading', 0);
  await clickOn('.qe-props-title');
  const tool = async (action) => {
    await tab.click(`.qe-toolbar [data-action="${action}"]`);
    const el = await selected();
    return [el.label, el.options[0].text];
  };
  assert.deepEqual(await tool('undo'), ['Hobbies', 'Option 1']);
  assert.deepEqual(await tool('undo'), [first, 'Option 1']);
  assert.deepEqual(await tool('redo'), ['Hobbies', 'Option 1']);
  assert.deepEqual(await tool('redo'), ['Hobbies', 'Reading']);
});
