// The editor page's canvas in a real browser (Debian's Chromium through
// puppeteer-core). The canvas keeps each element's node between drawings
// and makes again only those of the elements a change touched; whatever
// the edits, it must show what a drawing from nothing shows.
import test from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { RESOURCES } from '../support.mjs';
import { launchBrowser } from '../../forms/site.mjs';

const PAGE = pathToFileURL(path.join(RESOURCES, 'Quorvel.html')).href;

let browser;
let tab;

test.before(async () => {
  browser = await launchBrowser();
  tab = await browser.newPage();
  await tab.goto(PAGE);
  await tab.waitForFunction(() => window.QV && window.QV.app);
});

test.after(async () => {
  if (browser) { await browser.close(); }
});

// Edits of every kind the editor makes, drawn from a generator with a
// fixed seed; after each, the canvas as kept is compared with the canvas
// drawn anew (which then goes away again: the next edit works on the kept
// one). Returns the first difference, or null.
function editsAgainstFreshDrawings(seed, steps) {
  const QV = window.QV;
  const editor = QV.app.editor;
  const view = QV.app.view;
  let state = seed;
  const random = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
  const kinds = ['text', 'textarea', 'email', 'number', 'dropdown', 'radiogroup', 'checkbox',
    'listbox', 'fileupload', 'statictext', 'image', 'submit', 'date'];
  const anyId = () => {
    const list = editor.model.elements;
    return list.length ? list[random(list.length)].id : '';
  };
  const edits = [
    ['add', () => editor.addElement(kinds[random(kinds.length)])],
    ['select', () => editor.select(anyId())],
    ['type a label', () => {
      const id = anyId();
      const el = id && editor.model.find(id);
      if (el) { editor.updateElement(id, { label: `${el.label}x` }, false); }
    }],
    ['type a help text', () => {
      const id = anyId();
      if (id) { editor.updateElement(id, { help: `help ${random(100)}` }, false); }
    }],
    ['commit', () => editor.commit()],
    ['require', () => {
      const id = anyId();
      if (id) { editor.updateElement(id, { required: random(2) === 1 }, true); }
    }],
    ['half width', () => {
      const id = anyId();
      if (id) { editor.updateElement(id, { style: { width: 'half' } }, true); }
    }],
    ['rule', () => {
      const id = anyId();
      const named = editor.model.dataElements()[0];
      if (id && named) { editor.setRule(id, `([${named.name}] is "yes")`); }
    }],
    ['price', () => {
      const id = anyId();
      if (id) { editor.updateElement(id, { payment: { mode: 'amount' } }, true); }
    }],
    ['remove', () => { const id = anyId(); if (id) { editor.removeElement(id); } }],
    ['move', () => { const id = anyId(); if (id) { editor.moveElement(id, random(2) ? 1 : -1); } }],
    ['rename', () => {
      const el = editor.model.dataElements()[0];
      if (el) { editor.renameElement(el.id, `n${random(1000)}`); }
    }],
    ['duplicate', () => editor.duplicateSelected()],
    ['undo', () => view.runAction('undo')],
    ['redo', () => view.runAction('redo')],
    ['form title', () => editor.updateForm({ title: random(3) ? `Title ${random(9)}` : '' },
      random(2) === 1)],
    ['form description', () => editor.updateForm({
      description: random(2) ? `About ${random(9)}` : ''
    }, false)],
    ['labels left', () => editor.updateForm({ labelPosition: random(2) ? 'left' : 'top' }, true)],
    ['reset styles', () => editor.resetStyles()],
    ['reload', () => editor.loadState(editor.model.toJSON(), 'load')]
  ];
  const done = [];
  for (let i = 0; i < steps; i += 1) {
    const [name, edit] = edits[random(edits.length)];
    edit();
    done.push(name);
    const kept = view.content.innerHTML;
    const keptNodes = Array.from(view.content.childNodes);
    const keptDrawing = view.drawing;
    view.drawing = null;
    view.renderCanvas();
    const fresh = view.content.innerHTML;
    view.content.replaceChildren(...keptNodes);
    view.drawing = keptDrawing;
    if (kept !== fresh) {
      return { after: done.slice(-6), kept, fresh };
    }
  }
  return null;
}

test('after any edits the canvas shows what a drawing from nothing shows', async () => {
  for (const seed of [1, 7, 83]) {
    await tab.reload();
    await tab.waitForFunction(() => window.QV && window.QV.app);
    const difference = await tab.evaluate(editsAgainstFreshDrawings, seed, 400);
    assert.equal(difference, null, `seed ${seed}: ${JSON.stringify(difference, null, 1)}`);
  }
});

// A key typed into a property draws the one element again; the others'
// nodes stay the same nodes (what keeps a key's cost the same in a form of
// any size).
test('a key typed into a property leaves every other element\'s node alone', async () => {
  await tab.reload();
  await tab.waitForFunction(() => window.QV && window.QV.app);
  const result = await tab.evaluate(() => {
    const { editor, view } = window.QV.app;
    for (let i = 0; i < 50; i += 1) { editor.addElement(i % 2 ? 'text' : 'dropdown'); }
    const ids = editor.model.elements.map((e) => e.id);
    editor.select(ids[10]);
    const before = ids.map((id) => view.content.querySelector(`[data-qv-id="${id}"]`));
    const box = document.querySelector('.qe-props [data-key="label"]');
    box.focus();
    box.value += 'abc';
    box.dispatchEvent(new Event('input', { bubbles: true }));
    const after = ids.map((id) => view.content.querySelector(`[data-qv-id="${id}"]`));
    return {
      replaced: ids.filter((id, i) => before[i] !== after[i]),
      shown: after[10].querySelector('.qv-label').textContent
    };
  });
  const ids = await tab.evaluate(() => window.QV.app.editor.model.elements.map((e) => e.id));
  assert.deepEqual(result.replaced, [ids[10]]);
  assert.match(result.shown, /abc/);
});
