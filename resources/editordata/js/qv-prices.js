/*
 * Prices as the person filling in a form sees them: each priced option's
 * price beside it and the running total of the order, worked out the way
 * the server application works out what it charges (whole cents; the
 * form's fixed price, each chosen option's price times its quantity, and
 * an amount the person enters), and written the way it writes them
 * (the currency symbol, or the currency code and a space, then "12.50").
 *
 * Prices appear only when the form takes payments: otherwise the server
 * charges nothing and a price on the page would mislead.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'), require('./qv-elements.js'),
      require('./qv-markup.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.prices = factory(root.QV.util, root.QV.elements, root.QV.markup);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util, elements, markup) {
  'use strict';

  var h = markup.h;
  var MAX_CENTS = 99999999900;
  var MAX_QUANTITY = 100000;
  var TOTAL_ID = 'qv-total-amount';

  // "12.50" or "12,5" in cents; null when the text is no price.
  function cents(text) {
    var m = /^(\d{1,9})(?:[.,](\d{1,2}))?$/.exec(String(text === undefined ? '' : text).trim());
    if (!m) { return null; }
    var c = m[2] ? parseInt((m[2] + '0').slice(0, 2), 10) : 0;
    return Math.min(parseInt(m[1], 10) * 100 + c, MAX_CENTS);
  }

  // What the application says of the form's payments (or nothing when
  // they are off), made clean: {currency, symbol, fixed (cents)}.
  function display(raw) {
    if (!raw || typeof raw !== 'object') { return null; }
    var code = util.toLine(raw.currency, 10).trim().toUpperCase();
    return {
      currency: /^[A-Z]{3}$/.test(code) ? code : 'USD',
      symbol: util.toLine(raw.symbol, 10).trim(),
      fixed: cents(raw.fixedprice) || 0
    };
  }

  function amountText(c) {
    var whole = Math.floor(c / 100);
    var rest = c % 100;
    return whole + '.' + (rest < 10 ? '0' : '') + rest;
  }

  function money(pay, c) {
    return (pay.symbol !== '' ? pay.symbol : pay.currency + ' ') + amountText(c);
  }

  function optionCents(el, o) {
    if (!el.payment || el.payment.mode !== 'options' || !o || o.price === '') { return null; }
    var c = cents(o.price);
    return c ? c : null;
  }

  function dataElements(model) {
    return model.elements.filter(function (el) { return elements.isDataType(el.type); });
  }

  function hasPrices(model, pay) {
    if (!pay) { return false; }
    if (pay.fixed > 0) { return true; }
    return dataElements(model).some(function (el) {
      if (!el.payment || !el.payment.mode) { return false; }
      if (el.payment.mode === 'amount') { return true; }
      return (el.options || []).some(function (o) { return optionCents(el, o) !== null; });
    });
  }

  // The total of the form as it opens: its preselected options and the
  // default values of its quantity and amount fields.
  function initialTotal(model, pay) {
    var quantities = {};
    dataElements(model).forEach(function (el) {
      if (el.payment && el.payment.mode === 'quantity' && el.defaultValue !== undefined) {
        var q = /^\d{1,6}$/.test(String(el.defaultValue).trim()) ? Number(el.defaultValue) : -1;
        if (q >= 0 && q <= MAX_QUANTITY) { quantities[util.nameKey(el.payment.quantityOf)] = q; }
      }
    });
    function quantityOf(name) {
      var k = util.nameKey(name);
      return Object.prototype.hasOwnProperty.call(quantities, k) ? quantities[k] : 1;
    }
    var total = pay.fixed > 0 ? pay.fixed * quantityOf('') : 0;
    dataElements(model).forEach(function (el) {
      if (!el.payment) { return; }
      if (el.payment.mode === 'options') {
        el.options.forEach(function (o) {
          var c = optionCents(el, o);
          if (o.selected && c) { total += c * quantityOf(el.name); }
        });
      } else if (el.payment.mode === 'amount') {
        total += cents(el.defaultValue) || 0;
      }
    });
    return total;
  }

  // Attributes the page's runtime reads to keep the total current.
  function optionAttrs(el, o, pay, attrs) {
    var c = pay ? optionCents(el, o) : null;
    if (c !== null) { attrs['data-qv-price'] = String(c); }
    return attrs;
  }

  function inputAttrs(el, pay, attrs) {
    if (!pay || !el.payment) { return attrs; }
    if (el.payment.mode === 'quantity') { attrs['data-qv-quantity-of'] = el.payment.quantityOf; }
    if (el.payment.mode === 'amount') { attrs['data-qv-amount'] = '1'; }
    return attrs;
  }

  // The price shown beside an option, or null.
  function optionPrice(el, o, pay) {
    var c = pay ? optionCents(el, o) : null;
    return c === null ? null : money(pay, c);
  }

  function totalNode(model, pay) {
    return h('div', { 'class': 'qv-field qv-total' }, [
      h('p', { 'class': 'qv-total-line' }, [
        h('span', { 'class': 'qv-total-label', id: 'qv-total-label' }, 'Total: '),
        h('output', {
          'class': 'qv-total-amount',
          id: TOTAL_ID,
          'aria-live': 'polite',
          'aria-labelledby': 'qv-total-label ' + TOTAL_ID,
          'data-qv-fixed': String(pay.fixed),
          'data-qv-symbol': pay.symbol,
          'data-qv-currency': pay.currency
        }, money(pay, initialTotal(model, pay)))
      ])
    ]);
  }

  return {
    TOTAL_ID: TOTAL_ID,
    MAX_QUANTITY: MAX_QUANTITY,
    cents: cents,
    display: display,
    money: money,
    hasPrices: hasPrices,
    initialTotal: initialTotal,
    optionAttrs: optionAttrs,
    inputAttrs: inputAttrs,
    optionPrice: optionPrice,
    totalNode: totalNode
  };
}));
