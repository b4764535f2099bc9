// Which patterns the editor takes: those the form application on the
// owner's server checks exactly as the page does. Each refusal names what
// the server cannot say the same way.
import test from 'node:test';
import assert from 'node:assert/strict';
import { load, loadRuntime, serverChecks } from './support.mjs';

const pattern = load('qv-pattern.js');
const page = loadRuntime();

test('the editor takes a pattern only where the server checks it as the page does', () => {
  const cases = [
    // pattern, what the refusal names ('' when taken)
    ['[A-Z]{2}[0-9]{4}', ''],
    ['\\d{3}\\-\\d{2}', ''],
    ['[^\\uD800-\\uDFFF]+', ''],
    ['(?:(a)|b\\1)+', ''],
    ['(\\d)+\\1', ''],
    ['\\p{l}+', ''],
    ['\\p{L}\\-', ''],
    ['\\p{sc=Greek}+', ''],
    ['(?<=ab|c)x', ''],
    ['(?<=a{3})x', ''],
    ['(?<=a+)b|b', 'lookbehind'],
    ['(?<=a(b|cd))x', 'lookbehind'],
    ['(?<=a{70000})x', 'count'],
    ['\\d{0,70000}', 'count'],
    ['(?:(a)|b)+\\1', 'from outside a repetition'],
    ['(a)(?<=\\1)', 'inside a lookbehind'],
    ['(?<=(a))\\1', 'inside a lookbehind'],
    ['\\p{sc=Kawi}', 'property the server does not know'],
    ['\\p{CWKCF}', 'property the server does not know'],
    ['\\p{sc=Greeek}+', 'older mode'],
    ['(?:(?:ab){100}){100}', 'too large'],
    // A group's name written as escapes is the name.
    ['(?<\\u0061>x)\\k<a>', ''],
    ['(?<a>x)\\k<\\u{61}>', ''],
    ['(?<\\uD835\\uDC00>x)\\k<\u{1D400}>', ''],
    ['(?<\\u0061>x)(?<=\\k<a>)', 'inside a lookbehind'],
    ['(', 'Browsers cannot read']
  ];
  for (const [text, named] of cases) {
    const message = pattern.patternMessage(text);
    if (named === '') {
      assert.equal(message, '', text);
    } else {
      assert.ok(message.includes(named), `${text}: ${message}`);
    }
  }
});

// PCRE compiles at most 64 KiB of code. The server writes a long set (a
// property with the letters of the browsers' newer Unicode, "\s") once and
// calls it, but writes a repeated group out as often as its count says, and
// each dot and escape in it as the class it is: the editor's estimate of
// that size lets through only what the server compiles.
test('every pattern the editor takes the server compiles', () => {
  const cases = [
    // pattern, whether the editor takes it
    ['(?:..){1,1000}', false],
    ['(?:..){1,100}', true],
    ['[^]{1,30000}', true],
    ['(?:\\u{1F600}x){1,500}', true],
    ['\\p{L}{1,2000}', true],
    ['\\p{Ll}{1,2000}', true],
    ['\\P{Ll}{2,1500}', true],
    ['\\p{Ll}{1,5000}', false],
    ['\\S{1,2000}', true],
    ['[\\S\\d]{1,1000}', true],
    ['(?:\\p{L}+ ){1,100}', true],
    ['(?:\\p{L}\\p{N}\\p{P}\\p{S}\\p{Lu}\\p{Ll}\\p{Cn}x){1,30}', true],
    ['(?:[\\p{L}\\d][\\p{L}\\s]\\p{sc=Han}\\P{Grapheme_Base}){1,50}', true],
    ['(?:(?:\\p{Ll}\\S){10}y){1,1000}', false]
  ];
  const read = serverChecks(cases.map(([text]) => [text, '']));
  cases.forEach(([text, taken], i) => {
    const message = pattern.patternMessage(text);
    assert.equal(message === '', taken, `${text}: ${message}`);
    if (taken) {
      assert.notEqual(read[i], null, `the server cannot read ${text}`);
    } else {
      assert.ok(message.includes('too large'), `${text}: ${message}`);
    }
  });
});

// What the editor takes, the server checks as the page does: a group's name
// written as escapes; the letters of a Unicode newer than the server's
// tables (PCRE2 10.42 has Unicode 14), and the older characters later
// versions moved; values as long as a field takes, where a reference
// inside a repetition calls a group every round.
test('the server checks a value as the page does wherever the editor takes the pattern', () => {
  const cases = [
    // pattern, value
    ['(?<\\u0061>x)\\k<a>', 'xx'],
    ['(?<\\u0061>x)\\k<a>', 'xy'],
    ['(?<a>x)\\k<\\u{61}>', 'xx'],
    ['(?<\\uD835\\uDC00>x)\\k<\u{1D400}>', 'xx'],
    ['(?<a\\u0301>x)\\k<a\u0301>', 'xx'],
    ['(?<\\u0061>x)\\-\\k<a>', 'x-x'],
    ['(?<\u{31350}>x)\\k<\\u{31350}>', 'xx'],
    ['\\p{L}+', '\u{31350}'],
    ['\\p{L}+', 'Ab\u{31350}\uA7CB'],
    ['\\p{L}+', '\u0378'],
    ['\\P{L}', '\u{31350}'],
    ['\\p{Lo}', '\u{31350}'],
    ['\\p{sc=Han}+', '\u4E00\u{31350}'],
    ['\\p{Cn}', '\u{31350}'],
    ['\\p{Cn}', '\u0378'],
    ['\\p{Assigned}', '\u{31350}'],
    ['\\p{Ll}', '\u0295'],
    ['\\p{Lowercase}', '\uA7F2'],
    ['\\p{Alphabetic}', '\u0363'],
    ['\\p{ID_Continue}', '\u200D'],
    ['\\p{scx=Latn}', '\u00B7'],
    ['.{3}', 'a\tb'],
    ['(?:(a)|b\\1)+', 'ab'.repeat(1000)],
    ['(?:(a)|b\\1)+', 'ab'.repeat(999) + 'bb'],
    ['(?:(a)|b\\1)+', 'ab'.repeat(8000)],
    ['\\p{Ll}{1,2000}', 'a'.repeat(2000)],
    ['\\S{1,2000}', 'x'.repeat(2000)],
    ['(?:\\p{L}+ ?)+', 'Anna Maria '.repeat(180)]
  ];
  const read = serverChecks(cases);
  cases.forEach(([text, value], i) => {
    const shown = `${text} on ${value.length > 20 ? value.length + ' characters' : value}`;
    assert.equal(pattern.patternMessage(text), '', shown);
    assert.equal(read[i], page.checkField({ pattern: text }, [value]) === '', shown);
  });
});
