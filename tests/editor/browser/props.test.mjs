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
  await tab.waitForFunction(() => !window.QV.app.view.typing.pending &&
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

// ------------------------------------------------ undo right after typing

async function key(combo) {
  const keys = combo.split('+');
  for (const k of keys.slice(0, -1)) { await tab.keyboard.down(k); }
  await tab.keyboard.press(keys[keys.length - 1]);
  for (const k of keys.slice(0, -1).reverse()) { await tab.keyboard.up(k); }
}

// Clicks into a property at the end of its text and types there.
async function appendTo(fieldKey, text) {
  await clickOn(field(fieldKey));
  await pause(PAUSE);
  await key('End');
  await tab.keyboard.type(text, { delay: 90 });
}

const shown = (fieldKey) => tab.$eval(field(fieldKey), (n) => n.value);

test('undo right after typing takes back the typed text alone, and redo brings it back',
  async () => {
    const label = (await selected()).label;
    // Each property the same way: the label, and an option of the list.
    const cases = [
      ['label', label, (el) => el.label],
      ['opt-0', 'Option 1', (el) => el.options[0].text]
    ];
    for (const [fieldKey, before, value] of cases) {
      await appendTo(fieldKey, 'abc');
      await pause(150);
      await key('Control+z');
      assert.equal(value(await selected()), before, fieldKey);
      assert.equal(await shown(fieldKey), before, `${fieldKey} shows the text undone`);
      await key('Control+y');
      assert.equal(value(await selected()), `${before}abc`, fieldKey);
      assert.equal(await shown(fieldKey), `${before}abc`, fieldKey);
      // Undone again and left: leaving the field makes no step of the old
      // text, so redo still has the typing to bring back.
      await key('Control+z');
      await clickOn('.qe-props-title');
      await key('Control+y');
      assert.equal(value(await selected()), `${before}abc`, `${fieldKey} redone after leaving`);
    }
  });

// The application keeps the history. The page hands it the keys of its
// Edit menu by name; its Undo and Redo act, once the page's call is over,
// only while they have a step, and first have the page commit what is
// pending, then take the newest step and hand the page its state before
// (or after). Its web engine has no text undo of its own.
function applicationStandIn() {
  const undo = [];
  const redo = [];
  window.qvtHistory = { undo, redo };
  window.nativeApp = {
    pushUndo_(state) { undo.push(state); redo.length = 0; },
    platform() { return 'linux'; },
    editCommand_(name) {
      if (name !== 'undo' && name !== 'redo') { return; }
      const back = name === 'undo';
      const from = back ? undo : redo;
      setTimeout(() => {
        if (from.length === 0) { return; }
        window.js_commit_typing();
        if (from.length === 0) { return; }
        const state = from.pop();
        (back ? redo : undo).push(state);
        (back ? window.js_undo_change : window.js_redo_change)(state);
      }, 0);
    }
  };
  window.addEventListener('keydown', (ev) => {
    if (ev.ctrlKey && ev.key.toLowerCase() === 'z') { ev.preventDefault(); }
  });
  // The presses its web engine took for the page: as many as reached it,
  // unless a test says the engine holds more (qvtPressed).
  window.qvtSeen = 0;
  window.qvtPressed = null;
  window.addEventListener('keydown', () => { window.qvtSeen += 1; }, true);
  window.nativeApp.keysPressed = () => window.qvtPressed ?? window.qvtSeen;
}

// Runs `body` in a tab of its own, its page with the application's stand-in;
// the tests' helpers act in that tab meanwhile.
async function withApplication(body) {
  const app = await browser.newPage();
  const first = tab;
  try {
    await app.evaluateOnNewDocument(applicationStandIn);
    await app.goto(PAGE);
    await app.waitForFunction(() => window.QV && window.QV.app);
    tab = app;
    await body(app);
  } finally {
    tab = first;
    await app.close();
  }
}

test('with the application, undo right after typing commits the typing first and takes it back',
  () => withApplication(async (app) => {
    // A fresh form: the title typed is the first step there is.
    await appendTo('form-title', 'Order');
    await pause(150);
    await key('Control+z');
    await pause(100);
    assert.equal(await app.evaluate(() => window.QV.app.editor.model.form.title), '');
    assert.equal(await shown('form-title'), '');
    await key('Control+Shift+Z');
    await pause(100);
    assert.equal(await app.evaluate(() => window.QV.app.editor.model.form.title), 'Order');
    // A field added, its label typed into: undo takes the typing, not the field.
    await clickOn('.qe-palette-item[data-type="text"]');
    await appendTo('label', 'abc');
    await pause(150);
    await key('Control+z');
    await pause(100);
    const el = await selected();
    assert.ok(el, 'the field is still there');
    assert.equal(el.label, 'Text');
    assert.equal(await shown('label'), 'Text');
    assert.equal(await app.evaluate(() => window.qvtHistory.redo.length), 1);
  }));

// A shortcut pressed right after typing finds the typing as a step of the
// application's history already: the application's Save is offered only
// for a form with a step to save, and acts on the key the page did not take.
test('with the application, a shortcut right after typing makes the typing a step first',
  () => withApplication(async (app) => {
    await clickOn('.qe-palette-item[data-type="text"]');
    // Each shortcut the application has; the field's own keys (copy,
    // paste, select all) leave the typing to its pause.
    const cases = [['Control+s', true], ['Control+,', true], ['Control+q', true],
      ['Control+a', false], ['Control+c', false]];
    for (const [combo, step] of cases) {
      const steps = await app.evaluate(() => window.qvtHistory.undo.length);
      await appendTo('label', 'x');
      await pause(90);
      await key(combo);
      const now = await app.evaluate(() => window.qvtHistory.undo.length);
      assert.equal(now, steps + (step ? 1 : 0), combo);
      if (step) {
        const last = await app.evaluate(() => window.qvtHistory.undo.at(-1));
        assert.equal(JSON.parse(last).after.elements[0].label,
          (await selected()).label, `${combo}: the step holds all that was typed`);
      }
      // Past the pause, so the next case starts with nothing waiting.
      await app.waitForFunction(() => !window.QV.app.view.typing.pending);
      await clickOn('.qe-props-title');
    }
  }));

// ------------------------------------------- a click right after typing

// Where a thing of the canvas is on the screen.
function placeInCanvas(selector) {
  return tab.evaluate((sel) => {
    const node = document.querySelector('.qe-canvas-host').shadowRoot.querySelector(sel);
    node.scrollIntoView({ block: 'center' });
    const box = node.getBoundingClientRect();
    return { x: box.x + (box.width / 2), y: box.y + (box.height / 2) };
  }, selector);
}

async function clickInCanvas(selector) {
  const at = await placeInCanvas(selector);
  await tab.mouse.click(at.x, at.y, { delay: 60 });
}

const element = (type) => `.qv-type-${type}`;

test('a click on the canvas right after typing in a property selects the clicked field',
  async () => {
    await clickOn('.qe-palette-item[data-type="text"]');
    let now = 'text';
    for (const wait of [200, 600, 1200]) {
      const other = now === 'text' ? 'checkbox' : 'text';
      await appendTo('label', String(wait));
      await pause(wait);
      await clickInCanvas(`${element(other)} .qv-label`);
      assert.equal((await selected()).type, other, `clicked ${wait} ms after typing`);
      now = other;
    }
    // The selected field's own tool, right after typing: the field goes down.
    await clickInCanvas(`${element('checkbox')} .qv-label`);
    await appendTo('label', '!');
    await pause(PAUSE);
    await clickInCanvas('.qe-selected .qe-el-tools button[title="Move down"]');
    const order = await tab.evaluate(() => window.QV.app.editor.model.elements.map((e) => e.type));
    assert.deepEqual(order, ['text', 'checkbox']);
  });

// On a busy machine the web engine hands the page keys typed just before a
// click after that click. Each event carries the time it was made (the
// browser's own input here, with its times given): characters and
// Backspace made before the press go into the field they were typed into;
// a key made after it is the person's next.
test('keys typed before a click that come after it go into the field they were typed into',
  async () => {
    const checkboxLabel = (await selected()).label;
    await clickOn('.qe-palette-item[data-type="text"]');
    await appendTo('label', 'ab');
    await pause(PAUSE);
    const cdp = await tab.createCDPSession();
    const at = await placeInCanvas(`${element('checkbox')} .qv-label`);
    const now = Date.now() / 1000;
    const mouse = (type) => cdp.send('Input.dispatchMouseEvent', {
      type, x: at.x, y: at.y, button: 'left', clickCount: 1, timestamp: now
    });
    const keyAt = async (keyName, text, offset) => {
      const timestamp = now + offset;
      const code = keyName === 'Backspace' ? { windowsVirtualKeyCode: 8, code: 'Backspace' } : {};
      await cdp.send('Input.dispatchKeyEvent', {
        type: text ? 'keyDown' : 'rawKeyDown', key: keyName, text, timestamp, ...code
      });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: keyName, timestamp, ...code });
    };
    await mouse('mousePressed');
    await mouse('mouseReleased');
    await keyAt('c', 'c', -0.3);
    await keyAt('d', 'd', -0.2);
    await keyAt('Backspace', undefined, -0.1);
    await keyAt('e', 'e', 0.1);
    const els = await tab.evaluate(() => window.QV.app.editor.model.elements);
    assert.deepEqual(els.map((e) => [e.type, e.label]),
      [['checkbox', checkboxLabel], ['text', 'Textabc']]);
    assert.equal((await selected()).type, 'checkbox', 'the click selected its field');
    await cdp.detach();
  });

// The same with the application, which tells the page of keys its engine
// still holds: the field's typing, the keys put back into it after the
// press included, is one step, made once they are in; the click acts
// after them, as the person did it.
test('with the application, keys put back after a click make one step with the typing before',
  () => withApplication(async (app) => {
    await clickOn('.qe-palette-item[data-type="checkbox"]');
    await clickOn('.qe-palette-item[data-type="text"]');
    const steps = await app.evaluate(() => window.qvtHistory.undo.length);
    await appendTo('label', 'ab');
    const cdp = await app.createCDPSession();
    const at = await placeInCanvas(`${element('checkbox')} .qv-label`);
    const now = Date.now() / 1000;
    const mouse = (type) => cdp.send('Input.dispatchMouseEvent', {
      type, x: at.x, y: at.y, button: 'left', clickCount: 1, timestamp: now
    });
    const keyAt = async (text, offset) => {
      const timestamp = now + offset;
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: text, text, timestamp });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: text, timestamp });
    };
    // Three keys typed before the press are still held by the engine.
    await app.evaluate(() => { window.qvtPressed = window.qvtSeen + 3; });
    await mouse('mousePressed');
    await mouse('mouseReleased');
    await keyAt('c', -0.03);
    await keyAt('d', -0.02);
    assert.equal((await selected()).type, 'text', 'the click waits for the keys typed before it');
    assert.equal(await app.evaluate(() => window.qvtHistory.undo.length), steps,
      'no step while keys of the typing are on their way');
    await keyAt('e', -0.01);
    assert.equal((await selected()).type, 'checkbox', 'the click selected its field');
    const made = await app.evaluate(() => window.qvtHistory.undo.slice(-1)
      .concat([window.qvtHistory.undo.length]));
    assert.equal(made[1], steps + 1, 'one step for the typing');
    const step = JSON.parse(made[0]);
    const labels = (form) => form.elements.map((e) => e.label);
    assert.deepEqual(labels(step.after), [labels(step.before)[0], 'Textabcde']);
    assert.equal(labels(step.before)[1], 'Text');
    await cdp.detach();
  }));
