// When typing becomes an undo step (qv-typing.js), with the real editor
// controller and a stand-in application keeping the history: one stretch
// of typing is one step, however the web engine hands the page its keys.
// The page's event handling is played here as the view wires it (keys,
// presses of the pointer, a field's end of editing, a click), on a clock of
// the test's own; the engine holds keys while the page works and hands it a
// press before the keys typed ahead of it, as a busy machine does.
import test from 'node:test';
import assert from 'node:assert/strict';
import { load, fakeNative, makeEditor, seeded } from './support.mjs';

const { Typing, editOfKey, PAUSE, STALL } = load('qv-typing.js');
const serialize = load('qv-serialize.js');

// Timers that fire as the test moves the time on.
function testClock() {
  let now = 0;
  let next = 1;
  const timers = new Map();
  return {
    get now() { return now; },
    set(fn, ms) { const id = next++; timers.set(id, { at: now + ms, fn }); return id; },
    clear(id) { timers.delete(id); },
    // Up to `to`, each due timer firing at its own time, in turn.
    advanceTo(to) {
      for (;;) {
        let first = null;
        for (const [id, t] of timers) {
          if (t.at <= to && (!first || t.at < first[1].at)) { first = [id, t]; }
        }
        if (!first) { break; }
        timers.delete(first[0]);
        now = Math.max(now, first[1].at);
        first[1].fn();
      }
      now = Math.max(now, to);
    }
  };
}

// The page: the editor with three fields, the second selected, and the
// view's wiring of the typing steps. `keysMade` is the engine's count of
// the presses it took (the application's keysPressed).
function page(clock, keysMade) {
  const native = fakeNative({ keysPressed: () => keysMade() });
  const { editor, page: api } = makeEditor({ native });
  for (const type of ['text', 'text', 'text']) { editor.addElement(type); }
  native.calls.length = 0;
  const ids = editor.model.elements.map((e) => e.id);
  editor.select(ids[1]);
  const view = { keysSeen: 0, focused: null };
  // A label box of the properties: typing applies live and waits for the
  // pause; leaving it (its change) commits its text.
  const labelField = (id) => ({ id, value: editor.model.find(id).label });
  const input = (field) => {
    editor.updateElement(field.id, { label: field.value }, false);
    view.typing.typed();
  };
  const change = (field) => {
    if (view.typing.leaving(field)) { return; }
    view.typing.cancel();
    editor.updateElement(field.id, { label: field.value }, true);
  };
  view.typing = new Typing({
    commit: () => editor.commit(),
    keysPressed: () => native.app.keysPressed(),
    keysSeen: () => view.keysSeen,
    endEditing: change,
    now: () => clock.now,
    setTimer: (fn, ms) => clock.set(fn, ms),
    clearTimer: (id) => clock.clear(id)
  });
  // As the view answers the application's js_commit_typing.
  editor.focus.commitTyping = () => view.typing.flush();
  editor.on((kind) => {
    if (kind === 'load') { view.typing.reset(); }
    if (kind === 'change' || kind === 'restore') { view.typing.cancel(); }
  });
  const undo = () => {
    const state = native.history.undo();
    if (state) { api.js_undo_change(state); }
  };
  return {
    editor,
    native,
    ids,
    focus() { view.focused = labelField(editor.selectedId); },
    // A key reaches the page: typed into the field it was made for, or,
    // with Ctrl, the application's Undo.
    key(k) {
      view.keysSeen += 1;
      const into = view.typing.keyArrived(k.made);
      if (k.undo) {
        view.typing.flush();
        undo();
        return;
      }
      if (into && into !== view.focused) {
        into.value += k.ch;
        input(into);
        view.typing.replayed();
      } else if (view.focused) {
        view.focused.value += k.ch;
        input(view.focused);
      }
    },
    // A press of the pointer and its click: the field loses the keyboard,
    // then the click acts (selects another field, or adds one from the
    // palette), once the keys typed before it are in.
    press(p) {
      view.typing.pressed(p.made, view.focused);
      const left = view.focused;
      view.focused = null;
      if (left) { change(left); }
      const act = p.target === 'palette'
        ? () => { view.typing.flush(); editor.addElement('text'); }
        : () => { editor.select(ids.find((id) => id !== editor.selectedId)); };
      if (view.typing.holding()) { view.typing.hold(act); } else { act(); }
    },
    // Save, a menu, an export: the application waits for the keys, then
    // has the page commit what is typed.
    commitTyping() { api.js_commit_typing(); }
  };
}

// One person's session, generated from `seed`: stretches of typing into a
// label box, each ended by a pause, a click on another field or on the
// palette (with Ctrl+Z now and then right after it), or Save. The engine
// hands the page each key after it was made and after the page's work on
// the one before (on a busy run, up to 600 ms a key); a press goes ahead
// of the keys still held, and never behind a key made after it.
function session(seed) {
  const rnd = seeded(seed);
  const between = (a, b) => a + Math.floor(rnd() * (b - a + 1));
  const busy = rnd() < 0.7;
  const clock = testClock();
  const madeKeys = [];
  const p = page(clock, () => madeKeys.filter((t) => t <= clock.now).length);
  const deliveries = [];
  let lastKey = 0;
  let lastPointer = 0;
  let allIn = 0;
  let order = 0;
  const deliver = (at, fn) => {
    deliveries.push({ at, fn, order: order++ });
    allIn = Math.max(allIn, at);
  };
  // The page works through what reached it until `to`.
  const until = (to) => {
    for (;;) {
      deliveries.sort((a, b) => a.at - b.at || a.order - b.order);
      const d = deliveries[0];
      if (!d || d.at > to) { break; }
      deliveries.shift();
      clock.advanceTo(d.at);
      d.fn();
    }
    clock.advanceTo(to);
  };
  const keyAt = (made, k) => {
    madeKeys.push(made);
    const work = busy ? between(0, 600) : between(0, 15);
    const at = Math.max(made + between(0, 40), lastKey + work, lastPointer + 1);
    lastKey = at;
    deliver(at, () => p.key({ ...k, made }));
  };
  const pressAt = (made, target) => {
    const at = Math.max(made + between(1, 30), lastPointer + 1);
    lastPointer = at;
    deliver(at, () => p.press({ made, target }));
  };

  // What the person did, as they see it: the label each field ends with,
  // and the steps their session makes, in turn.
  const labels = new Map(p.editor.model.elements.map((e) => [e.id, e.label]));
  const steps = [];
  const stack = [];
  let stretch = null;
  const endStretch = () => {
    if (stretch && labels.get(stretch.id) !== stretch.before) {
      const step = { id: stretch.id, before: stretch.before, after: labels.get(stretch.id) };
      steps.push(step);
      stack.push(step);
    }
    stretch = null;
  };

  let t = 100;
  p.focus();
  let field = p.editor.selectedId;
  const stretches = between(2, 7);
  for (let s = 0; s < stretches; s += 1) {
    const count = between(1, 12);
    for (let i = 0; i < count; i += 1) {
      // A burst typed at once now and then; never a pause of the person's.
      t += rnd() < 0.2 ? 0 : between(20, PAUSE - 100);
      until(t);
      const ch = String.fromCharCode(97 + between(0, 25));
      if (!stretch) { stretch = { id: field, before: labels.get(field) }; }
      labels.set(field, labels.get(field) + ch);
      keyAt(t, { ch });
    }
    const end = s === stretches - 1 ? 'save' : ['pause', 'click', 'palette', 'save'][between(0, 3)];
    endStretch();
    if (end === 'pause') {
      t += between(PAUSE, 2 * PAUSE);
      continue;
    }
    if (end === 'save') {
      t += between(0, 300);
      until(t);
      const at = Math.max(t, allIn) + 1;
      deliver(at, () => p.commitTyping());
      t = at + between(100, 400);
      continue;
    }
    t += between(20, 300);
    until(t);
    pressAt(t, end === 'palette' ? 'palette' : 'canvas');
    if (end === 'palette') { steps.push({ added: true }); stack.push(steps.at(-1)); }
    if (rnd() < 0.4) {
      t += between(50, 300);
      until(t);
      keyAt(t, { undo: true });
      const undone = stack.pop();
      if (undone && undone.id) { labels.set(undone.id, undone.before); }
    }
    // The person looks at what the page shows before going on.
    t = Math.max(t, allIn) + between(100, 500);
    until(t);
    for (const [id, label] of labels) {
      const el = p.editor.model.find(id);
      if (el) { assert.equal(el.label, label, `seed ${seed}: the label of ${id}`); }
    }
    pressAt(t, 'field');
    t += between(50, 200);
    until(t);
    p.focus();
    field = p.editor.selectedId;
    if (!labels.has(field)) { labels.set(field, p.editor.model.find(field).label); }
  }
  until(Math.max(t, allIn) + STALL);

  for (const [id, label] of labels) {
    assert.equal(p.editor.model.find(id).label, label, `seed ${seed}: the label of ${id}`);
  }
  const pushed = p.native.called('pushUndo_').map(([text]) => serialize.parseUndoState(text));
  assert.equal(pushed.length, steps.length, `seed ${seed}: ${pushed.length} steps for ` +
    `${steps.length} (${busy ? 'busy' : 'idle'})`);
  steps.forEach((step, i) => {
    const { before, after } = pushed[i];
    if (step.added) {
      assert.equal(after.elements.length, before.elements.length + 1, `seed ${seed}: step ${i}`);
      return;
    }
    const label = (form) => form.elements.find((e) => e.id === step.id).label;
    assert.deepEqual([label(before), label(after)], [step.before, step.after],
      `seed ${seed}: step ${i}`);
  });
}

test('one stretch of typing is one step, whatever the order the page gets keys and clicks in',
  () => {
    for (let seed = 1; seed <= 400; seed += 1) { session(seed); }
  });

// The case of the issue: a label typed at 90 ms a key into a page that
// takes 300 ms over each, another field clicked 150 ms after the last key,
// Ctrl+Z 150 ms after that.
test('keys put back after a click, then Ctrl+Z: the typing was one step and is taken back whole',
  () => {
    const clock = testClock();
    const made = [];
    const p = page(clock, () => made.filter((t) => t <= clock.now).length);
    p.focus();
    const id = p.editor.selectedId;
    const before = p.editor.model.find(id).label;
    const typed = ' abcdefghij klmnopqrst uvwxyz';
    const keys = [...typed].map((ch, i) => ({ ch, made: 100 + (90 * i) }));
    const click = keys.at(-1).made + 150;
    const undo = { undo: true, made: click + 150 };
    for (const k of [...keys, undo]) { made.push(k.made); }
    // The page receives a key every 300 ms; the click comes first of all
    // that was held when it was made.
    let at = 100;
    let clicked = false;
    for (const k of [...keys, undo]) {
      if (!clicked && at > click) {
        clock.advanceTo(click + 5);
        p.press({ made: click, target: 'canvas' });
        clicked = true;
      }
      clock.advanceTo(at);
      p.key(k);
      at += 300;
    }
    clock.advanceTo(at + STALL);
    assert.equal(p.native.called('pushUndo_').length, 1, 'one step for the typing');
    assert.equal(p.editor.model.find(id).label, before, 'one Ctrl+Z took the typing back whole');
    assert.notEqual(p.editor.selectedId, id, 'the click selected the other field');
    p.native.history.redo();
    const [state] = p.native.called('pushUndo_')[0];
    const after = serialize.parseUndoState(state).after;
    assert.equal(after.elements.find((e) => e.id === id).label, before + typed);
  });

test('keys the engine took but never hands over hold the step back no longer than the stall',
  () => {
    const clock = testClock();
    const p = page(clock, () => 5);
    p.focus();
    const id = p.editor.selectedId;
    p.key({ ch: 'a', made: 0 });
    p.press({ made: 50, target: 'palette' });
    // Three presses the page will never see: the click waits for them.
    clock.advanceTo(STALL - 100);
    assert.equal(p.editor.model.elements.length, 3, 'the palette waits for the keys');
    clock.advanceTo(STALL + PAUSE + 100);
    const steps = p.native.called('pushUndo_').map(([s]) => serialize.parseUndoState(s));
    assert.equal(steps.length, 2, 'the typing, then the field added');
    assert.equal(steps[0].after.elements.find((e) => e.id === id).label.endsWith('a'), true);
    assert.equal(steps[1].after.elements.length, 4);
    // Given up on: the next typing does not wait for them again.
    p.press({ made: STALL + PAUSE + 200, target: 'field' });
    p.focus();
    p.key({ ch: 'b', made: STALL + PAUSE + 300 });
    clock.advanceTo(STALL + (2 * PAUSE) + 400);
    assert.equal(p.native.called('pushUndo_').length, 3, 'the pause after it made its step');
  });

test('a key typed into a field changes its text as the field itself would', () => {
  const cases = [
    // key, modified, value, caret start, end, expected edit
    ['x', false, 'abc', 3, 3, [3, 3, 'x']],
    ['x', false, 'abc', 1, 2, [1, 2, 'x']],
    ['x', true, 'abc', 3, 3, null],
    ['Backspace', false, 'abc', 3, 3, [2, 3, '']],
    ['Backspace', false, 'abc', 0, 0, [0, 0, '']],
    ['Backspace', false, 'abc', 1, 3, [1, 3, '']],
    ['Delete', false, 'abc', 1, 1, [1, 2, '']],
    ['Delete', false, 'abc', 3, 3, [3, 3, '']],
    ['ArrowLeft', false, 'abc', 1, 1, null],
    ['', false, 'abc', 1, 1, null]
  ];
  for (const [key, modified, value, start, end, expected] of cases) {
    assert.deepEqual(editOfKey(key, modified, value, start, end), expected, `${key} ${start}`);
  }
});
