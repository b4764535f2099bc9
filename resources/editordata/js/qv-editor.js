/*
 * The editor controller: the form model plus selection, clipboard, theme,
 * undo states and the application's notifications. It answers every page
 * function the application calls (installPageApi binds them to the window)
 * and offers the actions of the editor's own interface.
 *
 * No DOM here. The view supplies three questions about keyboard focus
 * (editingText, inputTextSelected, focused), commits the typing it holds
 * back as one step when asked (commitTyping), and listens for changes.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'), require('./qv-elements.js'),
      require('./qv-rules.js'), require('./qv-form.js'), require('./qv-codegen.js'),
      require('./qv-serialize.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.editor = factory(root.QV.util, root.QV.elements, root.QV.rules, root.QV.form,
      root.QV.codegen, root.QV.serialize);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util, elements, rules,
  formModule, codegen, serialize) {
  'use strict';

  function Editor(bridge, focus) {
    this.bridge = bridge;
    this.focus = focus || {};
    this.model = new formModule.FormModel();
    this.selectedId = '';
    // The form as the last undo state left it, as text: a commit compares
    // and writes texts, each made in one pass over the form.
    this.committed = this.model.stateText();
    this.theme = { css: '', scripts: [], styles: [] };
    this.storedValidation = '';
    this.storedPayments = '{}';
    this.pageClipboard = '';
    this.lastCut = null;
    this.listeners = [];
  }

  Editor.prototype.on = function (fn) {
    this.listeners.push(fn);
  };

  // kind: "live" (an edit in progress), "change", "restore" (an undo or
  // redo put back an earlier form), "load", "select", "theme", "refresh".
  // what: of "live", the id of the element typed into, or "form" for the
  // form's own properties; of "select", the id selected before.
  Editor.prototype.emit = function (kind, what) {
    var self = this;
    this.listeners.forEach(function (fn) { fn(kind, self, what); });
  };

  Editor.prototype.ask = function (name) {
    return typeof this.focus[name] === 'function' ? this.focus[name]() === true : false;
  };

  Editor.prototype.context = function () {
    return {
      projectName: this.bridge.projectName(),
      language: this.bridge.getApplicationLanguage(),
      themeType: this.bridge.getThemeType(),
      theme: this.theme,
      lightbox: { autoTime: this.bridge.getColorboxAutoTime() },
      payment: this.bridge.paymentDisplay()
    };
  };

  Editor.prototype.data = function () {
    return this.model.toJSON();
  };

  Editor.prototype.selected = function () {
    return this.selectedId ? this.model.find(this.selectedId) : null;
  };

  // Hands the change since the last undo state to the application: one
  // entry holds the form before and after, so it serves undo and redo.
  Editor.prototype.commit = function () {
    var after = this.model.stateText();
    if (after !== this.committed) {
      // What the options' changes made of the rules naming them is part of
      // this step, the same undo state as the options themselves.
      if (this.announceOptionChanges(JSON.parse(this.committed), this.model)) {
        after = this.model.stateText();
      }
      this.bridge.pushUndo(serialize.undoStateText(this.committed, after));
      this.committed = after;
    }
    this.emit('change');
  };

  // The options of an element that a step renamed or removed, told to the
  // application before the step's undo state, so that the mailing-list
  // rules testing them follow as part of the step; the form's own
  // show-and-hide rules follow here. An option emptied is not renamed to
  // nothing: the person is retyping it, and the rules keep naming it by the
  // text it had (kept with the option as its formerText) until it has a
  // text again. Returns whether the form was changed.
  Editor.prototype.announceOptionChanges = function (before, after) {
    var self = this;
    var changed = false;
    var was = {};
    before.elements.forEach(function (el) { was[el.id] = el; });
    after.elements.forEach(function (el) {
      var old = was[el.id];
      if (!old || !old.options || !el.options || !elements.isDataType(el.type)) { return; }
      formModule.optionChanges(old.options, el.options).forEach(function (c) {
        if (c.emptied) {
          el.options[c.index].formerText = c.from;
          changed = true;
        } else {
          self.bridge.updateOptionInSettings(el.name, c.from, c.to);
          if (c.to !== '' && self.model.renameOptionInRules(el.name, c.from, c.to)) {
            changed = true;
          }
        }
      });
    });
    return changed;
  };

  Editor.prototype.loadState = function (data, kind) {
    this.model.load(data || {});
    if (this.selectedId && !this.model.find(this.selectedId)) { this.selectedId = ''; }
    this.committed = this.model.stateText();
    this.emit(kind || 'load');
  };

  // ---------------------------------------------------- editing actions

  Editor.prototype.select = function (id) {
    var next = id && this.model.find(id) ? id : '';
    if (next !== this.selectedId) {
      var before = this.selectedId;
      this.selectedId = next;
      this.emit('select', before);
    }
  };

  Editor.prototype.addElement = function (type) {
    var el = this.model.add(type, this.selectedId);
    if (!el) { return null; }
    this.selectedId = el.id;
    this.commit();
    return el;
  };

  // commitNow false: the edit is still going on (typing); the undo state
  // is made when the view commits.
  Editor.prototype.updateElement = function (id, patch, commitNow) {
    var el = this.model.update(id, patch);
    if (!el) { return null; }
    if (commitNow === false) { this.emit('live', id); } else { this.commit(); }
    return el;
  };

  Editor.prototype.updateForm = function (patch, commitNow) {
    this.model.updateForm(patch);
    if (commitNow === false) { this.emit('live', 'form'); } else { this.commit(); }
  };

  Editor.prototype.renameElement = function (id, name) {
    var result = this.model.rename(id, name);
    if (result.error || result.unchanged) { return result; }
    this.bridge.updateNameInSettings(result.old, this.model.find(id).name);
    this.commit();
    return result;
  };

  Editor.prototype.removeElement = function (id) {
    var i = this.model.indexOf(id);
    var el = this.model.remove(id);
    if (!el) { return null; }
    if (elements.isDataType(el.type)) { this.bridge.updateNameInSettings(el.name, ''); }
    if (this.selectedId === id) {
      var next = this.model.elements[i] || this.model.elements[i - 1];
      this.selectedId = next ? next.id : '';
    }
    this.commit();
    return el;
  };

  Editor.prototype.moveElement = function (id, delta) {
    if (!this.model.move(id, delta)) { return false; }
    this.commit();
    return true;
  };

  Editor.prototype.copySelectedText = function () {
    var el = this.selected();
    return el ? serialize.clipboardText([util.deepCopy(el)]) : '';
  };

  // takenBack: the names of the fields a cut took out, when the text is
  // that cut's; a pasted field that takes one back brings back what the cut
  // took out of the settings, as part of this step.
  Editor.prototype.pasteElements = function (text, takenBack) {
    var list = serialize.parseClipboard(text);
    if (!list) { return false; }
    var added = this.model.insertCopies(list, this.selectedId);
    if (added.length === 0) { return false; }
    var self = this;
    added.forEach(function (el) {
      if (takenBack && takenBack.indexOf(el.name) >= 0 && elements.isDataType(el.type)) {
        self.bridge.restoreNameInSettings(el.name);
      }
    });
    this.selectedId = added[added.length - 1].id;
    this.commit();
    return true;
  };

  // A cut is a move once its text is pasted: the page remembers what the
  // last cut took out, and knows that text again by the elements it holds.
  // Both the application's Cut and Paste and the page's own tools come here.
  Editor.prototype.cutSelected = function () {
    var text = this.copySelectedText();
    if (!text) { return ''; }
    var el = this.removeElement(this.selectedId);
    this.lastCut = el && elements.isDataType(el.type)
      ? { elements: JSON.stringify(serialize.parseClipboard(text)), names: [el.name] } : null;
    return text;
  };

  Editor.prototype.pasteText = function (text) {
    var cut = this.lastCut;
    var takenBack = cut && cut.elements === JSON.stringify(serialize.parseClipboard(text))
      ? cut.names : null;
    return this.pasteElements(text, takenBack);
  };

  Editor.prototype.duplicateSelected = function () {
    var text = this.copySelectedText();
    return text ? this.pasteElements(text) : false;
  };

  // Rule text from the properties: checked by the application's parser.
  // Returns {error} or {warning?}.
  Editor.prototype.setRule = function (id, text) {
    var el = this.model.find(id);
    if (!el || !elements.isDataType(el.type)) {
      return { error: 'This element cannot have a rule.' };
    }
    var t = util.toLine(text, 4000).trim();
    if (t === '') {
      this.model.update(id, { rule: null });
      this.commit();
      return {};
    }
    var answer = this.bridge.validateConditionalRule(t);
    if (!answer || answer.error !== undefined || !rules.isTree(answer)) {
      return { error: answer && answer.message ? String(answer.message) : rules.MESSAGES['-4'] };
    }
    this.model.update(id, { rule: { text: t, tree: answer } });
    this.commit();
    var self = this;
    var named = rules.referencedNames(answer);
    var unknown = named.filter(function (n) { return !self.model.findByName(n); });
    if (unknown.length) {
      var quoted = unknown.map(function (n) { return '"' + n + '"'; });
      return { warning: 'No field of this form is called ' + quoted.join(', ') + '.' };
    }
    if (named.some(function (n) { return util.nameKey(n) === util.nameKey(el.name); })) {
      return { warning: 'The rule refers to this field itself, so it may never be shown.' };
    }
    return {};
  };

  Editor.prototype.requestOptionList = function (id) {
    return this.bridge.getPredefinedList(id);
  };

  Editor.prototype.requestImage = function (id) {
    return this.bridge.getBackGroundImage(id);
  };

  Editor.prototype.undoLocal = function () {
    var s = this.bridge.takeLocalUndo();
    if (s !== null) { this.applyUndoState(s, 'before'); }
  };

  Editor.prototype.redoLocal = function () {
    var s = this.bridge.takeLocalRedo();
    if (s !== null) { this.applyUndoState(s, 'after'); }
  };

  Editor.prototype.applyUndoState = function (text, side) {
    var state = serialize.parseUndoState(text);
    if (!state) { return; }
    var previous = this.namesById();
    this.loadState(state[side], 'restore');
    this.announceNameChanges(previous);
  };

  // id -> name of every data element.
  Editor.prototype.namesById = function () {
    var out = {};
    this.model.dataElements().forEach(function (el) { out[el.id] = el.name; });
    return out;
  };

  // The settings (email texts, price tokens, mailing-list matches) are not
  // part of an undo state: the application keeps what a step changed in
  // them with its entry and brings that back with the form. What was named
  // since (typed in the settings after the step) hears of it when undo or
  // redo gives an element another name, or takes it out of the form, as it
  // did of the rename or removal itself; the application keeps that with
  // the entry too. A name that some element still has, or that another
  // element had before, is left alone: the settings mean that element.
  Editor.prototype.announceNameChanges = function (previous) {
    var self = this;
    var before = {};
    Object.keys(previous).forEach(function (id) { before[util.nameKey(previous[id])] = true; });
    // The form's elements by id and by name, found once: a form of
    // hundreds of fields is looked through once, not once per field.
    var byId = new Map();
    var byName = new Map();
    this.model.elements.forEach(function (el) {
      byId.set(el.id, el);
      var key = util.nameKey(el.name);
      if (elements.isDataType(el.type) && !byName.has(key)) { byName.set(key, el); }
    });
    Object.keys(previous).forEach(function (id) {
      var old = previous[id];
      var holder = byName.get(util.nameKey(old));
      if (holder && holder.id !== id) { return; }
      var el = byId.get(id);
      if (!el || !elements.isDataType(el.type)) {
        self.bridge.updateNameInSettings(old, '');
      } else if (el.name !== old) {
        var key = util.nameKey(el.name);
        if (!before[key] || key === util.nameKey(old)) {
          self.bridge.updateNameInSettings(old, el.name);
        }
      }
    });
  };

  // ------------------------------------------------- application calls

  Editor.prototype.getHtml = function () {
    return serialize.containerHtml(this.data());
  };

  // Whether a project's form and counters can be read, asked before either
  // is loaded: 'ok', or the first part that cannot, 'form' or 'counters'.
  // A saved project always holds its form's data block, so a form text
  // without one, an empty one included, is no form.
  Editor.prototype.checkProjectTexts = function (html, counters) {
    var text = textArg(html);
    if (text.trim() === '' || serialize.parseContainer(text).error) { return 'form'; }
    return serialize.readableCounters(counters) ? 'ok' : 'counters';
  };

  Editor.prototype.putHtml = function (html) {
    var parsed = serialize.parseContainer(html);
    this.selectedId = '';
    this.lastCut = null;
    this.model.counters = {};
    if (parsed.error) {
      this.loadState({}, 'load');
      this.bridge.displayAlert('The form of this project could not be read: ' + parsed.error);
      return;
    }
    this.loadState(parsed.data, 'load');
  };

  Editor.prototype.getCounters = function () {
    return this.model.countersText();
  };

  Editor.prototype.putCounters = function (text) {
    this.model.loadCounters(text);
  };

  Editor.prototype.getValidation = function () {
    return JSON.stringify(codegen.projectValidation(this.data()));
  };

  // The stored rule texts are copies made from the form itself; the form
  // data of js_put_html is what the page works from.
  Editor.prototype.putValidation = function (text) {
    this.storedValidation = String(text === undefined || text === null ? '' : text);
  };

  Editor.prototype.putPaymentsRules = function (text) {
    this.storedPayments = String(text === undefined || text === null ? '' : text);
  };

  Editor.prototype.getValidationForClient = function () {
    return codegen.clientValidationScript(this.data());
  };

  Editor.prototype.getValidationForServer = function () {
    var bridge = this.bridge;
    return JSON.stringify(codegen.serverValidation(this.data(), function (t) {
      return bridge.obfuscate(t);
    }));
  };

  Editor.prototype.getPaymentsRules = function () {
    return JSON.stringify(codegen.paymentRules(this.data()));
  };

  Editor.prototype.getPaymentsRulesForServer = function () {
    return JSON.stringify(codegen.paymentRules(this.data()));
  };

  Editor.prototype.getConditionalRulesForServer = function () {
    return JSON.stringify(codegen.conditionalRules(this.data()));
  };

  Editor.prototype.getPreviewHtml = function () {
    return codegen.previewHtml(this.data(), this.context());
  };

  Editor.prototype.getPublishHeader = function (prefix) {
    return codegen.publishHeader(this.data(), textArg(prefix), this.context());
  };

  Editor.prototype.getPublishBody = function (unused, prefix, kind) {
    return codegen.publishBody(this.data(), textArg(prefix), textArg(kind), this.context());
  };

  Editor.prototype.getPublishHtml = function (prefix, kind) {
    return codegen.publishHtml(this.data(), textArg(prefix), textArg(kind), this.context());
  };

  Editor.prototype.getManualIframe = function () {
    return codegen.manualIframe(this.data(), this.context());
  };

  Editor.prototype.getEmbeddedCode = function (address) {
    return codegen.embeddedCode(this.data(), textArg(address), this.context());
  };

  Editor.prototype.getColorboxHead = function (address) {
    return codegen.colorboxHead(this.data(), textArg(address), this.context());
  };

  Editor.prototype.getColorboxBody = function (address) {
    return codegen.colorboxBody(this.data(), textArg(address), this.context());
  };

  Editor.prototype.getImagesApplied = function () {
    return codegen.imagesApplied(this.data());
  };

  Editor.prototype.getMailchimpSubscribe = function () {
    return codegen.subscribeElements(this.data());
  };

  Editor.prototype.getMailchimpFieldType = function (fieldType) {
    return codegen.mailingCandidates(this.data(), textArg(fieldType));
  };

  // Creates one element per requested mailing-list field and answers which
  // element stands for which merge tag.
  Editor.prototype.createMailchimpFields = function (description) {
    var list;
    try { list = JSON.parse(textArg(description)); } catch (ignored) { list = null; }
    if (!Array.isArray(list)) { return '[]'; }
    var answer = [];
    var after = this.selectedId;
    var self = this;
    list.forEach(function (f) {
      if (!f || typeof f !== 'object' || typeof f.tag !== 'string') { return; }
      var type = codegen.MAILING_CREATE[String(f.field_type || '').toLowerCase()] || 'text';
      var el = self.model.add(type, after);
      if (!el) { return; }
      var wanted = util.sanitizeName(f.tag.toLowerCase(), elements.NAME_STEMS[type]);
      var name = util.uniqueName(wanted, self.model.takenNames(el.id));
      self.model.rename(el.id, name);
      var patch = {
        label: typeof f.name === 'string' && f.name !== '' ? f.name : f.tag,
        required: f.required === true
      };
      if (el.options && Array.isArray(f.choices) && f.choices.length > 0) {
        patch.options = f.choices.map(function (c) { return { text: c }; });
      }
      self.model.update(el.id, patch);
      after = el.id;
      answer.push({ tag: f.tag, field_match: name });
    });
    if (answer.length > 0) {
      this.selectedId = after;
      this.commit();
    }
    return JSON.stringify(answer);
  };

  // The application's Undo and Redo ask for this before they take a step
  // from its history: what was typed since the last step becomes a step of
  // its own, so undo takes back that typing and nothing before it.
  Editor.prototype.commitTyping = function () {
    if (typeof this.focus.commitTyping === 'function') { this.focus.commitTyping(); }
    return '';
  };

  // How many key presses the page has received since it loaded: the
  // application compares it with the presses it handed the web engine, to
  // wait for keys the engine still holds before it takes the form.
  Editor.prototype.keysSeen = function () {
    return typeof this.focus.keysSeen === 'function' ? String(this.focus.keysSeen()) : '';
  };

  Editor.prototype.undoChange = function (state) {
    this.applyUndoState(textArg(state), 'before');
  };

  Editor.prototype.redoChange = function (state) {
    this.applyUndoState(textArg(state), 'after');
  };

  Editor.prototype.disableStoreInDatabase = function () {
    if (this.model.clearFileFlag('storeInDatabase')) {
      this.commit();
    } else {
      this.emit('refresh');
    }
  };

  Editor.prototype.disableAttachToMail = function () {
    if (this.model.clearFileFlag('attachToMail')) {
      this.commit();
    } else {
      this.emit('refresh');
    }
  };

  Editor.prototype.refreshEditor = function () {
    this.emit('refresh');
  };

  // The theme's plug-in lists come as bracketed lists written one after
  // the other: ["a.js","b.js"]["c.js"].
  function pluginList(text) {
    var s = textArg(text);
    var out = [];
    var re = /\[([^\]]*)\]/g;
    var m;
    while ((m = re.exec(s)) !== null) {
      var items;
      try { items = JSON.parse('[' + m[1] + ']'); } catch (ignored) {
        items = m[1].replace(/^\s*"|"\s*$/g, '').split('","');
      }
      items.forEach(function (i) {
        if (typeof i === 'string' && i.trim() !== '' && out.indexOf(i.trim()) < 0) {
          out.push(i.trim());
        }
      });
    }
    return out;
  }

  Editor.prototype.applyTheme = function (css, scripts, styles) {
    this.theme = {
      css: textArg(css).trim(),
      scripts: pluginList(scripts),
      styles: pluginList(styles)
    };
    this.emit('theme');
  };

  Editor.prototype.isItemSelected = function () {
    return this.selected() && !this.ask('editingText') ? 'YES' : 'NO';
  };

  Editor.prototype.inputTextSelected = function () {
    return this.ask('inputTextSelected') ? 'YES' : 'NO';
  };

  Editor.prototype.isFocused = function () {
    return this.ask('focused') ? 'YES' : 'NO';
  };

  Editor.prototype.isItem = function () {
    for (var i = 0; i < arguments.length; i += 1) {
      if (serialize.parseClipboard(textArg(arguments[i]))) { return 'YES'; }
    }
    return 'NO';
  };

  // While the user types in a field, copy, cut, paste and delete belong to
  // that field; the page only takes them for a selected element.
  Editor.prototype.copy = function () {
    if (this.ask('editingText')) { return ''; }
    return this.copySelectedText();
  };

  Editor.prototype.cut = function () {
    if (this.ask('editingText')) { return ''; }
    return this.cutSelected();
  };

  Editor.prototype.paste = function (text) {
    if (this.ask('editingText')) { return 'NO'; }
    return this.pasteText(textArg(text)) ? 'YES' : 'NO';
  };

  Editor.prototype.deleteSelected = function () {
    if (!this.ask('editingText') && this.selected()) { this.removeElement(this.selectedId); }
    return '';
  };

  Editor.prototype.applyList = function (id, listText) {
    var options = serialize.parseOptionList(listText);
    if (options === null) {
      this.bridge.displayAlert('The option list could not be read.');
      return;
    }
    if (this.model.setOptions(textArg(id), options)) { this.commit(); }
  };

  Editor.prototype.applyBackgroundImage = function (id, path) {
    if (this.model.setImage(textArg(id), textArg(path))) { this.commit(); }
  };

  Editor.prototype.resetStyles = function () {
    if (this.model.resetStyles()) { this.commit(); } else { this.emit('refresh'); }
  };

  Editor.prototype.elementsNames = function (withPayments) {
    return codegen.elementNames(this.data(), util.isTruthy(withPayments));
  };

  Editor.prototype.emailNames = function () {
    return codegen.emailNames(this.data());
  };

  Editor.prototype.contactListNames = function () {
    return codegen.contactListNames(this.data());
  };

  Editor.prototype.formIsEmpty = function () {
    return this.model.isEmpty() ? 'true' : 'false';
  };

  function textArg(v) {
    return v === undefined || v === null ? '' : String(v);
  }

  // The functions the application calls by name, and the method each one
  // runs. Every answer is a text.
  var PAGE_FUNCTIONS = {
    js_get_html: 'getHtml',
    js_get_Counters: 'getCounters',
    js_get_validation: 'getValidation',
    js_get_validation_for_client: 'getValidationForClient',
    js_get_validation_for_server: 'getValidationForServer',
    js_get_payments_rules: 'getPaymentsRules',
    js_get_payments_rules_for_server: 'getPaymentsRulesForServer',
    js_get_conditional_rules_for_server: 'getConditionalRulesForServer',
    js_get_preview_html: 'getPreviewHtml',
    js_get_publish_header: 'getPublishHeader',
    js_get_manual_iframe: 'getManualIframe',
    js_get_images_applied: 'getImagesApplied',
    js_get_mailchimp_subscribe: 'getMailchimpSubscribe',
    js_get_publish_body: 'getPublishBody',
    js_get_publish_html: 'getPublishHtml',
    js_get_embedded_code: 'getEmbeddedCode',
    js_get_colorbox_head: 'getColorboxHead',
    js_get_colorbox_body: 'getColorboxBody',
    js_get_mailchimp_field_type: 'getMailchimpFieldType',
    js_create_mailchimp_fields: 'createMailchimpFields',
    js_check_project_texts: 'checkProjectTexts',
    js_put_html: 'putHtml',
    js_put_Counters: 'putCounters',
    js_put_validation: 'putValidation',
    js_put_payments_rules: 'putPaymentsRules',
    js_undo_change: 'undoChange',
    js_redo_change: 'redoChange',
    js_commit_typing: 'commitTyping',
    js_disable_store_in_database: 'disableStoreInDatabase',
    js_disable_attach_to_mail: 'disableAttachToMail',
    js_refresh_editor: 'refreshEditor',
    js_apply_theme: 'applyTheme',
    js_isitemselected: 'isItemSelected',
    js_input_text_selected: 'inputTextSelected',
    js_focused: 'isFocused',
    js_isitem: 'isItem',
    js_copy: 'copy',
    js_cut: 'cut',
    js_paste: 'paste',
    js_delete: 'deleteSelected',
    js_apply_list: 'applyList',
    js_apply_background_image: 'applyBackgroundImage',
    js_reset_styles: 'resetStyles',
    get_elements_names: 'elementsNames',
    get_email_names: 'emailNames',
    get_contactlist_names: 'contactListNames',
    js_form_is_empty: 'formIsEmpty',
    js_keys_seen: 'keysSeen'
  };

  // A failure inside the page must not reach the application as an
  // exception in the middle of its call: the answer is then empty.
  function installPageApi(target, editor, onError) {
    Object.keys(PAGE_FUNCTIONS).forEach(function (fn) {
      var method = PAGE_FUNCTIONS[fn];
      target[fn] = function () {
        try {
          var v = editor[method].apply(editor, arguments);
          return typeof v === 'string' ? v : '';
        } catch (e) {
          if (typeof onError === 'function') { onError(fn, e); }
          return '';
        }
      };
    });
  }

  return {
    Editor: Editor,
    PAGE_FUNCTIONS: PAGE_FUNCTIONS,
    installPageApi: installPageApi,
    pluginList: pluginList
  };
}));
