/*
 * The texts the page hands out and takes back: the form as saved in a
 * project, the undo states and the clipboard.
 *
 * Saved form ("container"): readable markup of the form followed by the
 * form's data as JSON in a data block. Only the data block is read back;
 * the markup is for people looking into a project and is never inserted
 * into the page.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'), require('./qv-markup.js'),
      require('./qv-codegen.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.serialize = factory(root.QV.util, root.QV.markup, root.QV.codegen);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util, markup, codegen) {
  'use strict';

  var DATA_OPEN = '<script type="application/json" id="qv-form-data">';
  var DATA_CLOSE = '</script>';
  var UNDO_KEY = 'quorvel_undo';
  var CLIP_KEY = 'quorvel_elements';
  var MAX_TEXT = 20 * 1024 * 1024;

  function containerHtml(data) {
    var tree = codegen.formTree(data, { assets: '' });
    return '<!-- Quorvel form. The data block at the end is what the editor reads back. -->\n' +
      markup.toHtml(tree, '') + '\n' +
      DATA_OPEN + util.jsonForScript(data) + DATA_CLOSE + '\n';
  }

  function parseJson(text) {
    try { return JSON.parse(text); } catch (ignored) { return undefined; }
  }

  // {data} for a readable form (null data: an empty form), or {error}.
  function parseContainer(text) {
    var s = String(text === undefined || text === null ? '' : text);
    if (s.trim() === '') { return { data: null }; }
    if (s.length > MAX_TEXT) { return { error: 'The form is too large to be read.' }; }
    var start = s.indexOf(DATA_OPEN);
    if (start < 0) { return { error: 'The form data could not be found.' }; }
    var from = start + DATA_OPEN.length;
    var end = s.indexOf(DATA_CLOSE, from);
    if (end < 0) { return { error: 'The form data is incomplete.' }; }
    var data = parseJson(s.slice(from, end));
    if (!data || typeof data !== 'object' || Array.isArray(data)) {
      return { error: 'The form data is damaged.' };
    }
    return { data: data };
  }

  // Whether a saved counters text reads: none at all does (the form's own
  // names give the counters back), anything else must be a JSON object.
  function readableCounters(text) {
    var s = String(text === undefined || text === null ? '' : text);
    if (s.trim() === '') { return true; }
    if (s.length > MAX_TEXT) { return false; }
    var o = parseJson(s);
    return !!o && typeof o === 'object' && !Array.isArray(o);
  }

  // An undo entry holds the form before and after one change, so the same
  // entry serves undo (before) and redo (after).
  function undoState(before, after) {
    return undoStateText(JSON.stringify(before), JSON.stringify(after));
  }

  // The same entry from the two forms' JSON texts, as a commit has them.
  function undoStateText(beforeText, afterText) {
    return '{' + JSON.stringify(UNDO_KEY) + ':1,"before":' + beforeText + ',"after":' + afterText +
      '}';
  }

  function parseUndoState(text) {
    var s = String(text === undefined || text === null ? '' : text);
    if (s.length > MAX_TEXT * 2) { return null; }
    var o = s.charAt(0) === '{' ? parseJson(s) : undefined;
    if (o && typeof o === 'object' && o[UNDO_KEY] === 1 && o.before && o.after) {
      return { before: o.before, after: o.after };
    }
    // A saved form text is taken as a state too.
    var c = parseContainer(s);
    if (c.error) { return null; }
    var data = c.data || {};
    return { before: data, after: data };
  }

  function clipboardText(list) {
    var o = {};
    o[CLIP_KEY] = 1;
    o.elements = list;
    return JSON.stringify(o);
  }

  function isClipboardText(text) {
    return typeof text === 'string' && text.indexOf('{"' + CLIP_KEY + '":1') === 0;
  }

  function parseClipboard(text) {
    if (!isClipboardText(text) || text.length > MAX_TEXT) { return null; }
    var o = parseJson(text);
    if (!o || !Array.isArray(o.elements) || o.elements.length === 0) { return null; }
    return o.elements;
  }

  // The option list sent by the application: {"list": ["a","b"]}. The
  // application writes the options between quotes as they are, so a quote
  // or backslash inside an option can break the JSON; such a text is read
  // by splitting at the quote-comma-quote separators instead.
  function parseOptionList(text) {
    var s = String(text === undefined || text === null ? '' : text);
    var o = parseJson(s);
    if (o && Array.isArray(o.list)) {
      return o.list.map(function (v) { return util.toLine(v, 500); });
    }
    var open = s.indexOf('[');
    var close = s.lastIndexOf(']');
    if (open < 0 || close < open) { return null; }
    var inner = s.slice(open + 1, close).trim();
    if (inner === '') { return []; }
    if (inner.charAt(0) !== '"' || inner.charAt(inner.length - 1) !== '"') { return null; }
    return inner.slice(1, -1).split('","').map(function (v) { return util.toLine(v, 500); });
  }

  return {
    DATA_OPEN: DATA_OPEN,
    containerHtml: containerHtml,
    parseContainer: parseContainer,
    readableCounters: readableCounters,
    undoState: undoState,
    undoStateText: undoStateText,
    parseUndoState: parseUndoState,
    clipboardText: clipboardText,
    isClipboardText: isClipboardText,
    parseClipboard: parseClipboard,
    parseOptionList: parseOptionList
  };
}));
