// Every shipped theme, as a browser draws it: the edge of a field stands
// out from what is around it (at least 3:1), a placeholder is readable on
// the field (at least 4.5:1), and a focused field shows a ring of 2 px that
// stands out as well. Colours are the browser's computed ones, with
// half-transparent layers laid over what lies beneath them, down to the
// white of the page.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { RESOURCES, openTemplate, shippedThemes, launchBrowser } from './site.mjs';

// What the page measures: for each kind of field, the colours involved.
function measure() {
  const rgba = (text) => {
    const m = /rgba?\(([^)]+)\)/.exec(text);
    if (!m) { return [0, 0, 0, 0]; }
    const p = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
    return [p[0], p[1], p[2], p.length > 3 ? p[3] : 1];
  };
  const over = (top, below) => {
    const a = top[3];
    return [0, 1, 2].map((i) => top[i] * a + below[i] * (1 - a)).concat(1);
  };
  // What shows through behind an element: its ancestors' backgrounds, the
  // page's white last.
  const behind = (el) => {
    const layers = [];
    for (let e = el; e; e = e.parentElement) {
      layers.push(rgba(getComputedStyle(e).backgroundColor));
    }
    return layers.reverse().reduce((below, top) => over(top, below), [255, 255, 255, 1]);
  };
  const lum = (c) => {
    const ch = c.slice(0, 3).map((v) => v / 255)
      .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
    return 0.2126 * ch[0] + 0.7152 * ch[1] + 0.0722 * ch[2];
  };
  const ratio = (a, b) => {
    const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
    return Math.round((x + 0.05) / (y + 0.05) * 100) / 100;
  };
  const out = {};
  for (const selector of ['input[type="text"]', 'input[type="email"]', 'select', 'textarea']) {
    const field = document.querySelector(`.qv-form ${selector}.qv-input`);
    const around = behind(field.parentElement);
    const fill = over(rgba(getComputedStyle(field).backgroundColor), around);
    const s = getComputedStyle(field);
    const border = rgba(s.borderTopColor);
    const placeholder = selector === 'select' ? null
      : over(rgba(getComputedStyle(field, '::placeholder').color), fill);
    field.focus();
    const f = getComputedStyle(field);
    out[selector] = {
      borderAround: ratio(over(border, around), around),
      borderFill: ratio(over(border, fill), fill),
      placeholder: placeholder ? ratio(placeholder, fill) : null,
      borderWidth: parseFloat(s.borderTopWidth),
      ring: [f.outlineStyle, parseFloat(f.outlineWidth),
        ratio(over(rgba(f.outlineColor), around), around)]
    };
    field.blur();
  }
  return out;
}

test('each shipped theme: field edges, placeholders and focus rings stand out', async () => {
  const themes = shippedThemes();
  assert.ok(themes.length >= 6, themes.map((t) => t.name).join(', '));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-themes-'));
  const browser = await launchBrowser();
  try {
    fs.cpSync(path.join(RESOURCES, 'common'), path.join(dir, 'common'), { recursive: true });
    const tab = await browser.newPage();
    const problems = [];
    for (const theme of themes) {
      // The Registration form with a text area and a list added, each
      // field with a placeholder.
      const { editor, page } = openTemplate('Registration Form');
      editor.addElement('textarea');
      editor.addElement('dropdown');
      for (const el of editor.model.elements) {
        if ('placeholder' in el) { editor.model.update(el.id, { placeholder: 'Placeholder' }); }
      }
      editor.theme = { css: theme.css, scripts: [], styles: [] };
      const file = path.join(dir, `${theme.name}.html`);
      fs.writeFileSync(file, page.js_get_publish_html('', 'publish'));
      await tab.goto(pathToFileURL(file).href, { waitUntil: 'load' });
      for (const [kind, m] of Object.entries(await tab.evaluate(measure))) {
        const at = `${theme.name} ${kind}`;
        if (m.borderWidth < 1) { problems.push(`${at}: no visible edge`); }
        if (m.borderAround < 3) { problems.push(`${at}: edge ${m.borderAround}:1 around`); }
        if (m.borderFill < 3) { problems.push(`${at}: edge ${m.borderFill}:1 to its fill`); }
        if (m.placeholder !== null && m.placeholder < 4.5) {
          problems.push(`${at}: placeholder ${m.placeholder}:1`);
        }
        if (m.ring[0] !== 'solid' || m.ring[1] < 2 || m.ring[2] < 3) {
          problems.push(`${at}: focus ring ${m.ring.join(' ')}`);
        }
      }
    }
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
