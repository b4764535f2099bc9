// The published pages of the shipped templates, made with the editor page's
// own code into a folder laid out like an export: the page, the rules
// script beside it, "common" and "theme". A browser opens them from there.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { TEMPLATE_NAMES, templateEntries } from '../editor/make-templates.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const SOURCE = path.resolve(here, '..', '..');
export const RESOURCES = path.join(SOURCE, 'resources');
const require = createRequire(import.meta.url);
const js = (name) => require(path.join(RESOURCES, 'editordata', 'js', name));
const { Editor } = js('qv-editor.js');
const { Bridge } = js('qv-bridge.js');

// The kinds a person meets: a manual export, the hosted form, the preview.
export const KINDS = ['manual', 'publish', 'preview'];
export { TEMPLATE_NAMES };

// The payment settings of a form that takes payments, as the application
// hands them to the page.
export const PAYMENTS = { currency: 'USD', symbol: '$', fixedprice: '' };

// A stand-in for the application: payments on or off, the default theme.
export function nativeApp({ payments = PAYMENTS, projectName = 'form' } = {}) {
  return {
    projectName: () => projectName,
    canEnablePayments: () => payments !== null,
    getPaymentDisplay: () => (payments ? JSON.stringify(payments) : ''),
    getThemeType: () => 'responsive',
    getApplicationLanguage: () => 'en',
    getColorboxAutoTime: () => -1
  };
}

// The editor holding a template, opened as the application opens a project.
export function openTemplate(name, native = nativeApp()) {
  const entries = templateEntries(name);
  const editor = new Editor(new Bridge({ nativeApp: native }));
  editor.theme = { css: 'theme.css', scripts: [], styles: [] };
  const page = {};
  const { installPageApi } = js('qv-editor.js');
  installPageApi(page, editor, (fn, e) => { throw e; });
  page.js_put_validation(entries['validation.data']);
  page.js_put_payments_rules(entries['payments.data']);
  page.js_put_html(entries['container.data']);
  page.js_put_Counters(entries['counters.data']);
  return { editor, page };
}

export function pageHtml(page, kind) {
  return kind === 'preview' ? page.js_get_preview_html() : page.js_get_publish_html('', kind);
}

export function fileStem(name, kind) {
  return `${name.replace(/[^A-Za-z0-9]+/g, '-')}-${kind}`;
}

// Writes every template's pages into a new folder; returns the folder and
// the pages as {name, kind, file}. Each template gets a folder of its own,
// since the rules script beside a page is the form's own.
export function buildSite({ native = nativeApp(), themeCss = null } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-forms-'));
  const pages = [];
  for (const name of TEMPLATE_NAMES) {
    const dir = path.join(root, fileStem(name, 'site'));
    fs.mkdirSync(dir);
    fs.cpSync(path.join(RESOURCES, 'common'), path.join(dir, 'common'), { recursive: true });
    fs.cpSync(path.join(RESOURCES, 'theme'), path.join(dir, 'theme'), { recursive: true });
    const { editor, page } = openTemplate(name, native);
    if (themeCss !== null) { editor.theme = { css: themeCss, scripts: [], styles: [] }; }
    fs.writeFileSync(path.join(dir, 'validation_data.js'), page.js_get_validation_for_client());
    for (const kind of KINDS) {
      const file = path.join(dir, `${fileStem(name, kind)}.html`);
      fs.writeFileSync(file, pageHtml(page, kind));
      pages.push({ name, kind, file });
    }
  }
  return { root, pages };
}

// The style sheets of every shipped theme package: {name, css}.
export function shippedThemes() {
  const dir = path.join(RESOURCES, 'themes');
  return fs.readdirSync(dir).filter((f) => f.endsWith('.qvt')).sort().map((f) => {
    const archive = path.join(dir, f);
    const unzip = (entry) => execFileSync('unzip', ['-p', archive, entry],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    const manifest = JSON.parse(unzip('descriptor.json')).tarnwick_theme_manifest;
    return { name: f, css: unzip(`theme/${manifest.description.theme_css}`) };
  });
}

export const CHROMIUM = '/usr/bin/chromium';

// Debian's Chromium, driven through puppeteer-core; no browser of its own.
export async function launchBrowser() {
  const puppeteer = require('puppeteer-core');
  if (!fs.existsSync(CHROMIUM)) { throw new Error(`${CHROMIUM} is missing: run scripts/setup`); }
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    // Root in CI has no user namespace for the sandbox; the pages are our own.
    args: ['--no-sandbox', '--lang=en-US', '--font-render-hinting=none'],
    env: { ...process.env, LANG: 'en_US.UTF-8' }
  });
}

export const AXE_SCRIPT = require.resolve('axe-core/axe.min.js');
export const VNU_JAR = require.resolve('vnu-jar/build/dist/vnu.jar');

// A tab that opens the pages of a folder: nothing leaves it (a sent form
// would go to the server application, which is not there), and axe-core is
// in every document from its start, which costs far less than adding it to
// each page afterwards.
export async function openTab(browser) {
  const tab = await browser.newPage();
  await tab.evaluateOnNewDocument(fs.readFileSync(AXE_SCRIPT, 'utf8'));
  await tab.setRequestInterception(true);
  tab.on('request', (r) => (r.url().startsWith('file:') ? r.continue() : r.abort()));
  return tab;
}

// axe-core's WCAG 2.1 A and AA rules on the page as it is now.
export async function axeViolations(tab) {
  const result = await tab.evaluate(() => window.axe.run(document, {
    runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'] },
    resultTypes: ['violations']
  }));
  return result.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target)
    .join(' | ')})`);
}

// The Nu HTML Checker over files, in one run of Debian's Java: the errors
// of each file. Its JSON report comes on standard error.
export function vnuErrors(files) {
  const run = spawnSync('java', ['-jar', VNU_JAR, '--format', 'json', '--exit-zero-always',
    ...files], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'], maxBuffer: 64 << 20 });
  if (run.error || run.status !== 0) {
    throw new Error(`the HTML checker did not run: ${run.error || run.stderr}`);
  }
  const report = JSON.parse(run.stderr.trim() || run.stdout);
  return report.messages.filter((m) => m.type === 'error' || m.type === 'non-document-error')
    .map((m) => `${path.basename(String(m.url || ''))}:${m.lastLine}: ${m.message}`);
}
