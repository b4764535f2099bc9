/*
 * The purpose of a field: which of the person's own details it asks for,
 * written into the published page as the field's "autocomplete" token so
 * browsers can fill it in and assistive tools can recognise it.
 *
 * An element carries `purpose` (a token, or "" for none) and `purposeAuto`
 * (true while the person designing the form has not chosen one). While it
 * is automatic, the purpose follows the element's name and label; a choice
 * made in the properties panel, "None" included, is never changed again.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory();
  } else {
    root.QV = root.QV || {};
    root.QV.purpose = factory();
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  // Which element types may carry a token of each group: browsers and the
  // HTML rules accept a multi-line address only in a text area or a list,
  // a password only in a text or password field, and so on.
  var GROUPS = {
    line: ['text', 'textarea', 'dropdown'],
    multiline: ['textarea', 'dropdown'],
    email: ['text', 'textarea', 'dropdown', 'email'],
    tel: ['text', 'textarea', 'dropdown', 'tel'],
    url: ['text', 'textarea', 'dropdown', 'url'],
    date: ['text', 'textarea', 'dropdown', 'date'],
    password: ['text', 'textarea', 'dropdown', 'password']
  };

  // The tokens offered, in the order of the panel's list.
  var TOKENS = [
    ['name', 'Full name', 'line'],
    ['honorific-prefix', 'Title (Mr, Ms, Dr)', 'line'],
    ['given-name', 'First name', 'line'],
    ['additional-name', 'Middle name', 'line'],
    ['family-name', 'Last name', 'line'],
    ['nickname', 'Nickname', 'line'],
    ['email', 'Email address', 'email'],
    ['tel', 'Phone number', 'tel'],
    ['url', 'Website', 'url'],
    ['bday', 'Date of birth', 'date'],
    ['sex', 'Gender', 'line'],
    ['organization', 'Company or organisation', 'line'],
    ['organization-title', 'Job title', 'line'],
    ['street-address', 'Address (several lines)', 'multiline'],
    ['address-line1', 'Street and number', 'line'],
    ['address-line2', 'Address, second line', 'line'],
    ['address-level2', 'City or town', 'line'],
    ['address-level1', 'State, province or region', 'line'],
    ['postal-code', 'Postal code', 'line'],
    ['country-name', 'Country', 'line'],
    ['shipping street-address', 'Shipping address (several lines)', 'multiline'],
    ['shipping address-line1', 'Shipping street and number', 'line'],
    ['shipping postal-code', 'Shipping postal code', 'line'],
    ['shipping address-level2', 'Shipping city or town', 'line'],
    ['shipping country-name', 'Shipping country', 'line'],
    ['language', 'Preferred language', 'line'],
    ['username', 'User name', 'line'],
    ['new-password', 'New password', 'password'],
    ['current-password', 'Current password', 'password']
  ];

  var BY_TOKEN = {};
  TOKENS.forEach(function (t) { BY_TOKEN[t[0]] = { label: t[1], group: t[2] }; });

  function fits(token, type) {
    var t = BY_TOKEN[token];
    return t !== undefined && GROUPS[t.group].indexOf(type) >= 0;
  }

  function canHavePurpose(type) {
    return GROUPS.line.indexOf(type) >= 0 || ['email', 'tel', 'url', 'date', 'password']
      .indexOf(type) >= 0;
  }

  // [[token, label]] for the panel's list of one element type.
  function choicesFor(type) {
    return TOKENS.filter(function (t) { return fits(t[0], type); }).map(function (t) {
      return [t[0], t[1]];
    });
  }

  // Common names and labels of personal fields, the more particular first,
  // each tried on the element's name and its label; the first that fits
  // the element's type wins. "Name" alone is the person's own name; a longer label naming
  // someone else ("Name of the person receiving the gift") is no match.
  var GUESSES = [
    [/^(first|given|fore)[ _-]?name$|^f[ _-]?name$|^vorname$|^prenom$/, 'given-name'],
    [/^(last|family|sur)[ _-]?name$|^l[ _-]?name$|^nachname$/, 'family-name'],
    [/^middle[ _-]?name$/, 'additional-name'],
    [/^(full|your)?[ _-]?name$|^(your )?full name$/, 'name'],
    [/^(your )?e[ _-]?mail( address)?$/, 'email'],
    [/^(your )?(tele)?phone( number)?$|^tel$|^mobile( phone| number)?$/, 'tel'],
    [/^(your )?(web ?site|homepage|web address|url)$/, 'url'],
    [/^(date of birth|birth[ _-]?date|birthday|dob|bday)$/, 'bday'],
    [/^(shipping|delivery)[ _-]?address$/, 'shipping street-address'],
    [/^(shipping|delivery)[ _-]?address$/, 'shipping address-line1'],
    [/^(address|postal address|street address)$/, 'street-address'],
    [/^(street|street and (house )?number|street address|address( line)? ?1?)$/, 'address-line1'],
    [/^address( line)? ?2$/, 'address-line2'],
    [/^(zip|zip[ _-]?code|post[ _-]?code|postal[ _-]?code|postcode)$/, 'postal-code'],
    [/^(city|town|city or town)$/, 'address-level2'],
    [/^(state|province|region|county)$/, 'address-level1'],
    [/^country$/, 'country-name'],
    [/^(company|organi[sz]ation|company name)$/, 'organization'],
    [/^(job[ _-]?title|position)$/, 'organization-title'],
    [/^(user[ _-]?name|login)$/, 'username']
  ];

  function words(text) {
    return String(text || '').trim().toLowerCase().replace(/[_-]+/g, ' ').replace(/\s+/g, ' ');
  }

  // The token the element's name or label suggests, "" when none fits.
  function guess(el) {
    if (!el || !canHavePurpose(el.type)) { return ''; }
    var keys = [words(el.name), words(el.label)];
    for (var i = 0; i < GUESSES.length; i += 1) {
      var g = GUESSES[i];
      if (fits(g[1], el.type) && keys.some(function (k) { return k !== '' && g[0].test(k); })) {
        return g[1];
      }
    }
    // A field of these types asks for the person's own detail unless its
    // name says otherwise.
    if (el.type === 'email' || el.type === 'tel' || el.type === 'url') { return el.type; }
    return '';
  }

  // Brings an element's purpose in line with its state: an automatic one
  // follows the name and label, a chosen one stays unless it no longer
  // fits the element's type.
  function settle(el) {
    if (!el || !canHavePurpose(el.type)) { return el; }
    if (el.purposeAuto !== false) {
      el.purposeAuto = true;
      el.purpose = guess(el);
    } else if (el.purpose !== '' && !fits(el.purpose, el.type)) {
      el.purpose = '';
    }
    return el;
  }

  // What a saved element says, made clean: an unknown token counts as
  // none; an element saved before purposes existed is automatic.
  function read(raw, el) {
    var r = raw && typeof raw === 'object' ? raw : {};
    el.purposeAuto = r.purposeAuto !== false;
    el.purpose = typeof r.purpose === 'string' && fits(r.purpose, el.type) ? r.purpose : '';
    return settle(el);
  }

  function label(token) {
    return BY_TOKEN[token] ? BY_TOKEN[token].label : '';
  }

  return {
    TOKENS: TOKENS,
    fits: fits,
    canHavePurpose: canHavePurpose,
    choicesFor: choicesFor,
    guess: guess,
    settle: settle,
    read: read,
    label: label
  };
}));
