// Patterns in a real browser (Debian's Chromium through puppeteer-core),
// which reads what the Node of the tests does not: modifiers and two
// groups of one name. The page's check takes the values the form
// application's test expects the server to take (tests/integration/formapp,
// PATTERNS), and the editor's pattern property refuses, saying why, a
// pattern the server cannot check the same way, keeping the one before.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { RESOURCES } from '../support.mjs';
import { launchBrowser } from '../../forms/site.mjs';

const PAGE = pathToFileURL(path.join(RESOURCES, 'Quorvel.html')).href;
const SCRIPTS = [
  path.join(RESOURCES, 'common', 'js', 'qvform.js'),
  path.join(RESOURCES, 'editordata', 'js', 'qv-pattern.js')
].map((file) => fs.readFileSync(file, 'utf8'));

let browser;

test.before(async () => {
  browser = await launchBrowser();
});

test.after(async () => {
  if (browser) { await browser.close(); }
});

test('the page takes what the server takes, and the editor takes the patterns', async () => {
  const cases = [
    // pattern, value, whether the page takes it
    ['(?i:abc)', 'ABC', true], ['(?i:abc)', 'aBc', true], ['(?i:abc)', 'abd', false],
    ['(?<a>x)|(?<a>y)', 'y', true], ['(?<a>x)|(?<a>y)', 'x', true], ['(?<a>x)|(?<a>y)', 'z', false],
    ['(?i:k)', '\u212A', true], ['(?i:k)\\-', '\u212A-', false], ['(?-i:a)', 'A', false],
    ['(?m:a$\\n^b)', 'a\nb', true], ['(?s:a.b)', 'a\nb', true]
  ];
  const tab = await browser.newPage();
  try {
    for (const content of SCRIPTS) { await tab.addScriptTag({ content }); }
    const seen = await tab.evaluate((list) => list.map(([pattern, value]) => ({
      taken: window.QVForm.checkField({ pattern }, [value]) === '',
      message: window.QV.pattern.patternMessage(pattern)
    })), cases);
    cases.forEach(([pattern, value, taken], i) => {
      assert.equal(seen[i].taken, taken, `${pattern} on ${value}`);
      assert.equal(seen[i].message, '', pattern);
    });
  } finally {
    await tab.close();
  }
});

test('the pattern property says why it refuses a pattern and keeps the one before', async () => {
  const tab = await browser.newPage();
  try {
    await tab.goto(PAGE);
    await tab.waitForFunction(() => window.QV && window.QV.app);
    await tab.click('.qe-palette-item[data-type="text"]');
    const field = '.qe-props [data-key="pattern"]';
    const message = () => tab.evaluate(() => {
      const node = document.querySelector('.qe-props [data-key="pattern-message"]');
      return node.hidden ? '' : node.textContent;
    });
    const stored = () => tab.evaluate(() => window.QV.app.editor.selected().validation.pattern);
    for (const [typed, refused, kept] of [
      ['[A-Z]{2}', '', '[A-Z]{2}'],
      ['(?<=a+)b|b', 'lookbehind', '[A-Z]{2}'],
      // Typed a letter at a time: each beginning of these is refused too.
      ['(?:\\d{0,70000})', 'count in braces above 65535', '[A-Z]{2}'],
      // A reference by a name written as an escape is one.
      ['(?i:(?<\\u0061>x)\\k<a>)', 'back-reference where case is ignored', '[A-Z]{2}'],
      ['(?<=ab)c', '', '(?<=ab)c']
    ]) {
      await tab.click(field);
      await tab.keyboard.down('Control');
      await tab.keyboard.press('a');
      await tab.keyboard.up('Control');
      await tab.keyboard.type(typed);
      await tab.keyboard.press('Tab');
      await tab.waitForFunction(
        (want) => window.QV.app.editor.selected().validation.pattern === want, {}, kept);
      assert.equal(await stored(), kept, typed);
      const shown = await message();
      if (refused === '') {
        assert.equal(shown, '', typed);
      } else {
        assert.ok(shown.includes(refused), `${typed}: ${shown}`);
      }
    }
  } finally {
    await tab.close();
  }
});
