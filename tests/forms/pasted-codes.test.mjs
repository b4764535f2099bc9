// The codes the result windows hand a person, pasted into pages of their
// own where each window's help says, with the form's files laid out as the
// export or the hosting service leaves them: served over HTTP by PHP's
// built-in server and opened in Debian's Chromium. Every file a page asks
// for answers (no 404), the form is styled, and the field only bots fill in
// is never seen, whatever style sheet the page has.
//
// Two servers: the hosting service's (the forms address of an account, as
// the automated export and the publish upload the form there) and the
// person's own site, another origin.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { RESOURCES, launchBrowser, nativeApp, openTemplate } from './site.mjs';

const FOLDER = 'Order Form';
const ENCODED = 'Order%20Form';
// The form the codes are made of: the editor page's own code, as the
// application asks it for each window's codes.
const { page: editorPage } = openTemplate('Registration Form',
  nativeApp({ projectName: ENCODED }));

// ---------------------------------------------------------------- servers

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

// PHP's built-in server over a folder. A port taken meanwhile by another
// process makes it end at once: then another port is tried.
async function startPhp(root) {
  for (let attempt = 0; attempt < 5; attempt += 1) {
    const port = await freePort();
    const child = spawn('php', ['-n', '-S', `127.0.0.1:${port}`, '-t', root],
      { stdio: ['ignore', 'ignore', 'pipe'] });
    let log = '';
    child.stderr.on('data', (d) => { log += d; });
    let ended = false;
    child.once('exit', () => { ended = true; });
    const spawned = await new Promise((resolve) => {
      child.once('spawn', () => resolve(null));
      child.once('error', (e) => resolve(e));
    });
    if (spawned) { throw new Error(`php -S could not start: ${spawned.message}`); }
    const until = Date.now() + 15000;
    while (!ended && Date.now() < until) {
      if (await accepts(port)) {
        return {
          origin: `http://127.0.0.1:${port}`,
          stop: () => new Promise((resolve) => {
            if (ended) { resolve(); return; }
            child.once('exit', resolve);
            child.kill();
          })
        };
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    if (!ended) { child.kill(); throw new Error(`php -S did not listen: ${log}`); }
  }
  throw new Error('php -S found no free port');
}

// ------------------------------------------------------------- the files

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-pasted-'));
const hostingRoot = path.join(root, 'hosting');
const siteRoot = path.join(root, 'site');

// A form folder as an export or an upload writes it: the page, the rules
// script, "common" and "theme", and the lightbox theme where it has one.
function formFolder(dir, pageHtml, lightbox = false) {
  fs.mkdirSync(dir, { recursive: true });
  fs.cpSync(path.join(RESOURCES, 'common'), path.join(dir, 'common'), { recursive: true });
  fs.cpSync(path.join(RESOURCES, 'theme'), path.join(dir, 'theme'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'validation_data.js'), editorPage.js_get_validation_for_client());
  fs.writeFileSync(path.join(dir, `${FOLDER}.html`), pageHtml);
  if (lightbox) {
    fs.cpSync(path.join(RESOURCES, 'colorbox', 'Default'), path.join(dir, 'colorbox'),
      { recursive: true });
  }
}

// A page of the person's, the codes pasted where the help says: the head
// code into <head>, the body code where the form or its link goes.
function personsPage(file, { head = '', body, siteStyle = '' }) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n' +
    '<title>Our shop</title>\n' + (siteStyle ? `<style>${siteStyle}</style>\n` : '') + head +
    '</head>\n<body>\n<h1>Our shop</h1>\n<p>Tell us what you need.</p>\n' + body +
    '<p>Thank you.</p>\n</body>\n</html>\n');
}

// A site's own style sheet that lays out every box anew, as some do: it
// must not bring the bots' field into view.
const LOUD_SITE_STYLE = 'div, label, input { position: static !important; ' +
  'left: auto !important; width: auto !important; height: auto !important; ' +
  'overflow: visible !important; display: block !important; }';

let hosting = null;
let site = null;
let browser = null;
let tab = null;
let cases = [];

test.before(async () => {
  fs.mkdirSync(hostingRoot);
  fs.mkdirSync(siteRoot);
  hosting = await startPhp(hostingRoot);
  site = await startPhp(siteRoot);
  browser = await launchBrowser();
  tab = await browser.newPage();
  await tab.setViewport({ width: 1000, height: 2600 });
  cases = layOut();
});

test.after(async () => {
  if (browser) { await browser.close(); }
  for (const server of [hosting, site]) { if (server) { await server.stop(); } }
  fs.rmSync(root, { recursive: true, force: true });
});

// Every window's codes, its form's files where the export or the service
// puts them, and the pages the help tells the person to paste them into.
// Each page: [label, server, path, page options]; `opens` names the
// lightbox link to click, `framed` a form shown in a frame.
function layOut() {
  const account = (slug) => `${hosting.origin}/forms/${slug}/${ENCODED}/`;
  const hosted = (slug) => path.join(hostingRoot, 'forms', slug, FOLDER);
  const list = [];

  // Automated export: the service holds the form; the exported folder
  // keeps a copy. Its two codes go into any page of the person's.
  const automated = account('acme');
  formFolder(hosted('acme'), editorPage.js_get_publish_html(automated, 'automated'));
  const head = editorPage.js_get_publish_header(automated);
  const body = editorPage.js_get_publish_body('', automated, 'automated');
  list.push({
    window: 'Automated Export',
    pages: [
      ['beside the form\'s folder', hosting, 'forms/acme/page.html', { head, body }],
      ['in another folder of the service', hosting, 'elsewhere/deep/page.html', { head, body }],
      ['on the person\'s site', site, 'page.html', { head, body }],
      ['deep in the person\'s site', site, 'blog/2024/05/page.html', { head, body }],
      ['without the head code', site, 'bare/page.html', { body }],
      ['beside a site style sheet that moves every box', site, 'loud/page.html',
        { head, body, siteStyle: LOUD_SITE_STYLE }],
      ['without the head code, beside that style sheet', site, 'loud/bare.html',
        { body, siteStyle: LOUD_SITE_STYLE }]
    ]
  });

  // Manual export, in the page: everything inside the exported folder goes
  // into the folder of the person's page.
  const manual = path.join(siteRoot, 'shop');
  formFolder(path.join(manual, FOLDER), editorPage.js_get_publish_html('', 'manual'));
  const front = `${ENCODED}.php`;
  list.push({
    window: 'Manual Export',
    pages: [
      ['in the folder that holds the export\'s files', site, 'shop/page.html', {
        head: editorPage.js_get_publish_header(front),
        body: editorPage.js_get_publish_body('', front, 'manual')
      }],
      ['beside a site style sheet that moves every box', site, 'shop/loud.html', {
        head: editorPage.js_get_publish_header(front),
        body: editorPage.js_get_publish_body('', front, 'manual'),
        siteStyle: LOUD_SITE_STYLE
      }]
    ]
  });

  // iFrame export, and its pop-up: the same place for the files.
  const framed = path.join(siteRoot, 'framed');
  formFolder(path.join(framed, FOLDER), editorPage.js_get_publish_html('', 'manual_iframe'),
    true);
  list.push({
    window: 'iFrame Export',
    pages: [['in the folder that holds the export\'s files', site, 'framed/page.html',
      { body: editorPage.js_get_manual_iframe(), framed: true }]]
  });
  list.push({
    window: 'Pop-up Export (manual)',
    pages: [['in the folder that holds the export\'s files', site, 'framed/popup.html', {
      head: editorPage.js_get_colorbox_head(''),
      body: editorPage.js_get_colorbox_body(''),
      opens: true
    }]]
  });

  // Automated export with a pop-up: the service holds the form, the
  // exported folder the pop-up's page and files, which go into the folder
  // of the person's page.
  formFolder(path.join(siteRoot, 'popup', FOLDER),
    editorPage.js_get_publish_html(automated, 'automated'), true);
  list.push({
    window: 'Pop-up Export (automated)',
    pages: [['in the folder that holds the export\'s files', site, 'popup/page.html', {
      head: editorPage.js_get_colorbox_head(''),
      body: editorPage.js_get_colorbox_body(''),
      opens: true
    }]]
  });

  // Publish: the service holds everything; the codes go anywhere.
  const published = account('beta');
  formFolder(hosted('beta'), editorPage.js_get_publish_html('./', 'publish'), true);
  list.push({
    window: 'Published on Zentra',
    pages: [['on the person\'s site', site, 'news/page.html',
      { body: editorPage.js_get_embedded_code(published), framed: true }]]
  });
  list.push({
    window: 'Pop-up Export (published)',
    pages: [['on the person\'s site', site, 'news/popup.html', {
      head: editorPage.js_get_colorbox_head(published),
      body: editorPage.js_get_colorbox_body(published),
      opens: true
    }]]
  });

  for (const c of list) {
    for (const [, server, rel, options] of c.pages) {
      personsPage(path.join(server === hosting ? hostingRoot : siteRoot, rel), options);
    }
  }
  return list;
}

// ----------------------------------------------------------- in the page

// Whether the bots' field shows: its box within the page, or any pixel of
// the page changing when it alone is made invisible.
async function trapShows(frame) {
  const inPage = await frame.evaluate(() => {
    const holder = document.querySelector('.qv-hp');
    const doc = document.documentElement;
    const width = Math.max(doc.scrollWidth, window.innerWidth);
    const height = Math.max(doc.scrollHeight, window.innerHeight);
    return [holder, ...holder.querySelectorAll('label, input')].some((e) => {
      const r = e.getBoundingClientRect();
      const x = r.left + window.scrollX;
      const y = r.top + window.scrollY;
      const w = Math.min(x + r.width, width) - Math.max(x, 0);
      const h = Math.min(y + r.height, height) - Math.max(y, 0);
      return w > 1 && h > 1;
    });
  });
  if (inPage) { return true; }
  const before = await tab.screenshot();
  await frame.evaluate(() => document.querySelector('.qv-hp').style.setProperty('visibility',
    'hidden', 'important'));
  const after = await tab.screenshot();
  await frame.evaluate(() => document.querySelector('.qv-hp').style.removeProperty('visibility'));
  return !Buffer.from(before).equals(Buffer.from(after));
}

// Whether the form's own style sheet and its theme's reached the form.
function styled(frame) {
  return frame.evaluate(() => {
    const form = document.querySelector('form.qv-form');
    const container = document.querySelector('.qv-form-container');
    return getComputedStyle(form).display === 'flex' &&
      getComputedStyle(container).maxWidth === '680px';
  });
}

// The frame that holds the form: the page itself, the frame of its code,
// or the pop-up its link opens.
async function formFrame(options) {
  if (options.opens) {
    await tab.click('a[data-qv-lightbox="1"]');
    await tab.waitForSelector('iframe.qv-lightbox-frame');
  }
  if (options.opens || options.framed) {
    const handle = await tab.waitForSelector('iframe');
    const frame = await handle.contentFrame();
    await frame.waitForSelector('form.qv-form');
    await tab.waitForNetworkIdle({ idleTime: 200 });
    return frame;
  }
  return tab.mainFrame();
}

test('every code works in the pages its window\'s help names', async () => {
  const problems = [];
  let pages = 0;
  for (const c of cases) {
    for (const [label, server, rel, options] of c.pages) {
      const at = `${c.window}, ${label} (${server.origin}/${rel})`;
      const missing = [];
      // The icon is the browser's own request, not the page's.
      const onResponse = (r) => {
        if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) {
          missing.push(`${r.status()} ${r.url()}`);
        }
      };
      const onFailed = (r) => missing.push(`failed ${r.url()}`);
      tab.on('response', onResponse);
      tab.on('requestfailed', onFailed);
      try {
        await tab.goto(`${server.origin}/${rel}`, { waitUntil: 'networkidle0' });
        const frame = await formFrame(options);
        pages += 1;
        if (missing.length > 0) { problems.push(`${at}: ${missing.join(', ')}`); }
        // Without its head code the page has no form style to speak of;
        // the field must be out of sight all the same.
        if (options.head !== undefined || options.framed || options.opens) {
          if (!(await styled(frame))) { problems.push(`${at}: the form is not styled`); }
        }
        if (await trapShows(frame)) {
          problems.push(`${at}: "Leave this field empty" shows to visitors`);
        }
      } finally {
        tab.off('response', onResponse);
        tab.off('requestfailed', onFailed);
      }
    }
  }
  assert.equal(pages, cases.reduce((n, c) => n + c.pages.length, 0));
  assert.deepEqual(problems, []);
});

test('the field only bots fill in still goes with the form', async () => {
  // What the server tells bots by must still be sent: a person leaves it
  // empty, and it is in the form's data.
  const [, server, rel] = cases[0].pages[2];
  await tab.goto(`${server.origin}/${rel}`, { waitUntil: 'networkidle0' });
  const sent = await tab.evaluate(() => {
    const data = new FormData(document.getElementById('qv-form'));
    return { website: data.get('_qv_website'), elapsed: data.has('_qv_elapsed') };
  });
  assert.deepEqual(sent, { website: '', elapsed: true });
});
