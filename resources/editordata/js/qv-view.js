/*
 * The designer's screen: toolbar, palette, the form canvas and the
 * properties of the selected element. Browser only.
 *
 * This file holds the frame, the toolbar and palette, the keyboard and the
 * editing actions; the canvas and the properties are drawn by the
 * qv-view-*.js files loaded after it.
 */
(function (win) {
  'use strict';

  var QV = win.QV;
  var elements = QV.elements;
  var dom = QV.viewDom;
  var make = dom.make;
  var icon = dom.icon;
  var isTextEntry = dom.isTextEntry;
  var doc = win.document;

  // The application's Edit menu items by their keys outside a text field.
  var EDIT_KEYS = { 'ctrl+c': 'copy', 'ctrl+x': 'cut', 'ctrl+v': 'paste', delete: 'delete' };

  // The keys with Ctrl that act on the text of a field being typed into.
  var TEXT_KEYS = ['a', 'c', 'v', 'x'];

  function editKey(key) {
    return Object.prototype.hasOwnProperty.call(EDIT_KEYS, key) ? EDIT_KEYS[key] : '';
  }

  var PALETTE = [
    {
      title: 'Text input',
      types: ['text', 'textarea', 'email', 'number', 'tel', 'url', 'password', 'date']
    },
    { title: 'Choices', types: ['dropdown', 'radiogroup', 'checkbox', 'listbox'] },
    { title: 'Other', types: ['fileupload', 'statictext', 'image', 'submit'] }
  ];

  function View(editor, bridge, rootNode) {
    this.editor = editor;
    this.bridge = bridge;
    this.root = rootNode;
    this.clipboard = '';
    this.messages = {};
    this.builder = null;
    this.propsFor = '';
    // Whether the pointer is pressed on the page, and what waits for it to
    // be released.
    this.pressed = false;
    this.whenReleased = [];
    this.propsHeld = false;
    this.propsStale = false;
    // When what was typed becomes a step (qv-typing.js).
    this.typing = this.typingSteps();
    this.canvasStale = false;
    // Set once the first screen is up: until then nothing asks the
    // application (askApplication).
    this.settled = false;
    this.mac = false;
    this.build();
    var self = this;
    editor.on(function (kind, ed, what) { self.onEditor(kind, what); });
    bridge.onLocalAlert = function (m) { self.toast(m); };
    this.renderTheme();
    this.renderAll();
    // Every question to the application waits for its answer; the first
    // screen needs none of them, so they are asked on a task of their own,
    // once the page's scripts have run and the screen can be drawn.
    win.setTimeout(function () { self.askApplication(); }, 0);
  }

  View.prototype.typingSteps = function () {
    var self = this;
    var bridge = this.bridge;
    return new QV.typing.Typing({
      commit: function () { self.editor.commit(); },
      keysPressed: function () { return bridge.keysPressed(); },
      keysSeen: function () { return self.keysSeen; },
      // As the field ends its editing when it is left.
      endEditing: function (field) {
        field.dispatchEvent(new win.Event('change', { bubbles: true }));
      },
      now: function () { return win.performance.now(); },
      setTimer: function (fn, ms) { return win.setTimeout(fn, ms); },
      clearTimer: function (id) { win.clearTimeout(id); }
    });
  };

  // What the toolbar shows of the application: the platform's shortcut
  // notation in the tool tips and the theme badge.
  View.prototype.askApplication = function () {
    if (this.settled) { return; }
    this.settled = true;
    this.mac = this.bridge.platform() === 'mac';
    var self = this;
    Object.keys(this.tools).forEach(function (action) {
      var b = self.tools[action];
      if (!b.qeShortcut) { return; }
      var title = b.qeTitle + self.keyHint(b.qeShortcut);
      b.title = title;
      b.setAttribute('aria-label', title);
    });
    this.renderBadge();
  };

  // A shortcut hint in the desktop's own notation.
  View.prototype.keyHint = function (key) {
    return this.mac ? ' (\u2318' + key + ')' : ' (Ctrl+' + key + ')';
  };

  // The questions the controller asks about keyboard focus, and the
  // typing it has committed before the application's undo and redo.
  View.prototype.focusQueries = function () {
    var self = this;
    return {
      commitTyping: function () { self.flush(); },
      keysSeen: function () { return self.keysSeen; },
      editingText: function () { return isTextEntry(doc.activeElement); },
      focused: function () { return isTextEntry(doc.activeElement); },
      inputTextSelected: function () {
        var a = doc.activeElement;
        if (a && (a.tagName === 'INPUT' || a.tagName === 'TEXTAREA') && isTextEntry(a)) {
          try { return a.selectionStart !== a.selectionEnd; } catch (ignored) { return false; }
        }
        var s = win.getSelection ? win.getSelection() : null;
        return !!(s && !s.isCollapsed && String(s).length > 0);
      }
    };
  };

  View.prototype.build = function () {
    var self = this;
    this.toolbar = make('header', {
      'class': 'qe-toolbar', role: 'toolbar', 'aria-label': 'Editing'
    });
    this.tools = {};
    // A tool with a shortcut gets its hint in the tool tip; the notation is
    // the desktop's, settled by askApplication.
    function tool(action, title, iconName, shortcut) {
      var shown = title + (shortcut ? self.keyHint(shortcut) : '');
      var b = make('button', {
        type: 'button', 'class': 'qe-tool', title: shown, 'aria-label': shown,
        'data-action': action,
        on: { click: function () { self.runAction(action); } }
      }, [icon(iconName)]);
      b.qeTitle = title;
      b.qeShortcut = shortcut || '';
      self.tools[action] = b;
      return b;
    }
    var native = this.bridge.isNative();
    this.toolbar.appendChild(make('span', { 'class': 'qe-brand', text: 'Quorvel' }));
    if (!native) {
      this.toolbar.appendChild(tool('undo', 'Undo', 'undo', 'Z'));
      this.toolbar.appendChild(tool('redo', 'Redo', 'redo', 'Y'));
      this.toolbar.appendChild(make('span', { 'class': 'qe-sep' }));
    }
    [
      ['cut', 'Cut', 'cut', 'X'],
      ['copy', 'Copy', 'copy', 'C'],
      ['paste', 'Paste', 'paste', 'V'],
      ['duplicate', 'Duplicate', 'duplicate'],
      ['delete', 'Delete', 'delete']
    ].forEach(function (t) {
      self.toolbar.appendChild(tool(t[0], t[1], t[2], t[3]));
    });
    this.toolbar.appendChild(make('span', { 'class': 'qe-sep' }));
    this.toolbar.appendChild(tool('up', 'Move up', 'up'));
    this.toolbar.appendChild(tool('down', 'Move down', 'down'));
    this.toolbar.appendChild(make('span', { 'class': 'qe-spacer' }));
    this.themeBadge = make('span', { 'class': 'qe-badge' });
    this.toolbar.appendChild(this.themeBadge);
    if (!native) {
      this.toolbar.appendChild(make('span', {
        'class': 'qe-badge', style: 'margin-left:6px', text: 'Not connected to the application'
      }));
    }

    this.palette = make('nav', { 'class': 'qe-palette', 'aria-label': 'Elements' });
    PALETTE.forEach(function (group) {
      self.palette.appendChild(make('h3', { 'class': 'qe-heading', text: group.title }));
      group.types.forEach(function (type) {
        var title = elements.info(type).title;
        self.palette.appendChild(make('button', {
          type: 'button', 'class': 'qe-palette-item', 'data-type': type,
          title: 'Add ' + title.toLowerCase(),
          on: { click: function () { self.add(type); } }
        }, [icon(type), make('span', { text: title })]));
      });
    });

    this.canvasWrap = make('section', { 'class': 'qe-canvas-wrap', 'aria-label': 'Form' });
    this.canvasHost = make('div', { 'class': 'qe-canvas-host' });
    this.canvasWrap.appendChild(this.canvasHost);
    this.shadow = this.canvasHost.attachShadow ? this.canvasHost.attachShadow({ mode: 'open' })
      : this.canvasHost;
    this.styleBox = make('div');
    this.content = make('div', { 'class': 'qe-content' });
    this.shadow.appendChild(this.styleBox);
    this.shadow.appendChild(this.content);
    this.content.addEventListener('click', function (ev) { self.onCanvasClick(ev); });
    this.content.addEventListener('submit', function (ev) { ev.preventDefault(); });
    // Clicks inside the canvas reach here retargeted to its host; only a
    // click on the empty area around the form clears the selection.
    this.canvasWrap.addEventListener('click', function (ev) {
      var origin = ev.composedPath ? ev.composedPath()[0] : ev.target;
      if (origin === self.canvasWrap || origin === self.canvasHost) { self.editor.select(''); }
    });

    this.props = make('aside', { 'class': 'qe-props', 'aria-label': 'Properties' });
    this.toastBox = make('div', { 'class': 'qe-toast', role: 'status', 'aria-live': 'polite' });

    var main = make('main', { 'class': 'qe-main' }, [this.palette, this.canvasWrap, this.props]);
    this.root.appendChild(this.toolbar);
    this.root.appendChild(main);
    doc.body.appendChild(this.toastBox);

    // Every press counts, also one a later listener stops or one the
    // engine repeats (keysSeen).
    this.keysSeen = 0;
    win.addEventListener('keydown', function () { self.keysSeen += 1; }, true);
    doc.addEventListener('keydown', function (ev) { self.onKey(ev); });
    // Keys typed before a click that the page sees after it go where they
    // were typed (typedBeforeClick), and the click waits for them
    // (holdClick), as does the end of editing of the field they were typed
    // into (holdFieldEnd).
    win.addEventListener('keydown', function (ev) { self.typedBeforeClick(ev); }, true);
    win.addEventListener('click', function (ev) { self.holdClick(ev); }, true);
    doc.addEventListener('change', function (ev) { self.holdFieldEnd(ev); }, true);
    doc.addEventListener('mousedown', function (ev) {
      self.pressed = true;
      self.noteLeftField(ev);
    }, true);
    function released() {
      self.pressed = false;
      var waiting = self.whenReleased;
      self.whenReleased = [];
      // After the click the release makes, which comes once this returns.
      waiting.forEach(function (fn) { win.setTimeout(fn, 0); });
    }
    doc.addEventListener('mouseup', released, true);
    // A release the page never sees (the window lost the pointer and the
    // keyboard meanwhile) must not hold the drawing back for good.
    win.addEventListener('blur', released);
  };

  // Work that would change the page under a pressed pointer runs once the
  // press and its click are over.
  View.prototype.afterPress = function (fn) {
    if (this.pressed) {
      this.whenReleased.push(fn);
    } else {
      win.setTimeout(fn, 0);
    }
  };

  View.prototype.toast = function (message) {
    var box = this.toastBox;
    box.textContent = message;
    box.classList.add('qe-visible');
    win.clearTimeout(this.toastTimer);
    this.toastTimer = win.setTimeout(function () { box.classList.remove('qe-visible'); }, 4500);
  };

  // what: the element typed into, or the one selected before, as the
  // editor tells (emit).
  View.prototype.onEditor = function (kind, what) {
    // Typing redraws the one element (or the form's heading) it changed,
    // and a selection the two elements it moved between.
    if (kind === 'live') {
      this.renderCanvas([what]);
      return;
    }
    if (kind === 'select') {
      this.renderCanvas([what, this.editor.selectedId].filter(Boolean));
      this.renderProps(false);
      this.renderToolbar();
      return;
    }
    if (kind === 'theme') { this.renderTheme(); }
    // A commit took what was typed with it. A form put in place of the one
    // typed into makes the typing no step of it: undo and redo have it
    // committed before they take their step, so nothing typed is lost. Any
    // other change leaves typing to become its own step after the pause.
    if (kind === 'load') { this.typing.reset(); }
    if (kind === 'change' || kind === 'restore') { this.cancelCommit(); }
    this.renderAll(kind === 'restore');
  };

  // refill: the field being typed into shows what the form now holds (an
  // undo or redo changed it under the person's hands).
  View.prototype.renderAll = function (refill) {
    this.renderCanvas();
    this.renderProps(refill === true);
    this.renderToolbar();
  };

  // Typing is committed as one undo step after a short pause, and at the
  // latest when the field loses focus.
  View.prototype.scheduleCommit = function () {
    this.typing.typed();
  };

  View.prototype.cancelCommit = function () {
    this.typing.cancel();
  };

  View.prototype.flush = function () {
    this.typing.flush();
  };

  View.prototype.add = function (type) {
    this.flush();
    var el = this.editor.addElement(type);
    if (el) { this.reveal(el.id); }
  };

  View.prototype.reveal = function (id) {
    var node = this.drawnNode(id);
    if (node && node.scrollIntoView) { node.scrollIntoView({ block: 'nearest' }); }
  };

  View.prototype.runAction = function (action) {
    this.flush();
    var ed = this.editor;
    var sel = ed.selected();
    switch (action) {
      case 'undo': ed.undoLocal(); break;
      case 'redo': ed.redoLocal(); break;
      case 'copy':
        if (sel) {
          this.clipboard = ed.copySelectedText();
          this.toast('Copied "' + (sel.label || sel.type) + '".');
        }
        break;
      case 'cut':
        // The tools are drawn again as the cut goes: the text is there first.
        if (sel) {
          this.clipboard = ed.copySelectedText();
          ed.cutSelected();
        }
        break;
      case 'paste':
        if (this.clipboard) { ed.pasteText(this.clipboard); }
        break;
      case 'duplicate': ed.duplicateSelected(); break;
      case 'delete': if (sel) { ed.removeElement(sel.id); } break;
      case 'up': if (sel) { ed.moveElement(sel.id, -1); } break;
      case 'down': if (sel) { ed.moveElement(sel.id, 1); } break;
      default: break;
    }
    if (ed.selectedId) { this.reveal(ed.selectedId); }
  };

  View.prototype.renderToolbar = function () {
    var ed = this.editor;
    var sel = ed.selected();
    var i = sel ? ed.model.indexOf(sel.id) : -1;
    var t = this.tools;
    ['cut', 'copy', 'duplicate', 'delete'].forEach(function (a) { t[a].disabled = !sel; });
    t.paste.disabled = !this.clipboard;
    t.up.disabled = !sel || i <= 0;
    t.down.disabled = !sel || i >= ed.model.elements.length - 1;
    if (t.undo) { t.undo.disabled = !this.bridge.hasLocalUndo(); }
    if (t.redo) { t.redo.disabled = !this.bridge.hasLocalRedo(); }
    if (this.settled) { this.renderBadge(); }
  };

  View.prototype.renderBadge = function () {
    var type = this.bridge.getThemeType();
    this.themeBadge.textContent = (type === 'standard' ? 'Standard theme' : 'Responsive theme') +
      (this.bridge.useColorbox() ? ' \u00b7 opens in a lightbox' : '');
  };

  View.prototype.onKey = function (ev) {
    var mod = ev.ctrlKey || ev.metaKey;
    var editing = isTextEntry(doc.activeElement);
    if (ev.key === 'Escape' && !editing) {
      this.editor.select('');
      return;
    }
    var k = ev.key.toLowerCase();
    // A shortcut comes after what was typed before it: the typing becomes
    // a step first, so that what the key does (the application's Save, a
    // menu's command) finds it there, and the application offers Save for
    // it. Copy, cut, paste and select-all belong to the text being typed.
    if (mod && k.length === 1 && TEXT_KEYS.indexOf(k) < 0) { this.flush(); }
    // With the application, its Edit menu runs these through the page
    // functions; in a plain browser the page does it itself.
    if (this.bridge.isNative()) {
      // Outside a text entry the arrows would scroll the canvas away from
      // the selection: they do nothing in the application.
      if (!editing && (ev.key === 'ArrowUp' || ev.key === 'ArrowDown')) {
        ev.preventDefault();
        return;
      }
      // The Edit menu's keys go to the application by name: the web engine
      // would keep copy, cut and paste for commands of its own, and the
      // typing so far becomes a step of its own before Undo or Redo takes
      // one. In a text field copy, cut, paste and delete act on the text.
      var command = '';
      if (mod && k === 'z') {
        command = ev.shiftKey ? 'redo' : 'undo';
      } else if (!editing && !ev.altKey) {
        command = editKey((mod ? 'ctrl+' : '') + k);
      }
      if (command) {
        if (command === 'undo' || command === 'redo') { this.flush(); }
        ev.preventDefault();
        this.bridge.editCommand(command);
      }
      return;
    }
    if (mod && k === 'z' && !ev.shiftKey) {
      ev.preventDefault();
      this.runAction('undo');
      return;
    }
    if (mod && (k === 'y' || (k === 'z' && ev.shiftKey))) {
      ev.preventDefault();
      this.runAction('redo');
      return;
    }
    if (editing) { return; }
    // The first that applies wins.
    var shortcuts = [
      [mod && k === 'c', 'copy'],
      [mod && k === 'x', 'cut'],
      [mod && k === 'v', 'paste'],
      [mod && k === 'd', 'duplicate'],
      [k === 'delete' || k === 'backspace', 'delete'],
      [ev.altKey && k === 'arrowup', 'up'],
      [ev.altKey && k === 'arrowdown', 'down']
    ];
    for (var i = 0; i < shortcuts.length; i += 1) {
      if (shortcuts[i][0]) {
        this.runAction(shortcuts[i][1]);
        ev.preventDefault();
        return;
      }
    }
  };

  QV.View = View;
}(window));
