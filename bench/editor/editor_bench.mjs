// How the editor page keeps up with a person as the form grows: in the page
// under headless Chromium (Debian's, through puppeteer-core), the time from
// an action to the canvas showing it, for forms of several sizes, and the
// ratio of each size's median to the smallest form's, all in one run.
//
//   node bench/editor/editor_bench.mjs [--sizes 10,100,400,1000] [--runs N]
//                                     [--only key,select,delete,undo,add]
//                                     [--page resources/Quorvel.html]
//
// The actions, each `--runs` times per size:
//   key     a letter typed at the end of the second field's Label box
//   select  a click on another field of the canvas
//   delete  Delete with a field selected
//   undo    Ctrl+Z after a Delete
//   add     a click on the palette's Text field
// Two figures per action: from the event (its time stamp) to the first frame
// after the page is done with it ("to the canvas"), and the page's own work
// (its handlers, style and layout: from the first listener to the last,
// with the layout forced there). Not a test: nothing passes or fails.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath, pathToFileURL } from 'node:url';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const CHROMIUM = '/usr/bin/chromium';
const ACTIONS = ['key', 'select', 'delete', 'undo', 'add'];

function options(argv) {
  const o = {
    sizes: [10, 100, 400, 1000], runs: 15, only: ACTIONS,
    page: path.join(ROOT, 'resources', 'Quorvel.html')
  };
  const setters = {
    '--sizes': (v) => { o.sizes = v.split(',').map(Number); },
    '--runs': (v) => { o.runs = Number(v); },
    '--only': (v) => { o.only = v.split(','); },
    '--page': (v) => { o.page = path.resolve(v); }
  };
  for (let i = 0; i < argv.length; i += 2) {
    if (!setters[argv[i]] || argv[i + 1] === undefined) {
      throw new Error(`unknown option or no value: ${argv[i]}`);
    }
    setters[argv[i]](argv[i + 1]);
  }
  return o;
}

const pause = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

// A form as a person's grows: the palette's kinds in turn, each with a label
// and a help text, a rule on every other data field.
function buildForm(size) {
  const QV = window.QV;
  const editor = QV.app.editor;
  const kinds = ['text', 'textarea', 'email', 'number', 'tel', 'url', 'password', 'date',
    'dropdown', 'radiogroup', 'checkbox', 'listbox', 'fileupload', 'statictext', 'image'];
  const model = new QV.form.FormModel();
  let data = 0;
  let first = '';
  for (let i = 0; i < size; i += 1) {
    const el = model.add(kinds[i % kinds.length], '');
    model.update(el.id, { label: `Question ${i + 1}`, help: `What question ${i + 1} asks for` });
    if (QV.elements.isDataType(el.type)) {
      data += 1;
      if (!first) { first = el.name; } else if (data % 2 === 0) {
        model.update(el.id, { rule: { text: `([${first}] is "yes")`,
          tree: QV.rules.parseRule(`([${first}] is "yes")`) } });
      }
    }
  }
  editor.loadState(model.toJSON(), 'load');
  editor.select('');
  return model.elements.length;
}

// Listeners that time each action: the first one to see its event notes
// the start, the last one (on the window, as the event bubbles out, or the
// input event a key makes in a text box) forces style and layout and notes
// the end, and the frame after it is when the canvas shows the change.
function installTimer() {
  const marks = [];
  let current = null;
  const modifier = (ev) => ['Control', 'Shift', 'Alt', 'Meta'].includes(ev.key);
  const startOn = (ev) => {
    if (modifier(ev)) { return; }
    current = { stamp: ev.timeStamp, start: performance.now(), kind: ev.type };
  };
  const endOn = () => {
    if (!current) { return; }
    const c = current;
    current = null;
    document.body.getBoundingClientRect();
    const host = window.QV.app.view.canvasHost;
    host.getBoundingClientRect();
    c.end = performance.now();
    requestAnimationFrame(() => {
      setTimeout(() => {
        c.shown = performance.now();
        marks.push({ work: c.end - c.start, toCanvas: c.shown - c.stamp });
      }, 0);
    });
  };
  window.addEventListener('keydown', startOn, true);
  window.addEventListener('mousedown', startOn, true);
  window.addEventListener('input', endOn);
  window.addEventListener('keydown', (ev) => {
    const a = document.activeElement;
    const typing = a && (a.tagName === 'INPUT' || a.tagName === 'TEXTAREA') &&
      ev.key.length === 1 && !ev.ctrlKey;
    if (!typing && !modifier(ev)) { endOn(); }
  });
  window.addEventListener('click', endOn);
  window.qvBenchMarks = marks;
}

async function marksAfter(tab, count) {
  await tab.waitForFunction((n) => window.qvBenchMarks.length >= n, { polling: 10 }, count);
  return tab.evaluate(() => window.qvBenchMarks.splice(0));
}

// Where a thing of the page is, scrolled into view; in the canvas for a
// field (its shadow root).
function placeOf(tab, what) {
  return tab.evaluate((w) => {
    const view = window.QV.app.view;
    const id = w.field !== undefined ? window.QV.app.editor.model.elements[w.field].id : '';
    const node = id ? view.content.querySelector(`[data-qv-id="${id}"]`)
      : document.querySelector(w.selector);
    node.scrollIntoView({ block: 'center' });
    const box = node.getBoundingClientRect();
    return { x: box.x + Math.min(40, box.width / 2), y: box.y + Math.min(12, box.height / 2) };
  }, what);
}

async function clickAt(tab, what) {
  const at = await placeOf(tab, what);
  await tab.mouse.click(at.x, at.y);
}

// Each run's action timed; `between`, when given, runs after each one
// untimed (a Delete undone), so that every run meets a form of the same size.
async function measure(tab, runs, act, between) {
  const marks = [];
  await tab.evaluate(() => { window.qvBenchMarks.length = 0; });
  for (let i = 0; i < runs; i += 1) {
    await act(i);
    marks.push(...await marksAfter(tab, 1));
    await pause(40);
    if (between) {
      await between();
      await marksAfter(tab, 1);
      await pause(40);
    }
  }
  return marks;
}

async function ctrlZ(tab) {
  await tab.keyboard.down('Control');
  await tab.keyboard.press('z');
  await tab.keyboard.up('Control');
}

const SCENES = {
  async key(tab, runs) {
    await clickAt(tab, { field: 1 });
    await pause(100);
    await clickAt(tab, { selector: '.qe-props [data-key="label"]' });
    await tab.keyboard.press('End');
    await pause(100);
    const letters = 'abcdefghijklmnopqrstuvwxyz';
    const marks = await measure(tab, runs, (i) => tab.keyboard.press(letters[i % 26]));
    // What was typed shows on the canvas.
    const shown = await tab.evaluate(() => {
      const ed = window.QV.app.editor;
      const node = window.QV.app.view.content.querySelector(`[data-qv-id="${ed.selectedId}"]`);
      return node.textContent.includes(ed.selected().label);
    });
    if (!shown) { throw new Error('the canvas does not show the typed label'); }
    await clickAt(tab, { field: 0 });
    await pause(100);
    return marks;
  },
  select(tab, runs) {
    return measure(tab, runs, (i) => clickAt(tab, { field: 2 + (i % 2) }));
  },
  async delete(tab, runs) {
    await clickAt(tab, { field: 3 });
    await pause(100);
    return measure(tab, runs, () => tab.keyboard.press('Delete'), () => ctrlZ(tab));
  },
  async undo(tab, runs) {
    await clickAt(tab, { field: 3 });
    await pause(100);
    await tab.evaluate(() => { window.qvBenchMarks.length = 0; });
    await tab.keyboard.press('Delete');
    await marksAfter(tab, 1);
    return measure(tab, runs, () => ctrlZ(tab), () => tab.keyboard.press('Delete'));
  },
  async add(tab, runs) {
    await clickAt(tab, { field: 4 });
    await pause(100);
    const palette = { selector: '.qe-palette-item[data-type="text"]' };
    return measure(tab, runs, () => clickAt(tab, palette), () => ctrlZ(tab));
  }
};

function median(list) {
  const s = [...list].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

async function main() {
  const o = options(process.argv.slice(2));
  if (!fs.existsSync(CHROMIUM)) { throw new Error(`${CHROMIUM} is missing: run scripts/setup`); }
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-editor-bench-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
      '--disable-extensions', '--lang=en-US', '--window-size=1400,900'],
    defaultViewport: { width: 1400, height: 900 }
  });
  const results = {};
  try {
    for (const size of o.sizes) {
      const tab = await browser.newPage();
      await tab.goto(pathToFileURL(o.page).href);
      await tab.waitForFunction(() => window.QV && window.QV.app);
      const made = await tab.evaluate(buildForm, size);
      await tab.evaluate(installTimer);
      await pause(300);
      for (const action of ACTIONS.filter((a) => o.only.includes(a))) {
        results[action] = results[action] || {};
        results[action][size] = await SCENES[action](tab, o.runs);
      }
      await tab.close();
      process.stderr.write(`form of ${made} elements done\n`);
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }

  const fmt = (v) => (v >= 100 ? v.toFixed(0) : v.toFixed(1));
  console.log('Editor page under headless Chromium, milliseconds; ratio: the median over the ' +
    `median at ${o.sizes[0]} elements (${o.runs} runs each)`);
  console.log('');
  console.log('| action | elements | to the canvas min / median / max | ratio | ' +
    'page\'s work median / max |');
  console.log('|---|---|---|---|---|');
  for (const action of Object.keys(results)) {
    const base = median(results[action][o.sizes[0]].map((m) => m.toCanvas));
    for (const size of o.sizes) {
      const marks = results[action][size];
      const shown = marks.map((m) => m.toCanvas);
      const work = marks.map((m) => m.work);
      console.log(`| ${action} | ${size} | ${fmt(Math.min(...shown))} / ${fmt(median(shown))} / ` +
        `${fmt(Math.max(...shown))} | ${(median(shown) / base).toFixed(2)} | ` +
        `${fmt(median(work))} / ${fmt(Math.max(...work))} |`);
    }
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
