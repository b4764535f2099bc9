/*
 * A tiny markup tree: the form is described once as nodes and then either
 * written out as HTML text (exports, preview, saved projects) or built into
 * the editor's DOM with createElement/textContent. Text children are always
 * text, never markup, whichever way the tree is used.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.markup = factory(root.QV.util);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util) {
  'use strict';

  var VOID = {
    area: 1, base: 1, br: 1, col: 1, embed: 1, hr: 1, img: 1, input: 1, link: 1, meta: 1,
    source: 1, track: 1, wbr: 1
  };

  // h('input', {type: 'text', required: true}) ; h('p', null, ['text', h('br')])
  function h(tag, attrs, children) {
    var list = [];
    var given = children === undefined || children === null ? [] : [children];
    (Array.isArray(children) ? children : given).forEach(function (c) {
      if (c === null || c === undefined || c === false) { return; }
      list.push(typeof c === 'object' ? c : String(c));
    });
    return { tag: tag, attrs: attrs || {}, children: list };
  }

  // Content that the generator itself produced and that must not be
  // escaped (JSON inside a data script). Never used for project text.
  function raw(text) {
    return { raw: String(text) };
  }

  function attrsToHtml(attrs) {
    var out = '';
    Object.keys(attrs).forEach(function (k) {
      var v = attrs[k];
      if (v === false || v === null || v === undefined) { return; }
      if (!/^[a-z][a-z0-9-]*$/.test(k) || /^on/.test(k)) { return; }
      out += v === true ? ' ' + k : ' ' + k + '="' + util.escapeHtml(v) + '"';
    });
    return out;
  }

  function toHtml(node, indent) {
    var pad = indent === undefined ? null : indent;
    if (typeof node === 'string') { return util.escapeHtml(node); }
    if (node.raw !== undefined) { return node.raw; }
    var open = '<' + node.tag + attrsToHtml(node.attrs) + '>';
    if (VOID[node.tag]) { return open; }
    var inline = node.children.every(function (c) {
      return typeof c === 'string' || c.raw !== undefined || isPhrasing(c);
    });
    var inner;
    if (pad === null || inline || node.tag === 'textarea' || node.tag === 'pre') {
      inner = node.children.map(function (c) { return toHtml(c, null); }).join('');
      if (node.tag === 'textarea' && inner.charAt(0) === '\n') {
        // The parser drops one line feed right after <textarea>.
        inner = '\n' + inner;
      }
      return open + inner + '</' + node.tag + '>';
    }
    var childPad = pad + '  ';
    inner = node.children.map(function (c) {
      return '\n' + childPad + toHtml(c, childPad);
    }).join('');
    return open + inner + '\n' + pad + '</' + node.tag + '>';
  }

  var PHRASING = {
    a: 1, b: 1, br: 1, em: 1, i: 1, img: 1, input: 1, label: 1, option: 1, span: 1, strong: 1,
    small: 1, button: 1
  };

  function isPhrasing(node) {
    if (!node || typeof node !== 'object' || PHRASING[node.tag] !== 1) { return false; }
    return node.children.every(function (c) {
      return typeof c === 'string' || isPhrasing(c);
    });
  }

  // Builds DOM nodes; used by the editor view. Attribute names are checked
  // like in toHtml, so event-handler attributes can never be produced.
  function toDom(node, doc) {
    if (typeof node === 'string') { return doc.createTextNode(node); }
    if (node.raw !== undefined) { return doc.createTextNode(node.raw); }
    var el = doc.createElement(node.tag);
    Object.keys(node.attrs).forEach(function (k) {
      var v = node.attrs[k];
      if (v === false || v === null || v === undefined) { return; }
      if (!/^[a-z][a-z0-9-]*$/.test(k) || /^on/.test(k)) { return; }
      el.setAttribute(k, v === true ? '' : String(v));
    });
    node.children.forEach(function (c) { el.appendChild(toDom(c, doc)); });
    return el;
  }

  return { h: h, raw: raw, toHtml: toHtml, toDom: toDom, VOID: VOID };
}));
