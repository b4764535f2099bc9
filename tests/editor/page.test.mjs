// The editor page file: its scripts load as plain browser scripts, in the
// order the page names them, and give the page its functions.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { RESOURCES, checkHtml, load } from './support.mjs';

const pageFile = path.join(RESOURCES, 'Quorvel.html');

function pageScripts() {
  const { nodes, problems } = checkHtml(fs.readFileSync(pageFile, 'utf8'));
  assert.deepEqual(problems, []);
  return { nodes, scripts: nodes.filter((n) => n.tag === 'script').map((n) => n.attrs.src) };
}

test('the page names only its own files, all present, and no inline script', () => {
  const { nodes, scripts } = pageScripts();
  for (const n of nodes) {
    const ref = n.attrs.src || (n.tag === 'link' ? n.attrs.href : undefined);
    if (ref === undefined) { continue; }
    assert.match(ref, /^editordata\//, ref);
    assert.ok(fs.existsSync(path.join(RESOURCES, ref)), ref);
  }
  assert.ok(nodes.filter((n) => n.tag === 'script').every((n) => n.text === ''));
  assert.equal(scripts[scripts.length - 1], 'editordata/js/qv-page.js');
});

test('the model scripts work as classic browser scripts and give every page function', () => {
  const { scripts } = pageScripts();
  const context = vm.createContext({ console });
  context.window = context;
  context.self = context;
  for (const src of scripts) {
    const code = fs.readFileSync(path.join(RESOURCES, src), 'utf8');
    const script = new vm.Script(code, { filename: src });
    // The view and the start-up need a document; the rest must not.
    if (/qv-(view|view-[a-z]+|page)\.js$/.test(src)) { continue; }
    script.runInContext(context);
  }
  const QV = context.QV;
  const parts = ['util', 'elements', 'rules', 'markup', 'form', 'codegen', 'serialize', 'bridge',
    'editor'];
  for (const part of parts) {
    assert.equal(typeof QV[part], 'object', part);
  }
  const editor = new QV.editor.Editor(new QV.bridge.Bridge(context));
  QV.editor.installPageApi(context, editor);
  const { PAGE_FUNCTIONS } = load('qv-editor.js');
  for (const fn of Object.keys(PAGE_FUNCTIONS)) {
    assert.equal(typeof context[fn], 'function', fn);
  }
  editor.addElement('email');
  assert.equal(vm.runInContext('get_email_names()', context), '[email1]');
  assert.equal(vm.runInContext('js_form_is_empty()', context), 'false');
});

// The editor page contract test (tests/gui) learns which native methods the
// page calls by running every method of the bridge once: that is all of
// them only while no other script of the page reaches the application.
test('only the bridge reaches the application', () => {
  const { scripts } = pageScripts();
  for (const src of scripts) {
    if (src === 'editordata/js/qv-bridge.js') { continue; }
    const code = fs.readFileSync(path.join(RESOURCES, src), 'utf8');
    assert.doesNotMatch(code, /nativeApp/, src);
    assert.doesNotMatch(code, /bridge\.(call|text|flag|has|native)\(/,
      `${src} uses the bridge's own helpers`);
  }
  assert.ok(scripts.includes('editordata/js/qv-bridge.js'));
});

test('the runtime and lightbox scripts of published forms are valid scripts', () => {
  for (const file of ['common/js/qvform.js', 'common/libs_js/qvlightbox.js']) {
    const code = fs.readFileSync(path.join(RESOURCES, file), 'utf8');
    assert.doesNotThrow(() => new vm.Script(code, { filename: file }), file);
    // With no document they do nothing rather than fail.
    assert.doesNotThrow(() => vm.runInNewContext(code, { window: {} }), file);
  }
  const shipped = ['common/css/qvform.css', 'theme/theme.css', 'common/images/image_default.png'];
  for (const file of shipped) {
    assert.ok(fs.statSync(path.join(RESOURCES, file)).size > 0, file);
  }
});
