/*
 * When typing becomes an undo step: one stretch of typing into a field is
 * one step, however its keys reach the page.
 *
 * A stretch ends where the person ended it: at a pause of theirs (PAUSE
 * between the times two keys were made, or after the last key while no
 * other is on its way), when they leave the field, or when anything else
 * they do needs the typing as a step first (a command, Save, Undo). On a
 * busy machine the web engine holds keys while the page works and hands it
 * a press of the pointer before keys typed ahead of that press: those keys
 * belong to the field they were typed into (the view puts them there) and
 * the step is made once they are all in, with the field's own end of
 * editing (its change) held back until then. What the person did with the
 * pointer after them (a click) waits for them too, so that a command it
 * starts comes after the typing, as the person did it.
 *
 * Keys on their way are known from the application, which counts the
 * presses its web engine takes for the page (keysPressed), against the keys
 * the page has received (keysSeen). A key the engine took but never hands
 * over is given up on after STALL without a key.
 *
 * No DOM here: the view supplies the host.
 *   commit()         makes what was typed a step (the editor's commit)
 *   keysPressed()    presses the engine took for the page; < 0: not known
 *   keysSeen()       key presses the page has received
 *   endEditing(f)    gives the field f its end of editing (its change)
 *   now(), setTimer(fn, ms), clearTimer(id)
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory();
  } else {
    root.QV = root.QV || {};
    root.QV.typing = factory();
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  // A person's pause that ends a stretch of typing.
  var PAUSE = 700;
  // No key for this long: keys still counted as on their way never come.
  var STALL = 5000;

  function Typing(host) {
    this.host = host;
    // Text typed and shown that is not yet a step.
    this.pending = false;
    this.timer = 0;
    // The field a press of the pointer took the keyboard from, when, and
    // whether keys typed before that press were still on their way then
    // (expected): {field, at, expected, endHeld}.
    this.left = null;
    // What the person did after that press, waiting for those keys.
    this.held = [];
    // When the page last received a key or a press, and when the last key
    // typed into a field was made (its event's time).
    this.lastArrival = 0;
    this.lastMade = null;
    // Presses the engine counted that the page never received.
    this.lost = 0;
  }

  Typing.prototype.keysOnTheirWay = function () {
    var pressed = this.host.keysPressed();
    if (typeof pressed !== 'number' || !(pressed >= 0)) { return false; }
    var seen = this.host.keysSeen();
    // Keys given up on that came after all.
    if (seen + this.lost > pressed) { this.lost = Math.max(0, pressed - seen); }
    return pressed > seen + this.lost;
  };

  Typing.prototype.arm = function (ms) {
    var self = this;
    this.host.clearTimer(this.timer);
    this.timer = this.host.setTimer(function () {
      self.timer = 0;
      self.settle();
    }, ms);
  };

  Typing.prototype.disarm = function () {
    this.host.clearTimer(this.timer);
    this.timer = 0;
  };

  // A key changed a field's text (typed there, or put there after a press).
  Typing.prototype.typed = function () {
    this.pending = true;
    this.arm(PAUSE);
  };

  // The pause is over as the page sees it: the typing is a step unless keys
  // are still on their way to it.
  Typing.prototype.settle = function () {
    if (!this.pending && !(this.left && this.left.expected)) { return; }
    if (this.keysOnTheirWay()) {
      if (this.host.now() - this.lastArrival < STALL) {
        this.arm(PAUSE);
        return;
      }
      this.lost = Math.max(0, this.host.keysPressed() - this.host.keysSeen());
    }
    this.end();
  };

  // Ends the stretch now: the typing becomes a step, what waited for it
  // runs. Nothing when nothing waits.
  Typing.prototype.flush = function () {
    this.end();
  };

  Typing.prototype.end = function () {
    var left = this.left;
    if (left && left.expected) {
      this.left = null;
      if (left.endHeld) { this.host.endEditing(left.field); }
    }
    this.commitPending();
    this.disarm();
    var held = this.held;
    this.held = [];
    held.forEach(function (fn) { fn(); });
  };

  Typing.prototype.commitPending = function () {
    if (!this.pending) { return; }
    this.pending = false;
    this.host.commit();
  };

  // Another step took the typing with it (the field's own end of editing,
  // an undo or a form put in place).
  Typing.prototype.cancel = function () {
    this.pending = false;
    if (!(this.left && this.left.expected)) { this.disarm(); }
  };

  // A new form: nothing typed or held belongs to it.
  Typing.prototype.reset = function () {
    this.disarm();
    this.pending = false;
    this.left = null;
    this.held = [];
    this.lastMade = null;
  };

  // The person pressed the pointer at `at` (the event's time) while `field`
  // (or no field: null) had the keyboard. A press while keys typed before
  // an earlier one are on their way changes nothing: they belong to the
  // field of that press.
  Typing.prototype.pressed = function (at, field) {
    if (this.left && this.left.expected) { return; }
    this.lastArrival = this.host.now();
    this.left = field ? { field: field, at: at, expected: false, endHeld: false } : null;
    if (field && this.keysOnTheirWay()) {
      this.left.expected = true;
      this.arm(PAUSE);
    }
  };

  // A key reached the page, made at `made`. Answers the field it was typed
  // into when that is the field a later press left (the view puts it
  // there), else null. A key made after that press is the person's next
  // one: the stretch before the press ends first. So does a key made after
  // a pause of the person's.
  Typing.prototype.keyArrived = function (made) {
    this.lastArrival = this.host.now();
    var left = this.left;
    if (left && made < left.at) {
      this.madeAt(made);
      return left.field;
    }
    if (left) {
      if (left.expected) {
        this.end();
      } else {
        this.left = null;
      }
    }
    this.madeAt(made);
    return null;
  };

  Typing.prototype.madeAt = function (made) {
    // The keys before the pause are a step of their own, also when they
    // reach the page together with the keys after it.
    if (this.lastMade !== null && made - this.lastMade >= PAUSE) { this.commitPending(); }
    this.lastMade = made;
  };

  // The view put a key typed before the press into its field: once no key
  // is on its way any more, the stretch is whole.
  Typing.prototype.replayed = function () {
    if (this.left && this.left.expected && !this.keysOnTheirWay()) { this.end(); }
  };

  // The field is about to end its editing (its change event). True when
  // that waits for keys typed into it that are still on their way: the
  // view holds the event back, and it comes once they are in.
  Typing.prototype.leaving = function (field) {
    var left = this.left;
    if (!left || !left.expected || left.field !== field) { return false; }
    left.endHeld = true;
    return true;
  };

  // Whether what the person does now waits for keys typed before.
  Typing.prototype.holding = function () {
    return this.left !== null && this.left.expected;
  };

  Typing.prototype.hold = function (fn) {
    this.held.push(fn);
  };

  // What a key typed into a text field does to its text: [from, to,
  // replacement] of the value, or null for a key that changes no text.
  // Backspace and Delete are among them: arriving outside the field, they
  // would take the selected element away instead.
  function editOfKey(key, modified, value, start, end) {
    if (modified || !key) { return null; }
    if (key.length === 1) { return [start, end, key]; }
    if (start !== end && (key === 'Backspace' || key === 'Delete')) { return [start, end, '']; }
    if (key === 'Backspace') { return [Math.max(0, start - 1), end, '']; }
    if (key === 'Delete') { return [start, Math.min(value.length, end + 1), '']; }
    return null;
  }

  return { Typing: Typing, editOfKey: editOfKey, PAUSE: PAUSE, STALL: STALL };
}));
