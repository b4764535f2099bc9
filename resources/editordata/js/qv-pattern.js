/*
 * Whether the form application on the owner's server can check a field's
 * pattern exactly as the page does. The page matches the whole value as
 * the browser reads the pattern (its Unicode mode, else the older one);
 * the server writes that reading again in PCRE (qvapp/inc/patterns.php),
 * which cannot say a few things the same way. A pattern holding one of
 * them would make the server refuse every value: the editor refuses it
 * instead, and says why. Pure: Node loads it too.
 */
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory();
  } else {
    root.QV = root.QV || {};
    root.QV.pattern = factory();
  }
}(typeof globalThis !== 'undefined' ? globalThis : this, function () {
  'use strict';

  // PCRE's largest count in braces, and the size of a compiled pattern
  // (its code and its nesting) that stays well within what PCRE takes.
  var MOST_COUNT = 65535;
  var MOST_WEIGHT = 30000;
  var MOST_DEPTH = 100;
  // The sizes of sets as the server writes them (qvapp/inc/patterns.php):
  // a set longer than a few ranges is written once and called where the
  // pattern names it, so that a repetition does not copy it. The most a set
  // written in place compiles to; the most a property compiles to with the
  // characters of the browsers' newer Unicode the server's tables lack
  // (newerchars.php); the most ignoring case adds to a set, where the
  // server writes every case of its characters out (caseclasses.php).
  var INLINE_SET = 70;
  var PROPERTY_SET = 1300;
  var CASELESS_SET = 3000;
  // Script names PCRE 10.42 knows, written as it compares them (lower case,
  // no underscores): a newer script is one the server cannot match.
  var PCRE_SCRIPTS = (
    'adlam adlm aghb ahom anatolianhieroglyphs arab arabic armenian armi armn avestan avst ' +
    'bali balinese bamu bamum bass bassavah batak batk beng bengali bhaiksuki bhks bopo ' +
    'bopomofo brah brahmi brai braille bugi buginese buhd buhid cakm canadianaboriginal cans ' +
    'cari carian caucasianalbanian chakma cham cher cherokee chorasmian chrs common copt ' +
    'coptic cpmn cprt cuneiform cypriot cyprominoan cyrillic cyrl deseret deva devanagari ' +
    'diak divesakuru dogr dogra dsrt dupl duployan egyp egyptianhieroglyphs elba elbasan elym ' +
    'elymaic ethi ethiopic geor georgian glag glagolitic gong gonm goth gothic gran grantha ' +
    'greek grek gujarati gujr gunjalagondi gurmukhi guru han hang hangul hani hanifirohingya ' +
    'hano hanunoo hatr hatran hebr hebrew hira hiragana hluw hmng hmnp hung imperialaramaic ' +
    'inherited inscriptionalpahlavi inscriptionalparthian ital java javanese kaithi kali kana ' +
    'kannada katakana kayahli khar kharoshthi khitansmallscript khmer khmr khoj khojki ' +
    'khudawadi kits knda kthi lana lao laoo latin latn lepc lepcha limb limbu lina linb ' +
    'lineara linearb lisu lyci lycian lydi lydian mahajani mahj maka makasar malayalam mand ' +
    'mandaic mani manichaean marc marchen masaramgondi medefaidrin medf meeteimayek mend ' +
    'mendekikakui merc mero meroiticcursive meroitichieroglyphs miao mlym modi mong mongolian ' +
    'mro mroo mtei mult multani myanmar mymr nabataean nand nandinagari narb nbat newa ' +
    'newtailue nko nkoo nshu nushu nyiakengpuachuehmong ogam ogham olchiki olck oldhungarian ' +
    'olditalic oldnortharabian oldpermic oldpersian oldsogdian oldsoutharabian oldturkic ' +
    'olduyghur oriya orkh orya osage osge osma osmanya ougr pahawhhmong palm palmyrene pauc ' +
    'paucinhau perm phag phagspa phli phlp phnx phoenician plrd prti psalterpahlavi qaac qaai ' +
    'rejang rjng rohg runic runr samaritan samr sarb saur saurashtra sgnw sharada shavian ' +
    'shaw shrd sidd siddham signwriting sind sinh sinhala sogd sogdian sogo sora sorasompeng ' +
    'soyo soyombo sund sundanese sylo sylotinagri syrc syriac tagalog tagb tagbanwa taile ' +
    'taitham taiviet takr takri tale talu tamil taml tang tangsa tangut tavt telu telugu tfng ' +
    'tglg thaa thaana thai tibetan tibt tifinagh tirh tirhuta tnsa toto ugar ugaritic unknown ' +
    'vai vaii vith vithkuqi wancho wara warangciti wcho xpeo xsux yezi yezidi yi yiii ' +
    'zanabazarsquare zanb zinh zyyy zzzz'
  ).split(' ');

  var REASONS = {
    behind: 'a lookbehind ("(?<=" or "(?<!") must match a fixed number of characters in ' +
      'each of its alternatives',
    count: 'a count in braces above ' + MOST_COUNT,
    caseless: 'a back-reference where case is ignored',
    behindReference: 'a back-reference inside a lookbehind, or to a group in one',
    outside: 'a back-reference from outside a repetition to a group inside it',
    property: 'a property the server does not know',
    legacyProperty: 'a property ("\\p{...}") in a pattern browsers read in their older mode, ' +
      'where it stands for "p{...}"',
    large: 'the pattern is too large'
  };

  function compiles(source, flags) {
    try {
      new RegExp(source, flags);
      return true;
    } catch (ignored) {
      return false;
    }
  }

  // The pattern read as a tree of nodes: {type: 'alt', alternatives: [[node]]},
  // {type: 'group', kind: 'capture' | 'plain' | 'ahead' | 'behind',
  // flags, number, body}, {type: 'quant', min, max, atom}, {type: 'char',
  // weight, and for a set: text, size, caseless (what ignoring case adds)},
  // {type: 'assert', word}, {type: 'ref', groups: [numbers]}.
  function Reader(source, unicode) {
    this.s = source;
    this.unicode = unicode;
    this.at = 0;
    this.groups = 0;
    this.names = {};
    this.problems = [];
    this.countGroups();
  }

  Reader.prototype.countGroups = function () {
    var inClass = false;
    for (var i = 0; i < this.s.length; i += 1) {
      var c = this.s[i];
      if (c === '\\') {
        i += 1;
      } else if (inClass) {
        inClass = c !== ']';
      } else if (c === '[') {
        inClass = true;
      } else if (c === '(' && this.s[i + 1] !== '?') {
        this.groups += 1;
      } else if (c === '(' && /^\?<(?![=!])/.test(this.s.slice(i + 1, i + 4))) {
        this.groups += 1;
        var name = groupName(this.s.slice(i + 3, this.s.indexOf('>', i + 3)));
        (this.names[name] = this.names[name] || []).push(this.groups);
      }
    }
  };

  Reader.prototype.disjunction = function () {
    var alternatives = [[]];
    while (this.at < this.s.length && this.s[this.at] !== ')') {
      if (this.s[this.at] === '|') {
        this.at += 1;
        alternatives.push([]);
        continue;
      }
      alternatives[alternatives.length - 1].push(this.term());
    }
    return { type: 'alt', alternatives: alternatives };
  };

  Reader.prototype.term = function () {
    var c = this.s[this.at];
    var atom;
    if (c === '^' || c === '$') {
      this.at += 1;
      return { type: 'assert' };
    }
    if (c === '.') {
      this.at += 1;
      return this.quantified({ type: 'char', weight: 50, dot: true });
    }
    if (c === '(') {
      atom = this.group();
      if (atom.kind === 'behind') { return atom; }
    } else if (c === '[') {
      atom = this.characterClass();
    } else if (c === '\\') {
      atom = this.escape();
      if (atom.type === 'assert') { return atom; }
    } else {
      var one = String.fromCodePoint(this.s.codePointAt(this.at));
      this.at += one.length;
      atom = letter(one);
    }
    return this.quantified(atom);
  };

  Reader.prototype.group = function () {
    var start = this.at;
    var m = /^\((\?(?:<=|<!|=|!|:|<[^>]*>|[ims]*-?[ims]*:))?/.exec(this.s.slice(this.at));
    this.at += m[0].length;
    var head = m[1] || '';
    var node = { type: 'group', kind: 'plain', flags: '', number: 0, start: start };
    if (head === '' || (head[1] === '<' && head[2] !== '=' && head[2] !== '!')) {
      node.kind = 'capture';
      node.number = (this.seen = (this.seen || 0) + 1);
    } else if (head === '?<=' || head === '?<!') {
      node.kind = 'behind';
    } else if (head === '?=' || head === '?!') {
      node.kind = 'ahead';
    } else if (head !== '?:') {
      node.flags = head.slice(1, -1);
    }
    node.body = this.disjunction();
    this.at += 1;
    return node;
  };

  // A class: each item compiles to at most 9 bytes, a range's two ends
  // beyond U+FFFF; a property to its set. Ignoring case adds the other
  // cases of each letter, of the ranges together at most every character
  // that has cases, and as much again for each property.
  Reader.prototype.characterClass = function () {
    var start = this.at;
    var size = 40;
    var caseless = 0;
    var properties = 0;
    var grouped = false;
    this.at += 1;
    if (this.s[this.at] === '^') { this.at += 1; }
    while (this.at < this.s.length && this.s[this.at] !== ']') {
      var item = this.s[this.at] === '\\' ? this.escape() : letter(this.s[this.at++]);
      var range = this.s[this.at] === '-' && this.s[this.at + 1] !== ']';
      if (range) {
        this.at += 1;
        if (this.s[this.at] === '\\') { this.escape(); } else { this.at += 1; }
      }
      size += item.size || 9;
      properties += item.size ? item.caseless : 0;
      caseless += range ? CASELESS_SET : (!item.size && item.caseless ? 10 : 0);
      grouped = grouped || item.size !== undefined || item.complement;
    }
    this.at += 1;
    return set(this.s.slice(start, this.at), size, Math.min(caseless, CASELESS_SET) + properties,
      grouped);
  };

  // After a backslash: a reference, an assertion, a set or a character.
  Reader.prototype.escape = function () {
    var rest = this.s.slice(this.at + 1);
    var c = rest[0];
    var m;
    if ((m = /^[1-9]\d*/.exec(rest)) && Number(m[0]) <= this.groups) {
      this.at += 1 + m[0].length;
      return { type: 'ref', groups: [Number(m[0])] };
    }
    if ((m = /^k<([^>]*)>/.exec(rest)) && this.names[groupName(m[1])]) {
      this.at += 1 + m[0].length;
      return { type: 'ref', groups: this.names[groupName(m[1])] };
    }
    if (c === 'b' || c === 'B') {
      this.at += 2;
      return { type: 'assert', word: true };
    }
    if ((c === 'p' || c === 'P') && rest[1] === '{' && this.unicode) {
      var end = rest.indexOf('}');
      if (!known(rest.slice(2, end))) {
        this.problems.push('property');
      }
      this.at += 1 + end + 1;
      return set(rest.slice(0, end + 1), PROPERTY_SET, CASELESS_SET, true);
    }
    if (c === 's' || c === 'S') {
      this.at += 2;
      return set(rest[0], 120, 0, false);
    }
    if (c === 'w' || c === 'W') {
      this.at += 2;
      return { type: 'char', weight: 4, caseless: 45, complement: c === 'W' };
    }
    m = /^(u\{([0-9A-Fa-f]+)\}|u([0-9A-Fa-f]{4})|x([0-9A-Fa-f]{2})|c[A-Za-z]|[\s\S])/.exec(rest);
    this.at += 1 + m[0].length;
    var code = parseInt(m[2] || m[3] || m[4] || '', 16);
    var atom = letter(code >= 0 && code <= 0x10FFFF ? String.fromCodePoint(code) : '');
    atom.weight = 4;
    return atom;
  };

  // A character written as itself or escaped: a letter with other cases
  // is a class of them where case is ignored.
  function letter(one) {
    var cased = one.toLowerCase() !== one || one.toUpperCase() !== one;
    return { type: 'char', weight: 2, caseless: cased ? 45 : 0 };
  }

  // A set the server may write once (INLINE_SET), with the text that tells
  // it from others, the most it compiles to, what ignoring case adds, and
  // whether it may be more than one class (a class with a property or a
  // complement in it), which PCRE writes out as often as a count says.
  function set(text, size, caseless, grouped) {
    return {
      type: 'char', weight: 4, text: text, size: size, caseless: caseless, grouped: grouped
    };
  }

  // A group's name as the page's grammar reads it: "\u0061" and
  // "\u{61}" are "a".
  function groupName(written) {
    var escapes = /\\u\{([0-9A-Fa-f]+)\}|\\u([0-9A-Fa-f]{4})/g;
    return written.replace(escapes, function (escape, braced, four) {
      var code = parseInt(braced || four, 16);
      return braced ? (code <= 0x10FFFF ? String.fromCodePoint(code) : escape) :
        String.fromCharCode(code);
    });
  }

  Reader.prototype.quantified = function (atom) {
    var m = /^(?:([*+?])|\{(\d+)(,(\d*))?\})\??/.exec(this.s.slice(this.at));
    if (!m) { return atom; }
    this.at += m[0].length;
    var min = m[1] ? (m[1] === '+' ? 1 : 0) : Number(m[2]);
    var upTo = m[4] === '' ? Infinity : Number(m[4]);
    var max = m[1] ? (m[1] === '?' ? 1 : Infinity) : (m[3] ? upTo : min);
    if (min > MOST_COUNT || (max !== Infinity && max > MOST_COUNT)) { this.problems.push('count'); }
    return {
      type: 'quant', min: min, max: max, atom: atom, start: atom.start, end: this.at,
      counted: m[1] ? '' : m[0]
    };
  };

  // Whether the server takes the name for a property's: one the Unicode
  // mode knows, or a script's written as Unicode writes script names.
  function propertyName(name) {
    return /^(Script|sc|Script_Extensions|scx)=[A-Z][A-Za-z]*(_[A-Z][A-Za-z]*)*$/.test(name) ||
      compiles('\\p{' + name + '}', 'u');
  }

  function known(name) {
    var parts = name.split('=');
    if (name === 'Changes_When_NFKC_Casefolded' || name === 'CWKCF') { return false; }
    if (parts.length === 2 && /^(Script|sc|Script_Extensions|scx)$/.test(parts[0])) {
      return PCRE_SCRIPTS.indexOf(parts[1].toLowerCase().replace(/_/g, '')) >= 0;
    }
    return true;
  }

  // The fixed length of what a node matches, or -1 when it varies (PCRE
  // wants each alternative of a lookbehind fixed, and nested groups'
  // alternatives all of one length).
  function fixedLength(node) {
    if (node.type === 'char') { return 1; }
    if (node.type === 'assert') { return 0; }
    if (node.type === 'ref') { return -1; }
    if (node.type === 'quant') {
      var one = fixedLength(node.atom);
      return one < 0 || node.min !== node.max ? -1 : one * node.min;
    }
    if (node.type === 'group') {
      return node.kind === 'behind' || node.kind === 'ahead' ? 0 : fixedLength(node.body);
    }
    var length = null;
    for (var i = 0; i < node.alternatives.length; i += 1) {
      var sum = 0;
      for (var j = 0; j < node.alternatives[i].length && sum >= 0; j += 1) {
        var each = fixedLength(node.alternatives[i][j]);
        sum = each < 0 ? -1 : sum + each;
      }
      if (sum < 0 || (length !== null && length !== sum)) { return -1; }
      length = sum;
    }
    return length === null ? 0 : length;
  }

  function children(node) {
    if (node.type === 'alt') { return [].concat.apply([], node.alternatives); }
    if (node.type === 'group') { return [node.body]; }
    if (node.type === 'quant') { return [node.atom]; }
    return [];
  }

  // Walks the tree with what encloses each node: the repetitions, the
  // lookbehinds and the modifiers in force.
  function walk(node, outer, visit) {
    visit(node, outer);
    var inner = outer;
    if (node.type === 'quant' || (node.type === 'group' && node.kind === 'behind')) {
      inner = { chain: outer.chain.concat([node]), flags: outer.flags };
    } else if (node.type === 'group' && node.flags) {
      var parts = node.flags.split('-');
      var flags = outer.flags + parts[0];
      (parts[1] || '').split('').forEach(function (f) { flags = flags.split(f).join(''); });
      inner = { chain: outer.chain, flags: flags };
    }
    children(node).forEach(function (child) { walk(child, inner, visit); });
  }

  // What PCRE's code grows to, roughly and from above: each repetition of
  // a group is written out as often as its count says; a set where it
  // stands as far as the server writes one in place, and each long set
  // once (`sets`, by its text and whether case is ignored).
  function weight(node, depth, flags, sets) {
    if (depth > MOST_DEPTH) { return Infinity; }
    var caseless = flags.indexOf('i') >= 0;
    if (node.type === 'char') {
      if (node.dot) { return flags.indexOf('s') >= 0 ? 2 : node.weight; }
      if (node.size === undefined) {
        return caseless && node.caseless ? node.caseless : node.weight;
      }
      var size = node.size + (caseless ? node.caseless : 0);
      if (size > INLINE_SET) { sets[(caseless ? 'i' : '') + node.text] = size; }
      return Math.min(size, INLINE_SET);
    }
    if (node.type === 'assert') {
      // "\b" where case is ignored, "^" and "$" where lines count, are
      // lookarounds with classes.
      if (node.word) { return caseless ? 240 : 40; }
      return flags.indexOf('m') >= 0 ? 60 : 40;
    }
    if (node.type === 'ref') { return 30; }
    if (node.type === 'group' && node.flags) {
      var parts = node.flags.split('-');
      var inner = flags + parts[0];
      (parts[1] || '').split('').forEach(function (f) { inner = inner.split(f).join(''); });
      flags = inner;
    }
    if (node.type === 'quant') {
      var one = weight(node.atom, depth + 1, flags, sets);
      var copies = Math.max(node.max === Infinity ? node.min + 1 : node.max, 1);
      if (node.atom.type !== 'char') { return one * copies + 8; }
      if (node.atom.size === undefined || !node.counted) { return one + 8; }
      // The server writes a set with a count in braces once more, with it;
      // a set of more than one class it calls as often as the count says.
      var key = (caseless ? 'i' : '') + node.atom.text;
      if (sets[key]) { sets[key + node.counted] = sets[key]; }
      return (node.atom.grouped ? 8 * copies : one) + 8;
    }
    var total = 12;
    children(node).forEach(function (child) { total += weight(child, depth + 1, flags, sets); });
    return total;
  }

  function patternWeight(tree) {
    var sets = {};
    var total = weight(tree, 0, '', sets);
    Object.keys(sets).forEach(function (key) { total += sets[key]; });
    return total;
  }

  function referenceProblems(tree) {
    var refs = [];
    var groups = {};
    walk(tree, { chain: [], flags: '' }, function (node, outer) {
      if (node.type === 'ref') { refs.push({ node: node, outer: outer }); }
      if (node.type === 'group' && node.number) { groups[node.number] = outer; }
    });
    var problems = [];
    refs.forEach(function (ref) {
      if (ref.outer.flags.indexOf('i') >= 0) { problems.push('caseless'); }
      var inBehind = function (outer) {
        return outer.chain.some(function (n) { return n.type === 'group'; });
      };
      var seesBehind = ref.node.groups.some(function (g) {
        return groups[g] && inBehind(groups[g]);
      });
      if (inBehind(ref.outer) || seesBehind) {
        problems.push('behindReference');
      }
    });
    // A repetition whose groups a reference outside it sees: only the
    // repeated group itself, and then none inside it may be seen from
    // inside too.
    walk(tree, { chain: [], flags: '' }, function (node) {
      if (node.type !== 'quant' || node.atom.type !== 'group') { return; }
      var own = node.atom.kind === 'capture' ? node.atom.number : 0;
      var inside = Object.keys(groups).map(Number).filter(function (g) {
        return groups[g].chain.indexOf(node) >= 0 || g === own;
      });
      var within = false;
      var outside = false;
      refs.forEach(function (ref) {
        var seen = ref.node.groups.filter(function (g) { return inside.indexOf(g) >= 0; });
        if (seen.length === 0) { return; }
        if (ref.outer.chain.indexOf(node) >= 0) {
          within = true;
        } else if (own === 0 || seen.length !== 1 || seen[0] !== own) {
          problems.push('outside');
        } else {
          outside = true;
        }
      });
      if (within && outside) { problems.push('outside'); }
    });
    return problems;
  }

  // '' when the server checks the pattern as the page does (or no browser
  // reads it, which the editor says otherwise); else why not.
  function serverProblem(pattern) {
    var source = '^(?:' + pattern + ')$';
    var unicode = compiles(source, 'u');
    if (!unicode && !compiles(source, '')) { return ''; }
    // The older mode reads "\p{Greek}" as "p{Greek}"; the server reads
    // the pattern in the Unicode mode when nothing but such a name keeps
    // it from that mode.
    var named = source.replace(/\\[pP]\{([^}]*)\}/g, function (escape, name) {
      return propertyName(name) ? '\\p{L}' : escape;
    });
    if (!unicode && named !== source && compiles(named, 'u')) { return REASONS.legacyProperty; }
    var reader = new Reader(source, unicode);
    var tree = reader.disjunction();
    var problems = reader.problems.concat(referenceProblems(tree));
    walk(tree, { chain: [], flags: '' }, function (node) {
      if (node.type === 'group' && node.kind === 'behind') {
        var fixed = node.body.alternatives.every(function (alternative) {
          var length = fixedLength({ type: 'alt', alternatives: [alternative] });
          return length >= 0 && length <= MOST_COUNT;
        });
        if (!fixed) { problems.push('behind'); }
      }
    });
    if (patternWeight(tree) > MOST_WEIGHT) { problems.push('large'); }
    return problems.length ? REASONS[problems[0]] : '';
  }

  // The message the editor shows for a pattern: '' when it may be saved.
  function patternMessage(pattern) {
    var source = '^(?:' + pattern + ')$';
    if (!compiles(source, 'u') && !compiles(source, '')) {
      return 'Browsers cannot read this pattern.';
    }
    var problem = serverProblem(pattern);
    return problem ? 'The form\'s server application cannot check this pattern as browsers do: ' +
      problem + '.' : '';
  }

  return {
    serverProblem: serverProblem, patternMessage: patternMessage, pcreScripts: PCRE_SCRIPTS
  };
}));
