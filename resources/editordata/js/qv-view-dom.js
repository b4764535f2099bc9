/*
 * Building blocks of the designer's screen: elements made with
 * createElement, attributes and text nodes, so no text of a project is ever
 * parsed as markup, and the rows and sections the properties are laid out
 * in. Browser only.
 */
(function (win) {
  'use strict';

  var QV = win.QV;
  var doc = win.document;
  var ICONS = 'editordata/icons/';

  function make(tag, props, children) {
    var node = doc.createElement(tag);
    var p = props || {};
    Object.keys(p).forEach(function (k) {
      var v = p[k];
      if (v === undefined || v === null || v === false) { return; }
      if (k === 'class') {
        node.className = v;
      } else if (k === 'text') {
        node.textContent = v;
      } else if (k === 'on') {
        Object.keys(v).forEach(function (ev) { node.addEventListener(ev, v[ev]); });
      } else if (k === 'value' || k === 'checked' || k === 'disabled' || k === 'selected') {
        node[k] = v;
      } else {
        node.setAttribute(k, v === true ? '' : String(v));
      }
    });
    (Array.isArray(children) ? children : (children ? [children] : [])).forEach(function (c) {
      if (c === null || c === undefined || c === false) { return; }
      node.appendChild(typeof c === 'string' ? doc.createTextNode(c) : c);
    });
    return node;
  }

  function icon(name) {
    return make('img', {
      src: ICONS + name + '.svg', alt: '', 'aria-hidden': 'true', draggable: 'false'
    });
  }

  var NOT_TEXT_INPUTS = ['checkbox', 'radio', 'button', 'submit', 'reset', 'file', 'image', 'range',
    'color'];

  function isTextEntry(node) {
    if (!node || !node.tagName) { return false; }
    var tag = node.tagName;
    if (tag === 'TEXTAREA') { return true; }
    if (tag === 'INPUT') {
      return NOT_TEXT_INPUTS.indexOf(node.type) < 0;
    }
    return node.isContentEditable === true;
  }

  function section(title, children) {
    var heading = make('h3', { 'class': 'qe-heading', text: title });
    return make('div', { 'class': 'qe-section' }, [heading].concat(children));
  }

  function row(caption, control, extra) {
    var id = control && control.id ? control.id : '';
    var label = caption ? make('label', { 'for': id || null, text: caption }) : null;
    return make('div', { 'class': 'qe-row' }, [label, control].concat(extra || []));
  }

  var idCounter = 0;
  function nextId() {
    idCounter += 1;
    return 'qe-f' + idCounter;
  }

  QV.viewDom = {
    make: make,
    icon: icon,
    isTextEntry: isTextEntry,
    section: section,
    row: row,
    nextId: nextId
  };
}(window));
