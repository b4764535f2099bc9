/*
 * Conditional rules: "show this element only when ...".
 *
 * A rule is written as conditions in parentheses, e.g.
 *   ([country] is "France") and ([age] is_not "minor")
 * The application checks a rule and returns it as a JSON tree of
 * {"element": {name, operator, value}} and {"set": {rule1, operator, rule2}}
 * nodes. parseRule() gives the same answer when the page runs without the
 * application (in a plain browser), so the designer stays usable there.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory(require('./qv-util.js'));
  } else {
    root.QV = root.QV || {};
    root.QV.rules = factory(root.QV.util);
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function (util) {
  'use strict';

  var RULE_OPERATORS = ['and', 'or'];
  var ELEMENT_OPERATORS = ['is', 'is_not'];

  var MESSAGES = {
    '-4': 'The rule format is incorrect or incomplete.',
    '-3': 'A name in the rule could not be parsed. Please check the brackets around all names.',
    '-2': 'A value in the rule could not be parsed. Please check the quotes around all values.',
    '-1': 'An operator in the rule could not be parsed.'
  };

  function errorResult(code) {
    return { error: code, message: MESSAGES[String(code)] };
  }

  // Removes the blanks outside quoted values (blanks in names go too).
  function trimRule(rule) {
    var out = '';
    var inValue = false;
    for (var i = 0; i < rule.length; i += 1) {
      var c = rule.charAt(i);
      if (c === '"') {
        if (!inValue) { inValue = true; } else if (rule.charAt(i - 1) !== '\\') { inValue = false; }
      }
      if (c === ' ' && !inValue) { continue; }
      out += c;
    }
    return out;
  }

  // Reads an operator word at pos; returns {word, end} or null.
  function readOperator(text, pos, allowed) {
    var i = pos;
    while (i < text.length && /[A-Za-z_]/.test(text.charAt(i))) { i += 1; }
    if (i < text.length && text.charAt(i) !== '"' && text.charAt(i) !== '(') { return null; }
    var word = text.slice(pos, i);
    return allowed.indexOf(word) >= 0 ? { word: word, end: i } : null;
  }

  function validate(text) {
    if (text === '' || text.charAt(0) !== '(') { return -4; }
    var open = 0;
    var inName = false;
    var inValue = false;
    var nameClosed = false;
    var groupClosed = false;
    var pos = 0;
    while (pos < text.length) {
      var c = text.charAt(pos);
      if (c === '(' && !inValue) {
        open += 1;
        if (text.charAt(pos + 1) === ')') { return -4; }
      } else if (c === ')' && !inValue) {
        if (open <= 0) { return -4; }
        open -= 1;
        groupClosed = true;
        pos += 1;
        continue;
      } else if (c === '[' && !inValue) {
        if (inName) { return -3; }
        inName = true;
      } else if (c === ']' && !inValue) {
        if (!inName) { return -3; }
        inName = false;
        nameClosed = true;
        pos += 1;
        continue;
      } else if (c === '"' && !inValue) {
        inValue = true;
      } else if (c === '"' && inValue && pos !== 0 && text.charAt(pos - 1) !== '\\') {
        inValue = false;
      } else if (!inName && !inValue && !nameClosed && !groupClosed) {
        return -4;
      }
      // The operator step: after a group a rule operator must follow, after
      // a name an element operator.
      if (groupClosed) {
        var rop = readOperator(text, pos, RULE_OPERATORS);
        if (!rop) { return -1; }
        groupClosed = false;
        pos = rop.end;
      } else if (nameClosed) {
        var eop = readOperator(text, pos, ELEMENT_OPERATORS);
        if (!eop) { return -1; }
        nameClosed = false;
        pos = eop.end;
      } else {
        pos += 1;
      }
    }
    if (open > 0) { return -4; }
    if (inName) { return -3; }
    if (inValue) { return -2; }
    return 0;
  }

  function parseCondition(text) {
    var close = text.indexOf(']');
    if (close < 0) { return null; }
    var name = text.slice(1, close);
    var op = readOperator(text, close + 1, ELEMENT_OPERATORS);
    if (!op || text.charAt(op.end) !== '"') { return null; }
    var start = op.end + 1;
    var end = start;
    while (end < text.length && !(text.charAt(end) === '"' && text.charAt(end - 1) !== '\\')) {
      end += 1;
    }
    if (end >= text.length) { return null; }
    var value = text.slice(start, end).replace(/\\"/g, '"');
    return { name: name, operator: op.word, value: value };
  }

  // Splits "(inner)rest" at the parenthesis that closes the first one.
  function splitGroup(text) {
    var depth = 0;
    var inValue = false;
    for (var i = 0; i < text.length; i += 1) {
      var c = text.charAt(i);
      if (c === '"') {
        if (!inValue) { inValue = true; } else if (text.charAt(i - 1) !== '\\') { inValue = false; }
        continue;
      }
      if (inValue) { continue; }
      if (c === '(') { depth += 1; } else if (c === ')') {
        if (depth === 1) { return { inner: text.slice(1, i), rest: text.slice(i + 1) }; }
        depth -= 1;
      }
    }
    return null;
  }

  function wrap(node) {
    return node.rule1 ? { set: node } : { element: node };
  }

  function build(text, depth) {
    if (depth > 200) { return null; }
    if (text.charAt(0) === '[') { return parseCondition(text); }
    var parts = splitGroup(text);
    if (!parts) { return null; }
    if (parts.rest === '' && parts.inner !== '') {
      if (parts.inner.charAt(0) === '[') { return parseCondition(parts.inner); }
      parts = splitGroup(parts.inner);
      if (!parts) { return null; }
    }
    if (parts.inner === '') { return null; }
    var first = build(parts.inner, depth + 1);
    if (!first) { return null; }
    var op = readOperator(parts.rest, 0, RULE_OPERATORS);
    if (!op) { return null; }
    var rest = parts.rest.slice(op.end);
    if (rest === '' || rest.charAt(0) !== '(') { return null; }
    var second = build(rest.slice(1, -1), depth + 1);
    if (!second) { return null; }
    return { rule1: wrap(first), operator: op.word, rule2: wrap(second) };
  }

  // Returns {element: ...}, {set: ...} or {error, message}.
  function parseRule(rule) {
    var text = trimRule(String(rule === undefined || rule === null ? '' : rule));
    var code = validate(text);
    if (code < 0) { return errorResult(code); }
    var tree = build(text, 0);
    if (!tree) { return errorResult(-4); }
    return wrap(tree);
  }

  // Reads the application's answer (JSON text) the same way as our own.
  function readAnswer(answer) {
    if (answer && typeof answer === 'object') { return answer; }
    try {
      var parsed = JSON.parse(String(answer));
      return parsed && typeof parsed === 'object' ? parsed : errorResult(-4);
    } catch (ignored) {
      return errorResult(-4);
    }
  }

  function isTree(node) {
    if (!node || typeof node !== 'object') { return false; }
    if (node.element) {
      var e = node.element;
      return typeof e.name === 'string' && ELEMENT_OPERATORS.indexOf(e.operator) >= 0 &&
        typeof e.value === 'string';
    }
    if (node.set) {
      var s = node.set;
      return RULE_OPERATORS.indexOf(s.operator) >= 0 && isTree(s.rule1) && isTree(s.rule2);
    }
    return false;
  }

  // Writes conditions as rule text: one condition in one group; each further
  // condition joins the groups built so far, since a set joins exactly two.
  function composeRule(conditions, joiner) {
    var op = RULE_OPERATORS.indexOf(joiner) >= 0 ? joiner : 'and';
    if (!Array.isArray(conditions) || conditions.length === 0) {
      return { error: 'Add at least one condition.' };
    }
    var acc = '';
    for (var i = 0; i < conditions.length; i += 1) {
      var c = conditions[i] || {};
      if (!util.isValidName(c.name)) { return { error: 'Choose a field for every condition.' }; }
      var operator = ELEMENT_OPERATORS.indexOf(c.operator) >= 0 ? c.operator : 'is';
      var value = util.toLine(c.value, 1000);
      if (/\\$/.test(value)) { return { error: 'A value cannot end with a backslash.' }; }
      var cond = '([' + c.name + '] ' + operator + ' "' + value.replace(/"/g, '\\"') + '")';
      acc = i === 0 ? cond : '(' + acc + ' ' + op + ' ' + cond + ')';
    }
    return { text: acc };
  }

  function referencedNames(tree, out) {
    var list = out || [];
    if (!tree || typeof tree !== 'object') { return list; }
    if (tree.element) {
      if (list.indexOf(tree.element.name) < 0) { list.push(tree.element.name); }
    } else if (tree.set) {
      referencedNames(tree.set.rule1, list);
      referencedNames(tree.set.rule2, list);
    }
    return list;
  }

  // Calls fn with every condition ({name, operator, value}) of a tree.
  function eachCondition(tree, fn) {
    if (!tree || typeof tree !== 'object') { return; }
    if (tree.element) {
      fn(tree.element);
    } else if (tree.set) {
      eachCondition(tree.set.rule1, fn);
      eachCondition(tree.set.rule2, fn);
    }
  }

  // Follows a rename inside a stored rule: the [name] references in the text
  // (never inside quoted values) and the names in the tree.
  function renameInRule(rule, oldName, newName) {
    if (!rule) { return rule; }
    var oldKey = util.nameKey(oldName);
    var text = '';
    var inValue = false;
    var i = 0;
    var src = rule.text;
    while (i < src.length) {
      var c = src.charAt(i);
      if (c === '"') {
        if (!inValue) { inValue = true; } else if (src.charAt(i - 1) !== '\\') { inValue = false; }
      }
      if (!inValue && c === '[') {
        var close = src.indexOf(']', i);
        if (close > i && util.nameKey(src.slice(i + 1, close).replace(/ /g, '')) === oldKey) {
          text += '[' + newName + ']';
          i = close + 1;
          continue;
        }
      }
      text += c;
      i += 1;
    }
    var tree = util.deepCopy(rule.tree);
    eachCondition(tree, function (condition) {
      if (util.nameKey(condition.name) === oldKey) { condition.name = newName; }
    });
    return { text: text, tree: tree };
  }

  // Follows an option of the field `name` renamed from `from` to `to`: the
  // value of every condition on that field that names it, in the text and
  // in the tree. null when the rule names no such value, or when the new
  // text cannot stand in a rule (it ends with a backslash).
  function renameValueInRule(rule, name, from, to) {
    if (!rule || /\\$/.test(to)) { return null; }
    var key = util.nameKey(name);
    var src = rule.text;
    var text = '';
    var lastName = null;
    var changed = false;
    var i = 0;
    while (i < src.length) {
      var c = src.charAt(i);
      if (c === '[') {
        var close = src.indexOf(']', i);
        if (close > i) {
          lastName = src.slice(i + 1, close).replace(/ /g, '');
          text += src.slice(i, close + 1);
          i = close + 1;
          continue;
        }
      }
      if (c === '"') {
        var end = i + 1;
        while (end < src.length && !(src.charAt(end) === '"' && src.charAt(end - 1) !== '\\')) {
          end += 1;
        }
        var raw = src.slice(i + 1, end);
        var named = lastName !== null && util.nameKey(lastName) === key;
        if (named && raw.replace(/\\"/g, '"') === from) {
          text += '"' + to.replace(/"/g, '\\"') + '"';
          changed = true;
        } else {
          text += src.slice(i, end + 1);
        }
        lastName = null;
        i = end + 1;
        continue;
      }
      text += c;
      i += 1;
    }
    var tree = util.deepCopy(rule.tree);
    eachCondition(tree, function (condition) {
      if (util.nameKey(condition.name) === key && condition.value === from) {
        condition.value = to;
        changed = true;
      }
    });
    return changed ? { text: text, tree: tree } : null;
  }

  // values(name) gives the submitted values of a field as a list of texts
  // (several for checkboxes and list boxes).
  function evaluate(tree, values) {
    if (!tree || typeof tree !== 'object') { return true; }
    if (tree.element) {
      var list = values(tree.element.name) || [];
      var hit = list.indexOf(tree.element.value) >= 0;
      return tree.element.operator === 'is_not' ? !hit : hit;
    }
    if (tree.set) {
      var a = evaluate(tree.set.rule1, values);
      var b = evaluate(tree.set.rule2, values);
      return tree.set.operator === 'or' ? (a || b) : (a && b);
    }
    return true;
  }

  return {
    RULE_OPERATORS: RULE_OPERATORS,
    ELEMENT_OPERATORS: ELEMENT_OPERATORS,
    MESSAGES: MESSAGES,
    trimRule: trimRule,
    parseRule: parseRule,
    readAnswer: readAnswer,
    isTree: isTree,
    composeRule: composeRule,
    referencedNames: referencedNames,
    renameInRule: renameInRule,
    renameValueInRule: renameValueInRule,
    evaluate: evaluate
  };
}));
