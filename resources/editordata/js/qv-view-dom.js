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

  // The icons are drawn from these shapes by the page itself: as files, each
  // of the two dozen on the first screen would be a load of its own, and the
  // page counts as loaded only once every one of them has arrived.
  var ICON_FRAME = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 20 20" width="20" ' +
    'height="20" fill="none" stroke="#3b4553" stroke-width="1.4" stroke-linecap="round" ' +
    'stroke-linejoin="round">';
  var ICON_SHAPES = {
    checkbox: '<rect x="3" y="3.5" width="5" height="5" rx="1"/><path d="M4 6l1.2 1.2L7.3 4.7"/>'
      + '<rect x="3" y="11.5" width="5" height="5" rx="1"/>'
      + '<path d="M10.5 6h6.5M10.5 14h6.5"/>',
    copy: '<rect x="7" y="7" width="10" height="10" rx="1.5"/>'
      + '<path d="M13 7V4.5A1.5 1.5 0 0011.5 3h-7A1.5 1.5 0 003 4.5v7A1.5 1.5 0 004.5 13H7"/>',
    cut: '<circle cx="6" cy="14.5" r="2.3"/><circle cx="14" cy="14.5" r="2.3"/>'
      + '<path d="M7.6 12.8L14.5 3M12.4 12.8L5.5 3"/>',
    date: '<rect x="2.5" y="4" width="15" height="13" rx="1.5"/>'
      + '<path d="M2.5 8h15M6.5 2.5v3M13.5 2.5v3"/>'
      + '<path d="M6 11h1.5M9.3 11h1.5M12.6 11h1.5M6 14h1.5M9.3 14h1.5"/>',
    delete: '<path d="M4 6h12M8 6V4h4v2M5.5 6l.8 10.5h7.4L14.5 6M8.5 9v5M11.5 9v5"/>',
    down: '<path d="M10 4v12M5.5 11.5L10 16l4.5-4.5"/>',
    dropdown: '<rect x="2.5" y="6" width="15" height="8" rx="1.5"/>'
      + '<path d="M12.5 9l1.5 1.6L15.5 9"/><path d="M10.5 6v8"/>',
    duplicate: '<rect x="6.5" y="6.5" width="10.5" height="10.5" rx="1.5"/>'
      + '<path d="M11.75 9.5v5M9.25 12h5"/><path d="M3 13.5V4.5A1.5 1.5 0 014.5 3h9"/>',
    email: '<rect x="2.5" y="4.5" width="15" height="11" rx="1.5"/><path d="M3 5.5l7 5.5 7-5.5"/>',
    fileupload: '<path d="M5 16.5h10"/><path d="M10 13V3.5M6.5 7L10 3.5 13.5 7"/>',
    form: '<rect x="3.5" y="2.5" width="13" height="15" rx="1.5"/>'
      + '<path d="M6.5 6.5h7M6.5 9.5h7M6.5 12.5h4"/>',
    image: '<rect x="2.5" y="4" width="15" height="12" rx="1.5"/>'
      + '<circle cx="13" cy="7.5" r="1.4"/><path d="M3 14.5l4.5-4.5 3.5 3.5 2-2 4 4"/>',
    listbox: '<rect x="2.5" y="3" width="15" height="14" rx="1.5"/>'
      + '<path d="M5 6.5h10M5 10h10M5 13.5h10"/>'
      + '<rect x="4" y="8.6" width="12" height="2.8" rx=".6" fill="#3b4553" fill-opacity=".15"'
      + ' stroke="none"/>',
    number: '<rect x="2.5" y="6" width="15" height="8" rx="1.5"/>'
      + '<path d="M6 8.3l1.3-.8v5M10 8.5c.3-.7 2.4-.9 2.4.4 0 1.2-2.5 2.2-2.5 3.6h2.6"/>',
    password: '<rect x="2.5" y="6" width="15" height="8" rx="1.5"/>'
      + '<circle cx="6.5" cy="10" r=".8" fill="#3b4553"/>'
      + '<circle cx="10" cy="10" r=".8" fill="#3b4553"/>'
      + '<circle cx="13.5" cy="10" r=".8" fill="#3b4553"/>',
    paste: '<rect x="4" y="4" width="12" height="13.5" rx="1.5"/>'
      + '<rect x="7" y="2.5" width="6" height="3" rx="1"/><path d="M7 10h6M7 13h4"/>',
    radiogroup: '<circle cx="5.5" cy="6" r="2.5"/><circle cx="5.5" cy="6" r=".9" fill="#3b4553"/>'
      + '<circle cx="5.5" cy="14" r="2.5"/><path d="M10 6h7M10 14h7"/>',
    redo: '<path d="M13 5l3.5 3.5L13 12"/><path d="M16.5 8.5H8a4.5 4.5 0 000 9h3"/>',
    statictext: '<path d="M4 5h12M10 5v11M7.5 16h5"/>',
    submit: '<rect x="2.5" y="6" width="15" height="8" rx="4"/>'
      + '<path d="M7.5 10h5M11 8.3L12.7 10 11 11.7"/>',
    tel: '<path d="M6.2 3.5l2 3.3-1.4 1.5c.9 1.9 2.4 3.4 4.3 4.3l1.5-1.4 3.3 2-.9'
      + ' 2.4c-.3.6-.9.9-1.6.8C8.3 15.7 4.3 11.7 3.6 6.6c-.1-.7.2-1.3.8-1.6z"/>',
    text: '<rect x="2.5" y="6" width="15" height="8" rx="1.5"/><path d="M5.5 8.5v3"/>',
    textarea: '<rect x="2.5" y="3.5" width="15" height="13" rx="1.5"/>'
      + '<path d="M5 7h10M5 10h10M5 13h6"/>',
    undo: '<path d="M7 5L3.5 8.5 7 12"/><path d="M3.5 8.5H12a4.5 4.5 0 010 9H9"/>',
    up: '<path d="M10 16V4M5.5 8.5L10 4l4.5 4.5"/>',
    url: '<circle cx="10" cy="10" r="7"/>'
      + '<path d="M3 10h14M10 3c2 2.2 2 11.8 0 14M10 3c-2 2.2-2 11.8 0 14"/>'
  };
  var iconSources = {};

  function iconSource(name) {
    if (!Object.prototype.hasOwnProperty.call(iconSources, name)) {
      var known = Object.prototype.hasOwnProperty.call(ICON_SHAPES, name);
      var shapes = known ? ICON_SHAPES[name] : '';
      var picture = ICON_FRAME + shapes + '</svg>';
      iconSources[name] = 'data:image/svg+xml,' + encodeURIComponent(picture);
    }
    return iconSources[name];
  }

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
      src: iconSource(name), alt: '', 'aria-hidden': 'true', draggable: 'false'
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
