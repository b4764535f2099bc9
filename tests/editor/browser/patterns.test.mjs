// Patterns in a real browser (Debian's Chromium through puppeteer-core),
// which reads what the Node of the tests does not: modifiers and two
// groups of one name. The page's check takes the values the form
// application's test expects the server to take (tests/integration/formapp,
// PATTERNS), as the server's reading of the pattern does, and the editor's
// pattern property refuses, saying why, a pattern the server cannot check
// the same way, keeping the one before.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { RESOURCES, serverChecks } from '../support.mjs';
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
    ['(?m:a$\\n^b)', 'a\nb', true], ['(?s:a.b)', 'a\nb', true],
    // Properties where case is ignored, each a set of thousands of
    // characters, in groups the server writes out as often as they repeat.
    ['(?i:\\p{L}+(?: \\p{L}+){1,9})', 'Anna Maria', true],
    ['(?i:\\p{L}+(?: \\p{L}+){1,9})', 'Anna  Maria', false],
    ['(?i:(?:\\p{Lu}\\p{Ll}* ?){1,5})', 'Ab Cd', true],
    ['(?i:(?:\\p{Lu}\\p{Ll}* ?){1,5})', 'ab cd', true],
    ['(?i:(?:\\p{Lu}\\p{Ll}* ?){1,5})', 'A1', false],
    ['(?i:\\P{Lu}+)', '\u0295\u01C5', true], ['(?i:[^\\p{Ll}\\d])', '\u0130', true],
    ['(?i:\\p{Lu}{2,2000})', 'aBc', true],
    // Letters of a Unicode newer than the server's tables, where case is
    // ignored.
    ['(?i:\\p{Lu}{2,2000})', 'a\u{10D70}', true], ['(?i:\\p{Lu}+)', '\u{31350}', false]
  ];
  const tab = await browser.newPage();
  try {
    for (const content of SCRIPTS) { await tab.addScriptTag({ content }); }
    const seen = await tab.evaluate((list) => list.map(([pattern, value]) => ({
      taken: window.QVForm.checkField({ pattern }, [value]) === '',
      message: window.QV.pattern.patternMessage(pattern)
    })), cases);
    const server = serverChecks(cases);
    cases.forEach(([pattern, value, taken], i) => {
      assert.equal(seen[i].taken, taken, `${pattern} on ${value}`);
      assert.equal(seen[i].message, '', pattern);
      assert.equal(server[i], taken, `the server, ${pattern} on ${value}`);
    });
  } finally {
    await tab.close();
  }
});

// Where case is ignored the server writes each letter as the class of its
// cases and a property with every character one of whose cases has it,
// and PCRE compiles at most 64 KiB: the editor takes only what it compiles.
test('with case ignored, every pattern the editor takes the server compiles', async () => {
  const cases = [
    // pattern, whether the editor takes it
    ['(?i:(?:kk){1,1000})', false],
    ['(?i:(?:kk){1,100})', true],
    ['(?i:(?:\\bx){1,300})', false],
    ['(?i:\\p{Lu}\\p{Ll}\\p{Lt}\\p{Upper}\\p{Lower}\\P{Lu})', true],
    ['(?i:(?:[\\p{Lu}\\d]\\p{Ll}{1,20}[ .-]?){1,50})', true],
    ['(?i:[a-z\\u00C0-\\u024F]+(?:[ \'-][a-z\\u00C0-\\u024F]+){0,20})', true],
    ['(?i:(?:[A-Z\\u00C0-\\u00DE\\u0100-\\u017F\\u0391-\\u03A9]x){1,100})', true]
  ];
  const tab = await browser.newPage();
  try {
    for (const content of SCRIPTS) { await tab.addScriptTag({ content }); }
    const messages = await tab.evaluate((list) => list.map(([pattern]) =>
      window.QV.pattern.patternMessage(pattern)), cases);
    const server = serverChecks(cases.map(([pattern]) => [pattern, '']));
    cases.forEach(([pattern, taken], i) => {
      assert.equal(messages[i] === '', taken, `${pattern}: ${messages[i]}`);
      if (taken) {
        assert.notEqual(server[i], null, `the server cannot read ${pattern}`);
      } else {
        assert.ok(messages[i].includes('too large'), `${pattern}: ${messages[i]}`);
      }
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
      // Leaving the field commits the pattern and draws the panel again a
      // moment later (propsStale until then): its message, and the field
      // clicked next, are those of the new drawing.
      await tab.waitForFunction((want) => {
        const app = window.QV.app;
        return app.editor.selected().validation.pattern === want && !app.view.propsStale;
      }, {}, kept);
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
