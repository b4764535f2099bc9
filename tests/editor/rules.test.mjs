import test from 'node:test';
import assert from 'node:assert/strict';
import { load, loadRuntime } from './support.mjs';

const rules = load('qv-rules.js');

const el = (name, operator, value) => ({ element: { name, operator, value } });
const set = (rule1, operator, rule2) => ({ set: { rule1, operator, rule2 } });

// The page's own parser answers when the application is missing; it must
// give what the application's parser gives for the same text.
test('rule texts parse into the same trees and errors as the application gives', () => {
  const table = [
    ['([country] is "France")', el('country', 'is', 'France')],
    ['([country]is"France")', el('country', 'is', 'France')],
    ['([first name] is "Jo Ann")', el('firstname', 'is', 'Jo Ann')],
    ['([a] is_not "X y")', el('a', 'is_not', 'X y')],
    ['([a] is "say \\"hi\\"")', el('a', 'is', 'say "hi"')],
    ['([a] is "back\\slash")', el('a', 'is', 'back\\slash')],
    ['(([a] is "x") and ([b] is "y"))', set(el('a', 'is', 'x'), 'and', el('b', 'is', 'y'))],
    ['([a] is "x") and ([b] is "y")', set(el('a', 'is', 'x'), 'and', el('b', 'is', 'y'))],
    ['(([a] is "x") and ([b] is "y")) or ([c] is "z")',
      set(set(el('a', 'is', 'x'), 'and', el('b', 'is', 'y')), 'or', el('c', 'is', 'z'))],
    ['([a] is "x") or (([b] is "y") and ([c] is "z"))',
      set(el('a', 'is', 'x'), 'or', set(el('b', 'is', 'y'), 'and', el('c', 'is', 'z')))],
    ['([a] IS "x")', -1],
    ['([a] equals "x")', -1],
    ['([a] is "x") AND ([b] is "y")', -1],
    ['([a] is "x") xor ([b] is "y")', -1],
    ['([a] is "x")([b] is "y")', -1],
    ['', -4],
    ['   ', -4],
    ['[a] is "x"', -4],
    ['()', -4],
    ['([a] is "x"))', -4],
    ['(([a] is "x")', -4],
    ['(([a] is "x"))', -4],
    ['([a] is "x) and ([b] is "y")', -4],
    ['([a is "x")', -3],
    ['([a]] is "x")', -3],
    ['([a] is "x") and "y', -2]
  ];
  for (const [text, expected] of table) {
    const got = rules.parseRule(text);
    if (typeof expected === 'number') {
      assert.equal(got.error, expected, text);
      assert.equal(got.message, rules.MESSAGES[String(expected)], text);
    } else {
      assert.deepEqual(got, expected, text);
    }
  }
});

test('composed rules parse back to the conditions they were made from', () => {
  const conditions = [
    { name: 'a', operator: 'is', value: 'x' },
    { name: 'b', operator: 'is_not', value: 'quote " and (paren) [b] and  two  blanks' },
    { name: 'c', operator: 'is', value: '' }
  ];
  for (const joiner of ['and', 'or']) {
    const { text } = rules.composeRule(conditions, joiner);
    const tree = rules.parseRule(text);
    assert.ok(rules.isTree(tree), text);
    assert.deepEqual(rules.referencedNames(tree), ['a', 'b', 'c']);
    assert.equal(tree.set.operator, joiner);
    assert.equal(tree.set.rule1.set.rule2.element.value, conditions[1].value);
  }
  assert.deepEqual(rules.parseRule(rules.composeRule([conditions[0]]).text), el('a', 'is', 'x'));
  assert.ok(rules.composeRule([]).error);
  assert.ok(rules.composeRule([{ name: 'bad name', value: 'x' }]).error);
  assert.ok(rules.composeRule([{ name: 'a', value: 'ends with \\' }]).error,
    'a closing backslash would escape the quote');
});

test('renaming follows names but leaves values alone', () => {
  const text = '([old] is "[old]") and ([Other] is "x")';
  const rule = { text, tree: rules.parseRule(text) };
  const renamed = rules.renameInRule(rule, 'OLD', 'fresh');
  assert.equal(renamed.text, '([fresh] is "[old]") and ([Other] is "x")');
  assert.deepEqual(renamed.tree, set(el('fresh', 'is', '[old]'), 'and', el('Other', 'is', 'x')));
  assert.deepEqual(rules.parseRule(renamed.text), renamed.tree);
  assert.equal(rule.tree.set.rule1.element.name, 'old', 'the stored rule is not changed in place');
});

test('an option renamed is followed in the values of the conditions on its field only', () => {
  const text = '(([Optin] is "Yes \\"please\\"") and ([other] is "Yes \\"please\\"")) or ' +
    '([optin] is_not "No")';
  const rule = { text, tree: rules.parseRule(text) };
  const renamed = rules.renameValueInRule(rule, 'OPTIN', 'Yes "please"', 'Sign "me" up');
  assert.equal(renamed.text, '(([Optin] is "Sign \\"me\\" up") and ' +
    '([other] is "Yes \\"please\\"")) or ([optin] is_not "No")');
  assert.deepEqual(rules.parseRule(renamed.text), renamed.tree);
  assert.equal(renamed.tree.set.rule1.set.rule1.element.value, 'Sign "me" up');
  assert.equal(rule.tree.set.rule1.set.rule1.element.value, 'Yes "please"', 'not changed in place');
  // Nothing named: nothing to change; a text that cannot stand in a rule
  // leaves it alone.
  assert.equal(rules.renameValueInRule(rule, 'optin', 'Maybe', 'Perhaps'), null);
  assert.equal(rules.renameValueInRule(rule, 'optin', 'No', 'ends with \\'), null);
});

test('the application answer is read, also with its trailing line feed', () => {
  assert.deepEqual(rules.readAnswer('{"element":{"name":"a","operator":"is","value":"x"}}\n'),
    el('a', 'is', 'x'));
  assert.equal(rules.readAnswer('').error, -4);
  assert.equal(rules.readAnswer('"text"').error, -4);
  assert.equal(rules.readAnswer('{"error":-1,"message":"m"}').error, -1);
  assert.equal(rules.isTree({ element: { name: 'a', operator: 'like', value: 'x' } }), false);
  assert.equal(rules.isTree({ set: { rule1: el('a', 'is', 'x'), operator: 'and' } }), false);
});

test('editor and published page evaluate rules alike', () => {
  const runtime = loadRuntime();
  const values = { colours: ['red', 'blue'], size: ['M'], empty: [] };
  const get = (n) => values[n];
  const table = [
    [el('size', 'is', 'M'), true],
    [el('size', 'is', 'm'), false],
    [el('size', 'is_not', 'M'), false],
    [el('colours', 'is', 'blue'), true],
    [el('colours', 'is_not', 'green'), true],
    [el('empty', 'is', ''), false],
    [el('missing', 'is_not', 'x'), true],
    [set(el('size', 'is', 'M'), 'and', el('colours', 'is', 'green')), false],
    [set(el('size', 'is', 'M'), 'or', el('colours', 'is', 'green')), true],
    [set(set(el('size', 'is', 'S'), 'or', el('size', 'is', 'M')), 'and',
      el('colours', 'is', 'red')), true]
  ];
  for (const [tree, expected] of table) {
    assert.equal(rules.evaluate(tree, get), expected, JSON.stringify(tree));
    assert.equal(runtime.evaluateRule(tree, get), expected, JSON.stringify(tree));
  }
});
