import test from 'node:test';
import assert from 'node:assert/strict';
import { load, checkHtml } from './support.mjs';

const serialize = load('qv-serialize.js');
const { FormModel } = load('qv-form.js');

const HOSTILE = [
  '</script><script>alert(1)</script>',
  serialize.DATA_OPEN + '{"elements":[]}</script>',
  '<img src=x onerror=alert(1)>',
  'line\u2028separator & "quotes" \'apos\'',
  'Ünïcödé 😀'
];

function hostileForm() {
  const m = new FormModel();
  m.updateForm({ title: HOSTILE[0], description: HOSTILE[3] });
  HOSTILE.forEach((text, i) => {
    const d = m.add(i % 2 ? 'dropdown' : 'textarea');
    m.update(d.id, {
      label: text, help: text, defaultValue: '\n' + text,
      options: [{ text }, { text: HOSTILE[(i + 1) % HOSTILE.length] }]
    });
  });
  const s = m.add('statictext');
  m.update(s.id, { text: HOSTILE.join('\n\n') });
  return m.toJSON();
}

test('a saved form reads back exactly, whatever its texts hold', () => {
  const data = hostileForm();
  const html = serialize.containerHtml(data);
  const parsed = serialize.parseContainer(html);
  assert.equal(parsed.error, undefined);
  assert.deepEqual(parsed.data, data);
  // The readable part is plain markup: project text never becomes a tag.
  const { problems, nodes } = checkHtml(html);
  assert.deepEqual(problems, []);
  assert.deepEqual(nodes.filter((n) => n.tag === 'script').map((n) => n.attrs.type),
    ['application/json']);
  assert.ok(!nodes.some((n) => n.tag === 'img'));
});

test('damaged or foreign saved forms are refused, an empty one is an empty form', () => {
  assert.deepEqual(serialize.parseContainer(''), { data: null });
  assert.deepEqual(serialize.parseContainer('  \n'), { data: null });
  assert.deepEqual(serialize.parseContainer(undefined), { data: null });
  for (const bad of [
    '<form><input name="a"></form>',
    serialize.DATA_OPEN + '{"elements": [',
    serialize.DATA_OPEN + '{"elements": []',
    serialize.DATA_OPEN + '[1,2]</script>',
    serialize.DATA_OPEN + 'null</script>'
  ]) {
    assert.ok(serialize.parseContainer(bad).error, bad);
  }
});

test('undo states carry the form before and after one change', () => {
  const before = { elements: [] };
  const after = { elements: [{ type: 'text', name: 'a' }] };
  const state = serialize.undoState(before, after);
  assert.deepEqual(serialize.parseUndoState(state), { before, after });
  // A saved form also serves as a state (both sides).
  const html = serialize.containerHtml(hostileForm());
  const fromHtml = serialize.parseUndoState(html);
  assert.deepEqual(fromHtml.before, fromHtml.after);
  assert.equal(fromHtml.before.elements.length, 6);
  assert.deepEqual(serialize.parseUndoState(''), { before: {}, after: {} });
  assert.equal(serialize.parseUndoState('{"quorvel_undo":1}'), null);
  assert.equal(serialize.parseUndoState('garbage'), null);
});

test('the clipboard recognises only element texts', () => {
  const text = serialize.clipboardText([{ type: 'text', name: 'a' }]);
  assert.ok(serialize.isClipboardText(text));
  assert.deepEqual(serialize.parseClipboard(text), [{ type: 'text', name: 'a' }]);
  const others = ['hello', '{"elements":[{"type":"text"}]}', '{"quorvel_elements":1,"elements":[]}',
    '{"quorvel_elements":1,"elements":', '', null];
  for (const other of others) {
    assert.equal(serialize.parseClipboard(other), null, String(other));
  }
});

test('option lists from the list window are read even when their quotes are not escaped', () => {
  const table = [
    ['{"list": ["Monday","Tuesday"]}', ['Monday', 'Tuesday']],
    ['{"list": []}', []],
    ['{"list": ["Say "hi"","C:\\dir","plain"]}', ['Say "hi"', 'C:\\dir', 'plain']],
    ['{"list": ["Ünïcödé","😀"]}', ['Ünïcödé', '😀']],
    ['{"list": ["a\u0000b"]}', ['ab']],
    ['no list', null],
    ['{"list": [1, 2]', null]
  ];
  for (const [text, expected] of table) {
    assert.deepEqual(serialize.parseOptionList(text), expected, text);
  }
});
