/*
 * The page's side of the application's "nativeApp" object.
 *
 * Every call into the application goes through here. When the page runs
 * without the application (a plain browser), or a call fails, each method
 * answers what a fresh, never-saved form would: nothing enabled, no name,
 * no lightbox. Undo history and alerts then stay inside the page.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'), require('./qv-rules.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.bridge = factory(root.QV.util, root.QV.rules);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util, rules) {
  'use strict';

  var LOCAL_HISTORY_LIMIT = 200;

  function Bridge(host) {
    this.host = host || {};
    this.localUndo = [];
    this.localRedo = [];
    this.onLocalAlert = null;
  }

  Bridge.prototype.native = function () {
    var n = this.host.nativeApp;
    return n && (typeof n === 'object' || typeof n === 'function') ? n : null;
  };

  Bridge.prototype.isNative = function () {
    return this.native() !== null;
  };

  Bridge.prototype.has = function (name) {
    var n = this.native();
    return n !== null && typeof n[name] === 'function';
  };

  Bridge.prototype.call = function (name, args, fallback) {
    var n = this.native();
    if (n === null || typeof n[name] !== 'function') { return fallback; }
    try {
      var v = n[name].apply(n, args || []);
      return v === undefined || v === null ? fallback : v;
    } catch (ignored) {
      return fallback;
    }
  };

  Bridge.prototype.text = function (name, args, fallback) {
    var v = this.call(name, args, fallback);
    if (typeof v === 'string') { return v; }
    return typeof v === 'number' || typeof v === 'boolean' ? String(v) : fallback;
  };

  Bridge.prototype.flag = function (name) {
    return util.isTruthy(this.call(name, [], false));
  };

  // Undo states: the application keeps the history; without it the page
  // keeps a bounded one of its own.
  Bridge.prototype.pushUndo = function (state) {
    if (this.has('pushUndo_')) {
      this.call('pushUndo_', [state]);
      return;
    }
    this.localUndo.push(state);
    if (this.localUndo.length > LOCAL_HISTORY_LIMIT) { this.localUndo.shift(); }
    this.localRedo = [];
  };

  Bridge.prototype.takeLocalUndo = function () {
    var s = this.localUndo.pop();
    if (s === undefined) { return null; }
    this.localRedo.push(s);
    return s;
  };

  Bridge.prototype.takeLocalRedo = function () {
    var s = this.localRedo.pop();
    if (s === undefined) { return null; }
    this.localUndo.push(s);
    return s;
  };

  Bridge.prototype.hasLocalUndo = function () { return this.localUndo.length > 0; };
  Bridge.prototype.hasLocalRedo = function () { return this.localRedo.length > 0; };

  // A key of the application's Edit menu, taken by the page ("undo",
  // "redo", "cut", "copy", "paste", "delete"): the menu's item acts once
  // this call is over, as when it is chosen.
  Bridge.prototype.editCommand = function (name) {
    this.call('editCommand_', [String(name)]);
  };

  // How many key presses the application's web engine has taken for the
  // page since it loaded; -1 when the application does not tell. More than
  // the page has received: keys are still on their way to it.
  Bridge.prototype.keysPressed = function () {
    var n = Number(this.call('keysPressed', [], -1));
    return isFinite(n) && n >= 0 ? n : -1;
  };

  Bridge.prototype.projectName = function () {
    return this.text('projectName', [], '');
  };

  Bridge.prototype.bringToFront = function () {
    this.call('bringToFront', [], undefined);
  };

  Bridge.prototype.displayAlert = function (message) {
    if (this.has('displayAlert_')) {
      this.call('displayAlert_', [String(message)]);
    } else if (typeof this.onLocalAlert === 'function') {
      this.onLocalAlert(String(message));
    }
  };

  Bridge.prototype.canStoreInDataBase = function () { return this.flag('canStoreInDataBase'); };
  Bridge.prototype.canEnablePayments = function () { return this.flag('canEnablePayments'); };
  Bridge.prototype.canAttachToMail = function () { return this.flag('canAttachToMail'); };
  Bridge.prototype.useColorbox = function () { return this.flag('useColorbox'); };

  Bridge.prototype.platform = function () {
    var fallback = '';
    var nav = this.host.navigator;
    if (nav && /Mac/i.test(String(nav.platform || nav.userAgent || ''))) { fallback = 'mac'; }
    return this.text('platform', [], fallback);
  };

  // Both open a native sheet; the answer arrives later through
  // js_apply_list or js_apply_background_image. False: nothing to open.
  Bridge.prototype.getPredefinedList = function (id) {
    if (!this.has('getPredefinedList_')) { return false; }
    this.call('getPredefinedList_', [String(id)]);
    return true;
  };

  Bridge.prototype.getBackGroundImage = function (id) {
    if (!this.has('getBackGroundImage_')) { return false; }
    this.call('getBackGroundImage_', [String(id)]);
    return true;
  };

  // "[old],[new]" for a rename, "[old]" for a removal.
  Bridge.prototype.updateNameInSettings = function (oldName, newName) {
    var text = '[' + oldName + ']' + (newName ? ',[' + newName + ']' : '');
    this.call('updateNameInSettings_', [text]);
  };

  // An option of the element was renamed (removed: newText ""): the
  // mailing-list rules that test it follow. Its text may hold any character,
  // so the three go as one JSON array.
  Bridge.prototype.updateOptionInSettings = function (name, oldText, newText) {
    if (!this.has('updateOptionInSettings_')) { return; }
    this.call('updateOptionInSettings_', [JSON.stringify([name, oldText, newText])]);
  };

  // A pasted field took back the name of a field a cut removed: "[name]".
  Bridge.prototype.restoreNameInSettings = function (name) {
    this.call('restoreNameInSettings_', ['[' + name + ']']);
  };

  Bridge.prototype.displayAlertEnablePayments = function () {
    if (this.has('displayAlertEnablePayments')) {
      this.call('displayAlertEnablePayments', []);
    } else {
      this.displayAlert('Payments are switched off. ' +
        'Switch them on in the form settings to give prices to options.');
    }
  };

  // What the published page needs to show prices: null while the form
  // takes no payments, else {currency, symbol, fixedprice} as the payment
  // settings hold them (an application that does not tell leaves them
  // empty, and the page writes the amounts alone).
  Bridge.prototype.getPaymentDisplay = function () {
    return this.text('getPaymentDisplay', [], '');
  };

  Bridge.prototype.paymentDisplay = function () {
    if (!this.canEnablePayments()) { return null; }
    var parsed = null;
    try { parsed = JSON.parse(this.getPaymentDisplay()); } catch (ignored) {
      parsed = null;
    }
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  };

  Bridge.prototype.getColorboxAutoTime = function () {
    var n = parseInt(this.call('getColorboxAutoTime', [], -1), 10);
    return isNaN(n) ? -1 : n;
  };

  Bridge.prototype.getApplicationLanguage = function () {
    var l = this.text('getApplicationLanguage', [], 'en');
    return l === '' ? 'en' : l;
  };

  Bridge.prototype.getThemeType = function () {
    return this.text('getThemeType', [], '');
  };

  // The application's parser decides; without it the page's own parser of
  // the same syntax answers.
  Bridge.prototype.validateConditionalRule = function (rule) {
    if (this.has('validateConditionalRule_')) {
      return rules.readAnswer(this.call('validateConditionalRule_', [String(rule)], ''));
    }
    return rules.parseRule(rule);
  };

  // The server restores what the application scrambled; when scrambling is
  // not available the answer is empty and the caller leaves the text out,
  // rather than writing it where a scrambled text is expected.
  Bridge.prototype.obfuscate = function (text) {
    return this.text('obfuscate_', [String(text)], '');
  };

  return { Bridge: Bridge };
}));
