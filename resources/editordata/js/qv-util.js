/*
 * Small text helpers shared by the editor's model and code generation.
 * Everything here is pure: no DOM, no native calls, so Node can load it too.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory();
  } else {
    root.QV = root.QV || {};
    root.QV.util = factory();
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  var HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

  // Every text that came from a project goes through here before it becomes
  // part of generated markup; the same function serves text and attributes.
  function escapeHtml(value) {
    return String(value === undefined || value === null ? '' : value)
      .replace(/[&<>"']/g, function (c) { return HTML_ESCAPES[c]; });
  }

  // Coerces any stored value to a text without control characters (line
  // feeds and tabs are kept) and cut to a sane length: project files are
  // outside input and may hold anything.
  function toText(value, maxLength) {
    if (value === undefined || value === null) { return ''; }
    if (typeof value === 'object') { return ''; }
    // eslint-disable-next-line no-control-regex -- removing them is the point
    var s = String(value).replace(/[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F]/g, '');
    s = s.replace(/\r\n?/g, '\n');
    var max = maxLength || 10000;
    return s.length > max ? s.slice(0, max) : s;
  }

  // A one-line text: no line breaks at all (labels, names, placeholders).
  function toLine(value, maxLength) {
    return toText(value, maxLength || 1000).replace(/[\n\t]+/g, ' ');
  }

  // JSON that can sit inside an HTML script element or a .js file: the
  // characters that could end the element or a script line are escaped.
  function jsonForScript(value) {
    return JSON.stringify(value)
      .replace(/</g, '\\u003c')
      .replace(/>/g, '\\u003e')
      .replace(/&/g, '\\u0026')
      .replace(/\u2028/g, '\\u2028')
      .replace(/\u2029/g, '\\u2029');
  }

  // Native answers for truth values may be booleans, numbers or texts.
  function isTruthy(value) {
    if (value === true || value === 1) { return true; }
    if (typeof value === 'string') {
      var v = value.trim().toLowerCase();
      return v === '1' || v === 'true' || v === 'yes';
    }
    return false;
  }

  // Element names travel into PHP field names, the settings' [name] tokens
  // and the rule syntax; the settings panels keep only letters, digits and
  // a few marks, so names stay inside that set.
  var NAME_RE = /^[A-Za-z][A-Za-z0-9_-]{0,63}$/;

  function isValidName(name) {
    return typeof name === 'string' && NAME_RE.test(name);
  }

  function sanitizeName(text, fallback) {
    var s = toLine(text, 200).trim().replace(/[^A-Za-z0-9_-]+/g, '_').replace(/^[_-]+|[_-]+$/g, '');
    if (!/^[A-Za-z]/.test(s)) {
      s = (fallback || 'field') + (s ? '_' + s : '');
    }
    if (s.length > 64) { s = s.slice(0, 64).replace(/[_-]+$/, ''); }
    return isValidName(s) ? s : (fallback || 'field');
  }

  // Names are compared without case: the server keys its rules by the
  // lower-case name, so two names differing only in case would collide.
  function nameKey(name) {
    return String(name).toLowerCase();
  }

  function uniqueName(base, takenKeys) {
    var stem = sanitizeName(base);
    if (!takenKeys.has(nameKey(stem))) { return stem; }
    stem = stem.replace(/\d+$/, '') || 'field';
    for (var n = 1; ; n += 1) {
      var candidate = stem + n;
      if (candidate.length > 64) { candidate = stem.slice(0, 64 - String(n).length) + n; }
      if (!takenKeys.has(nameKey(candidate))) { return candidate; }
    }
  }

  // Prices are kept as texts with two decimals, the way a payment gateway
  // wants them; null means the text is not a price.
  function formatPrice(text) {
    var s = toLine(text, 40).trim();
    if (s === '') { return ''; }
    s = s.replace(',', '.');
    if (!/^\d{1,9}(\.\d{0,2})?$/.test(s)) { return null; }
    var parts = s.split('.');
    var cents = ((parts[1] || '') + '00').slice(0, 2);
    return String(parseInt(parts[0], 10)) + '.' + cents;
  }

  // Percent-encodes one path segment, including the characters that would
  // end a CSS url('...') or an attribute.
  function urlSegment(text) {
    return encodeURIComponent(String(text)).replace(/[!'()*]/g, function (c) {
      return '%' + c.charCodeAt(0).toString(16).toUpperCase();
    });
  }

  // The longest file name the disks of people's computers and servers take,
  // in bytes of UTF-8.
  var NAME_MAX_BYTES = 255;

  function utf8Length(codePoint) {
    if (codePoint < 0x80) { return 1; }
    if (codePoint < 0x800) { return 2; }
    return codePoint < 0x10000 ? 3 : 4;
  }

  // A file name as the application encodes it (each byte of UTF-8 that is
  // no letter, digit or one of "-._~" written "%XX"), kept whole while it
  // fits `maxBytes` bytes, else cut after the last whole character that
  // fits: never inside an escape, never between the bytes of one character.
  // What is kept is written exactly as it came, so it names the same file
  // as the application's own encoding of that name does.
  function encodedNameWithin(encoded, maxBytes) {
    var s = String(encoded === undefined || encoded === null ? '' : encoded);
    var tokens = s.match(/%[0-9A-Fa-f]{2}|[\s\S]/gu) || [];
    var kept = '';
    var pending = '';
    var bytes = 0;
    var pendingBytes = 0;
    for (var i = 0; i < tokens.length; i++) {
      var t = tokens[i];
      var escape = t.length === 3;
      var size = escape ? 1 : utf8Length(t.codePointAt(0));
      var continuation = escape && (parseInt(t.slice(1), 16) & 0xC0) === 0x80;
      if (!continuation) {
        // A character is whole once the next one begins.
        if (bytes + pendingBytes > maxBytes) { return kept; }
        kept += pending;
        bytes += pendingBytes;
        pending = '';
        pendingBytes = 0;
      }
      pending += t;
      pendingBytes += size;
    }
    return bytes + pendingBytes > maxBytes ? kept : kept + pending;
  }

  function cssUrl(url) {
    return 'url("' + String(url).replace(/["\\\n\r]/g, function (c) {
      return c === '\n' || c === '\r' ? '' : '\\' + c;
    }) + '")';
  }

  // The native side hands images back by file name (sometimes with a
  // folder in front). Only the last component is kept: the page refers to
  // pictures in the form's own images folder and nowhere else. The exports
  // carry only raster pictures, and a project is outside input: a hidden
  // file (.htaccess) or a script named as a picture must never become a
  // name the published form asks the web server for. SVG is left out too,
  // as it can carry scripts.
  var IMAGE_NAME_RE = /\.(png|jpe?g|gif|webp)$/i;

  function safeImageName(path) {
    // A path of any length a disk allows: the name at its end is what counts.
    var s = toLine(path, 4096).trim();
    var slash = Math.max(s.lastIndexOf('/'), s.lastIndexOf('\\'));
    if (slash >= 0) { s = s.slice(slash + 1); }
    if (s === '' || s.charAt(0) === '.' || s.length > 255) { return ''; }
    return IMAGE_NAME_RE.test(s) ? s : '';
  }

  // Addresses handed in by the native side end up in src and href
  // attributes: only web addresses and relative paths are taken.
  function safeAddress(address) {
    var s = toLine(address, 2000).trim();
    if (s === '') { return ''; }
    var scheme = /^([A-Za-z][A-Za-z0-9+.-]*):/.exec(s);
    if (scheme && !/^https?$/i.test(scheme[1])) { return ''; }
    return s;
  }

  function withSlash(base) {
    return base === '' || base.charAt(base.length - 1) === '/' ? base : base + '/';
  }

  function deepCopy(value) {
    return JSON.parse(JSON.stringify(value));
  }

  return {
    escapeHtml: escapeHtml,
    toText: toText,
    toLine: toLine,
    jsonForScript: jsonForScript,
    isTruthy: isTruthy,
    NAME_RE: NAME_RE,
    isValidName: isValidName,
    sanitizeName: sanitizeName,
    nameKey: nameKey,
    uniqueName: uniqueName,
    formatPrice: formatPrice,
    urlSegment: urlSegment,
    NAME_MAX_BYTES: NAME_MAX_BYTES,
    encodedNameWithin: encodedNameWithin,
    cssUrl: cssUrl,
    safeImageName: safeImageName,
    safeAddress: safeAddress,
    withSlash: withSlash,
    deepCopy: deepCopy
  };
}));
