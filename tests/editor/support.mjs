// Shared helpers of the editor page tests: loading the page's scripts
// under Node, a recording stand-in for the application's "nativeApp"
// object, a small checker for the HTML the page generates, and the form
// application's reading of patterns, run by php-cli.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SOURCE = path.resolve(here, '..', '..');
export const RESOURCES = path.join(SOURCE, 'resources');
export const EDITOR_JS = path.join(RESOURCES, 'editordata', 'js');

const require = createRequire(import.meta.url);

export function load(name) {
  return require(path.join(EDITOR_JS, name));
}

export function loadRuntime() {
  return require(path.join(RESOURCES, 'common', 'js', 'qvform.js'));
}

// Numbers in [0, 1) from a seed, the same run after run: the generated
// cases of a property test are the same in every run.
export function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6D2B79F5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Records every call; answers come from the given table (a value or a
// function of the arguments). Methods not in the table answer undefined.
export function fakeNative(answers = {}) {
  const calls = [];
  const undo = [];
  const redo = [];
  const app = {};
  const names = ['pushUndo_', 'projectName', 'bringToFront', 'displayAlert_', 'canStoreInDataBase',
    'canEnablePayments', 'canAttachToMail', 'platform', 'getPredefinedList_',
    'updateNameInSettings_', 'getBackGroundImage_', 'displayAlertEnablePayments',
    'getColorboxAutoTime', 'getApplicationLanguage', 'validateConditionalRule_', 'getThemeType',
    'useColorbox', 'obfuscate_', 'getPaymentDisplay', 'editCommand_', 'restoreNameInSettings_',
    'updateOptionInSettings_', 'keysPressed'];
  for (const name of names) {
    app[name] = (...args) => {
      calls.push({ name, args });
      if (name === 'pushUndo_') {
        undo.push(args[0]);
        redo.length = 0;
      }
      const a = answers[name];
      return typeof a === 'function' ? a(...args) : a;
    };
  }
  // The application's history, as the native side keeps it: undo gives
  // the newest entry and moves it to the redo stack, redo moves it back.
  const history = {
    undo() { const s = undo.pop(); if (s !== undefined) { redo.push(s); } return s ?? ''; },
    redo() { const s = redo.pop(); if (s !== undefined) { undo.push(s); } return s ?? ''; },
    get undoCount() { return undo.length; },
    get redoCount() { return redo.length; }
  };
  return {
    app,
    calls,
    history,
    called: (name) => calls.filter((c) => c.name === name).map((c) => c.args)
  };
}

// A controller wired like the page does it, with a stand-in application
// (or none) and answers for the focus questions of the view.
export function makeEditor({ native = null, focus = {} } = {}) {
  const { Bridge } = load('qv-bridge.js');
  const { Editor, installPageApi } = load('qv-editor.js');
  const host = native ? { nativeApp: native.app } : {};
  const editor = new Editor(new Bridge(host), {
    editingText: () => focus.editingText === true,
    inputTextSelected: () => focus.inputTextSelected === true,
    focused: () => focus.focused === true
  });
  const page = {};
  const errors = [];
  installPageApi(page, editor, (name, e) => errors.push(`${name}: ${e && e.stack}`));
  return { editor, page, errors, host };
}

const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta',
  'source', 'track', 'wbr']);
const RAW = new Set(['script', 'style']);

function decode(v) {
  return v.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>').replace(/&amp;/g, '&');
}

// Tokenises generated HTML and returns its elements as
// {tag, attrs, parent, text} plus the problems found: unbalanced or
// stray tags, unquoted or event-handler attributes, a "<" that is not a
// tag, duplicate ids, references to ids that do not exist, and required
// single selects without an empty first choice.
export function checkHtml(html) {
  const problems = [];
  const nodes = [];
  const stack = [];
  // A comment, the doctype, or a tag: its "/" when it closes, its name, its
  // attributes.
  const attr = String.raw`\s+[a-z][a-z0-9:-]*(?:="[^"<>]*")?`;
  const tagRe = new RegExp(
    String.raw`<!--[\s\S]*?-->|<!DOCTYPE html>|<(\/?)([a-z][a-z0-9-]*)((?:${attr})*)\s*>`, 'iy');
  let i = 0;
  while (i < html.length) {
    const lt = html.indexOf('<', i);
    if (lt < 0) { break; }
    const text = html.slice(i, lt);
    if (stack.length) { stack[stack.length - 1].text += text; }
    tagRe.lastIndex = lt;
    const m = tagRe.exec(html);
    if (!m) {
      problems.push(`stray "<" at ${lt}: ${JSON.stringify(html.slice(lt, lt + 40))}`);
      i = lt + 1;
      continue;
    }
    i = tagRe.lastIndex;
    if (!m[2]) { continue; }
    const tag = m[2].toLowerCase();
    if (m[1]) {
      const top = stack.pop();
      if (!top || top.tag !== tag) {
        problems.push(`</${tag}> closes <${top ? top.tag : 'nothing'}>`);
      }
      continue;
    }
    const attrs = {};
    for (const a of m[3].matchAll(/([a-z][a-z0-9:-]*)(?:="([^"]*)")?/gi)) {
      const name = a[1].toLowerCase();
      if (name.startsWith('on')) { problems.push(`event attribute ${name} on <${tag}>`); }
      if (name in attrs) { problems.push(`attribute ${name} twice on <${tag}>`); }
      attrs[name] = a[2] === undefined ? '' : decode(a[2]);
    }
    const node = { tag, attrs, parent: stack[stack.length - 1] || null, text: '' };
    nodes.push(node);
    if (RAW.has(tag)) {
      const end = html.indexOf(`</${tag}>`, i);
      if (end < 0) { problems.push(`<${tag}> never closed`); break; }
      node.text = html.slice(i, end);
      i = end + tag.length + 3;
      continue;
    }
    if (!VOID.has(tag)) { stack.push(node); }
  }
  if (stack.length) { problems.push(`unclosed: ${stack.map((n) => n.tag).join(', ')}`); }
  const ids = new Map();
  for (const n of nodes) {
    if (n.attrs.id !== undefined) {
      if (ids.has(n.attrs.id)) { problems.push(`duplicate id ${n.attrs.id}`); }
      ids.set(n.attrs.id, n);
    }
  }
  for (const n of nodes) {
    if (n.tag === 'label' && n.attrs.for !== undefined && !ids.has(n.attrs.for)) {
      problems.push(`label for unknown id ${n.attrs.for}`);
    }
    for (const ref of (n.attrs['aria-describedby'] || '').split(' ').filter(Boolean)) {
      if (!ids.has(ref)) { problems.push(`aria-describedby unknown id ${ref}`); }
    }
    const single = n.attrs.multiple === undefined && !(Number(n.attrs.size) > 1);
    if (n.tag === 'select' && n.attrs.required !== undefined && single) {
      const first = nodes.find((o) => o.parent === n && o.tag === 'option');
      if (!first || first.attrs.value !== '') {
        problems.push(`required select ${n.attrs.id} without an empty first option`);
      }
    }
  }
  return { nodes, problems, ids };
}

// How the form application on the owner's server checks each [pattern,
// value] (qvapp/inc/rules.php, with the PCRE of this machine's PHP): true
// or false, or null when it has no reading of the pattern (it then refuses
// every value, which the editor must have refused the pattern for).
export function serverChecks(cases) {
  const program = `
function qv_include_isolated($path) { return include $path; }
require $argv[1] . '/patterns.php';
require $argv[1] . '/rules.php';
$out = array();
foreach (json_decode(stream_get_contents(STDIN), true) as $case) {
    $out[] = qv_pattern_regex($case[0]) === null ? null : qv_pattern_matches($case[0], $case[1]);
}
echo json_encode($out);`;
  const inc = path.join(RESOURCES, 'server-scripts', 'myform', 'qvapp', 'inc');
  return JSON.parse(execFileSync('php', ['-r', program, inc],
    { input: JSON.stringify(cases), encoding: 'utf8', maxBuffer: 1 << 26 }));
}
