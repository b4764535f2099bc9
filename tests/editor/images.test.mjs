// Picture names: which names the page takes for an image element or a
// background, and that a project naming files that are no pictures never
// gets those names into the pages it generates.
import test from 'node:test';
import assert from 'node:assert/strict';
import { load, makeEditor, fakeNative, checkHtml } from './support.mjs';

const util = load('qv-util.js');
const codegen = load('qv-codegen.js');

test('only plain names of PNG, JPEG, GIF and WebP pictures are taken', () => {
  const cases = [
    ['logo.png', 'logo.png'],
    ['photo.jpg', 'photo.jpg'],
    ['photo.jpeg', 'photo.jpeg'],
    ['anim.gif', 'anim.gif'],
    ['pic.webp', 'pic.webp'],
    ['LOGO.PNG', 'LOGO.PNG', 'the extension in any case'],
    ['Photo.JpEg', 'Photo.JpEg'],
    ['My new logo_1.png', 'My new logo_1.png'],
    ['/home/u/Pictures/sky.png', 'sky.png', 'a folder in front is dropped'],
    ['C:\\pics\\sky.gif', 'sky.gif'],
    ['  sky.png  ', 'sky.png'],
    ['sky\u0000.png', 'sky.png', 'control characters are dropped'],
    // Scripts, markup and server files named by a project.
    ['shell.php', ''],
    ['logo.svg', '', 'SVG can carry scripts'],
    ['LOGO.SVG', ''],
    ['page.html', ''],
    ['logo.png.php', ''],
    ['.htaccess', '', 'a dot-file steers the web server'],
    ['.hidden.png', ''],
    ['common/images/.png', ''],
    ['../../etc/passwd', ''],
    ['png', '', 'no extension'],
    ['logo.', ''],
    ['logo.pngx', ''],
    ['.', ''],
    ['..', ''],
    ['', ''],
    [null, ''],
    [undefined, ''],
    [{ src: 'a.png' }, ''],
    ['a'.repeat(300) + '.png', '', 'longer than a file name can be']
  ];
  for (const [input, expected, why] of cases) {
    const what = why ? `${JSON.stringify(input)} (${why})` : JSON.stringify(input);
    assert.equal(util.safeImageName(input), expected, what);
  }
});

test('a picture the application hands back under a name that is no picture is not applied', () => {
  const native = fakeNative();
  const { editor, page } = makeEditor({ native });
  const img = editor.addElement('image');
  const t = editor.addElement('text');
  const before = native.called('pushUndo_').length;
  for (const name of ['shell.php', 'logo.svg', '.htaccess', '']) {
    page.js_apply_background_image(img.id, name);
    page.js_apply_background_image(t.id, name);
    page.js_apply_background_image('form', name);
  }
  assert.equal(native.called('pushUndo_').length, before, 'nothing changed, so no undo state');
  assert.equal(page.js_get_images_applied(), 'image_default.png');
  page.js_apply_background_image(t.id, 'sky.PNG');
  assert.equal(page.js_get_images_applied(), 'image_default.png|sky.PNG');
});

test('a saved form naming files that are no pictures publishes none of them', () => {
  const { editor, page, errors } = makeEditor();
  const img = editor.addElement('image');
  const t = editor.addElement('text');
  page.js_apply_background_image(img.id, 'IMG1.png');
  page.js_apply_background_image(t.id, 'IMG2.png');
  page.js_apply_background_image('form', 'IMG3.png');
  // The project file is outside input: its names are whatever it says.
  const hostile = page.js_get_html()
    .replaceAll('IMG1.png', 'shell.php')
    .replaceAll('IMG2.png', '.htaccess')
    .replaceAll('IMG3.png', 'logo.svg');
  assert.ok(hostile.includes('"src":"shell.php"') && hostile.includes('"background":"logo.svg"'));

  const { page: opened, errors: openErrors } = makeEditor();
  opened.js_put_html(hostile);
  assert.deepEqual([...errors, ...openErrors], []);
  assert.equal(opened.js_get_images_applied(), 'image_default.png');
  const pages = [opened.js_get_html(), opened.js_get_preview_html()];
  for (const kind of codegen.KINDS) {
    pages.push(opened.js_get_publish_html('', kind));
  }
  for (const html of pages) {
    for (const name of ['shell.php', '.htaccess', 'logo.svg']) {
      assert.ok(!html.includes(name), `${name} in ${html.slice(0, 200)}`);
    }
  }
  const { nodes } = checkHtml(opened.js_get_publish_html('', 'manual'));
  assert.deepEqual(nodes.filter((n) => n.tag === 'img').map((n) => n.attrs.src),
    ['common/images/image_default.png']);
});
