// The checks the published form runs in the visitor's browser.
import test from 'node:test';
import assert from 'node:assert/strict';
import { loadRuntime } from './support.mjs';

const runtime = loadRuntime();
const M = runtime.MESSAGES;

test('field checks, one message per problem', () => {
  const table = [
    // rule, values, files, expected message
    [{ type: 'text', required: true }, [], [], M.required],
    [{ type: 'text', required: true }, [''], [], M.required],
    [{ type: 'text', required: false }, [''], [], ''],
    [{ type: 'text', minlength: 3 }, ['ab'], [], 'Please enter at least 3 characters.'],
    [{ type: 'text', maxlength: 3 }, ['abcd'], [], 'Please enter at most 3 characters.'],
    [{ type: 'text', pattern: '[A-Z]{2}\\d{2}' }, ['AB12'], [], ''],
    [{ type: 'text', pattern: '[A-Z]{2}\\d{2}' }, ['AB123'], [], M.pattern],
    [{ type: 'text', pattern: '(' }, ['x'], [], ''],
    // As the browser's own check reads a pattern: Unicode escapes and
    // classes, a character beyond U+FFFF as one; a pattern only the older
    // mode reads ("\-") in that mode.
    [{ type: 'text', pattern: '\\u{41}\\u{1F600}' }, ['A\u{1F600}'], [], ''],
    [{ type: 'text', pattern: '\\u{41}' }, ['u'.repeat(41)], [], M.pattern],
    [{ type: 'text', pattern: '\\p{Lu}+' }, ['\u00c0B'], [], ''],
    [{ type: 'text', pattern: '.' }, ['\u{1F600}'], [], ''],
    [{ type: 'text', pattern: '\\d{3}\\-\\d{2}' }, ['123-45'], [], ''],
    [{ type: 'text', pattern: '\\d{3}\\-\\d{2}' }, ['123x45'], [], M.pattern],
    [{ type: 'email' }, ['a@example.com'], [], ''],
    [{ type: 'email' }, ['a@example'], [], M.email],
    [{ type: 'email' }, ['a b@example.com'], [], M.email],
    [{ type: 'email' }, ['a@example.com.'], [], M.email],
    [{ type: 'email' }, ['a@example..com'], [], M.email],
    // What the server application refuses: other than printable ASCII,
    // encoded words, header syntax.
    [{ type: 'email' }, ['ev\u00e9@example.com'], [], M.email],
    [{ type: 'email' }, ['=?utf-8?b?YQ==?=@example.com'], [], M.email],
    [{ type: 'email' }, ['a,b@example.com'], [], M.email],
    [{ type: 'email' }, ['<a@example.com>'], [], M.email],
    [{ type: 'email' }, ['first.o\'neil+forms@mail.example.co.uk'], [], ''],
    [{ type: 'url' }, ['https://example.com/x'], [], ''],
    [{ type: 'url' }, ['javascript:alert(1)'], [], M.url],
    [{ type: 'tel' }, ['+49 (30) 123-45'], [], ''],
    [{ type: 'tel' }, ['call me'], [], M.tel],
    [{ type: 'number', min: 1, max: 9 }, ['5'], [], ''],
    [{ type: 'number', min: 1, max: 9 }, ['0'], [], 'Please enter a value of at least 1.'],
    [{ type: 'number', min: 1, max: 9 }, ['10'], [], 'Please enter a value of at most 9.'],
    [{ type: 'number' }, ['1e3'], [], M.number],
    [{ type: 'number', min: 1, step: 2 }, ['4'], [], 'Please enter a value in steps of 2.'],
    [{ type: 'number', step: 0.1 }, ['0.3'], [], ''],
    [{ type: 'date', min: '2024-01-01' }, ['2024-02-30'], [], 'Please enter a date as YYYY-MM-DD.'],
    [{ type: 'date', min: '2024-01-01' }, ['2023-12-31'], [],
      'Please enter a value of at least 2024-01-01.'],
    [{ type: 'date', max: '2024-12-31' }, ['2024-06-01'], [], ''],
    [{ type: 'radiogroup', required: true, values: ['A', 'B'] }, [], [], M.choose],
    [{ type: 'checkbox', required: true, values: ['A', 'B'], multiple: true }, [], [], M.choose],
    // One box to tick is a consent.
    [{ type: 'checkbox', required: true, values: ['I accept'] }, [], [],
      'Please tick this box to continue.'],
    [{ type: 'checkbox', required: true, values: ['I accept'] }, ['I accept'], [], ''],
    [{ type: 'checkbox', required: true, values: ['A', 'B'] }, ['B'], [], ''],
    [{ type: 'dropdown', values: ['A', 'B'] }, ['C'], [], M.choice],
    [{ type: 'fileupload', required: true }, [], [], M.required],
    [{ type: 'fileupload', extensions: ['pdf'] }, [], [{ name: 'cv.PDF', size: 10 }], ''],
    [{ type: 'fileupload', extensions: ['pdf'] }, [], [{ name: 'cv.exe', size: 10 }],
      'Please choose a file of type: pdf.'],
    [{ type: 'fileupload', maxsize: 1048576 }, [], [{ name: 'a', size: 2000000 }],
      'The file is too large (at most 1 MB).'],
    [{ type: 'text', required: true, message: 'Tell us your name' }, [], [], 'Tell us your name'],
    [{ type: 'text', required: true, message: 'Tell us your name' }, ['Jo'], [], '']
  ];
  for (const [rule, values, files, expected] of table) {
    assert.equal(runtime.checkField(rule, values, files), expected, JSON.stringify([rule, values]));
  }
});

test('dates: what the browser sends, or typed as the field shows them', () => {
  const table = [
    // value, pattern shown, date sent or '' when no date
    ['2024-02-29', 'MM/DD/YYYY', '2024-02-29'],
    ['2023-02-29', 'MM/DD/YYYY', ''],
    ['02/29/2024', 'MM/DD/YYYY', '2024-02-29'],
    ['2/9/2024', 'MM/DD/YYYY', '2024-02-09'],
    ['29.02.2024', 'DD.MM.YYYY', '2024-02-29'],
    ['31/04/2024', 'DD/MM/YYYY', ''],
    ['13/01/2024', 'MM/DD/YYYY', ''],
    ['2024/13/01', 'YYYY/MM/DD', ''],
    ['tomorrow', 'MM/DD/YYYY', '']
  ];
  for (const [value, pattern, expected] of table) {
    assert.equal(runtime.isoDate(value, pattern), expected, `${value} as ${pattern}`);
  }
  // The message names the format the field shows, the range checks read
  // the date whichever way it was typed, and their limits are quoted the
  // way the person is asked to write dates.
  const rule = { type: 'date', min: '2024-01-01' };
  assert.equal(runtime.checkField(rule, ['soon'], [], 'DD.MM.YYYY'),
    'Please enter a date as DD.MM.YYYY.');
  assert.equal(runtime.checkField(rule, ['31.12.2023'], [], 'DD.MM.YYYY'),
    'Please enter a value of at least 01.01.2024.');
  assert.equal(runtime.checkField({ type: 'date', max: '2024-12-31' }, ['01/02/2025'], [],
    'MM/DD/YYYY'), 'Please enter a value of at most 12/31/2024.');
  assert.equal(runtime.checkField(rule, ['01.01.2024'], [], 'DD.MM.YYYY'), '');
  // The browser's own languages give their own patterns.
  assert.equal(runtime.datePattern('en-US'), 'MM/DD/YYYY');
  assert.equal(runtime.datePattern('de-DE'), 'DD.MM.YYYY');
  assert.equal(runtime.datePattern('sv-SE'), 'YYYY-MM-DD');
});

test('the order total counts as the server application charges', () => {
  const table = [
    // order, total in cents
    [{ fixed: 0, chosen: [] }, 0],
    [{ fixed: 0, chosen: [{ name: 'style', cents: 1500 }] }, 1500],
    [{ fixed: 0, chosen: [{ name: 'style', cents: 1500 }], quantities: { style: 3 } }, 4500],
    [{ fixed: 0, chosen: [{ name: 'Style', cents: 1500 }], quantities: { style: 0 } }, 0],
    [{ fixed: 250, chosen: [{ name: 'a', cents: 100 }, { name: 'a', cents: 200 }],
      quantities: { '': 2 } }, 800],
    [{ fixed: 0, chosen: [], amounts: ['12,5', '0.99', 'lots', ''] }, 1349]
  ];
  for (const [order, expected] of table) {
    assert.equal(runtime.orderTotal(order), expected, JSON.stringify(order));
  }
  assert.equal(runtime.money(4500, '$', 'USD'), '$45.00');
  assert.equal(runtime.money(1349, '', 'EUR'), 'EUR 13.49');
  assert.equal(runtime.money(5, 'kr', 'SEK'), 'kr0.05');
  assert.equal(runtime.cents('12.5'), 1250);
  assert.equal(runtime.cents('1.234'), null);
});

test('fields hidden by a rule count as empty for the rules of others', () => {
  const el = (name, value, operator = 'is') => ({ element: { name, operator, value } });
  const values = { country: ['France'], region: ['Alsace'], city: ['Strasbourg'] };
  const rules = [
    { name: 'region', rule: el('country', 'France') },
    { name: 'city', rule: el('region', 'Alsace') }
  ];
  const valueOf = (n) => values[n] || [];
  assert.deepEqual(runtime.visibleFields(rules, valueOf), { region: false, city: false });
  values.country = ['Spain'];
  assert.deepEqual(runtime.visibleFields(rules, valueOf), { region: true, city: true },
    'the city follows its hidden region although the region still holds a value');
  // Rules that contradict each other stop after a bounded number of rounds.
  const loop = [{ name: 'a', rule: el('b', '', 'is_not') }, { name: 'b', rule: el('a', '') }];
  const result = runtime.visibleFields(loop, () => ['x']);
  assert.deepEqual(Object.keys(result).sort(), ['a', 'b']);
});
