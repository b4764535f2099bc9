import test from 'node:test';
import assert from 'node:assert/strict';
import { load, fakeNative, makeEditor, checkHtml } from './support.mjs';

const { PAGE_FUNCTIONS } = load('qv-editor.js');
const serialize = load('qv-serialize.js');

function formOf(page) {
  return serialize.parseContainer(page.js_get_html()).data;
}

function summary(page) {
  return formOf(page).elements.map((e) => `${e.type}:${e.name || ''}:${e.label}`);
}

test('every page function exists and answers a text, with or without the application', () => {
  const throwing = fakeNative();
  for (const k of Object.keys(throwing.app)) {
    throwing.app[k] = () => { throw new Error('native failure'); };
  }
  for (const native of [null, fakeNative(), throwing]) {
    const { page, errors } = makeEditor({ native });
    for (const fn of Object.keys(PAGE_FUNCTIONS)) {
      assert.equal(typeof page[fn], 'function', fn);
      assert.equal(typeof page[fn](), 'string', `${fn} without arguments`);
    }
    assert.deepEqual(errors, []);
    // The page's functions are the table and nothing else. Which names the
    // application calls is checked against the application's own table in
    // the editor page contract test (tests/gui).
    assert.deepEqual(new Set(Object.keys(page)), new Set(Object.keys(PAGE_FUNCTIONS)));
  }
});

test('each change is handed to the application as one undo state, ' +
  'and its states undo and redo it', () => {
  const native = fakeNative();
  const { editor, page } = makeEditor({ native });
  const s0 = summary(page);
  const a = editor.addElement('text');
  const s1 = summary(page);
  editor.addElement('email');
  const s2 = summary(page);
  editor.renameElement(a.id, 'fullname');
  const s3 = summary(page);
  editor.updateElement(a.id, { label: 'Full' }, false);
  editor.updateElement(a.id, { label: 'Full name' }, false);
  assert.equal(native.history.undoCount, 3, 'typing is not a step of its own');
  editor.commit();
  const s4 = summary(page);
  editor.commit();
  assert.equal(native.history.undoCount, 4, 'a commit without a change pushes nothing');

  const undo = () => page.js_undo_change(native.history.undo());
  const redo = () => page.js_redo_change(native.history.redo());
  undo(); assert.deepEqual(summary(page), s3);
  undo(); assert.deepEqual(summary(page), s2);
  undo(); assert.deepEqual(summary(page), s1);
  redo(); assert.deepEqual(summary(page), s2);
  redo(); assert.deepEqual(summary(page), s3);
  redo(); assert.deepEqual(summary(page), s4);
  undo(); undo(); undo(); undo(); assert.deepEqual(summary(page), s0);
  assert.equal(native.called('pushUndo_').length, 4, 'applying states records nothing');
  // A new change after undoing starts a new branch.
  editor.addElement('url');
  assert.equal(native.history.redoCount, 0);
  undo();
  assert.deepEqual(summary(page), s0);
});

test('loading a project records no undo state, and counters continue after it', () => {
  const native = fakeNative();
  const first = makeEditor({ native: fakeNative() });
  first.editor.addElement('text');
  first.editor.addElement('text');
  first.editor.removeElement(first.editor.model.elements[1].id);
  const html = first.page.js_get_html();
  const counters = first.page.js_get_Counters();

  const { editor, page } = makeEditor({ native });
  page.js_put_validation(first.page.js_get_validation());
  page.js_put_payments_rules(first.page.js_get_payments_rules());
  page.js_put_html(html);
  page.js_put_Counters(counters);
  assert.equal(native.called('pushUndo_').length, 0);
  assert.equal(page.js_get_html(), html);
  assert.equal(page.js_form_is_empty(), 'false');
  assert.equal(editor.addElement('text').name, 'text3');
  page.js_put_html('');
  assert.equal(page.js_form_is_empty(), 'true');
});

test('a damaged project form is reported and leaves an empty form', () => {
  const native = fakeNative();
  const { page } = makeEditor({ native });
  page.js_put_html('<form>not ours</form>');
  assert.equal(page.js_form_is_empty(), 'true');
  assert.equal(native.called('displayAlert_').length, 1);
  assert.equal(native.called('pushUndo_').length, 0);
});

test('a project\'s form and counters are judged before anything is loaded', () => {
  const first = makeEditor({ native: fakeNative() });
  first.editor.addElement('text');
  const html = first.page.js_get_html();
  const counters = first.page.js_get_Counters();
  const native = fakeNative();
  const { page } = makeEditor({ native });
  const cases = [
    ['a saved form', html, counters, 'ok'],
    ['no counters: the names give them back', html, '', 'ok'],
    ['blank counters', html, ' \n', 'ok'],
    ['counters that are a list', html, '[1, 2]', 'counters'],
    ['counters that are no JSON', html, '#!junk', 'counters'],
    ['counters that are null', html, 'null', 'counters'],
    ['no form', '', counters, 'form'],
    ['a blank form', ' \n', counters, 'form'],
    ['markup without the data block', '<form>not ours</form>', counters, 'form'],
    ['a data block cut short', html.slice(0, html.lastIndexOf('</script>')), counters, 'form'],
    ['a data block that is no object', html.replace(/(id="qv-form-data">)[^<]*/, '$1[1]'),
      counters, 'form'],
    ['a form and counters both unreadable', 'junk', 'junk', 'form']
  ];
  for (const [name, h, c, said] of cases) {
    assert.equal(page.js_check_project_texts(h, c), said, name);
  }
  // Judging loads nothing, says nothing and records nothing.
  assert.equal(page.js_form_is_empty(), 'true');
  assert.equal(native.called('displayAlert_').length, 0);
  assert.equal(native.called('pushUndo_').length, 0);
});

test('renames and removals reach the form settings as bracketed names', () => {
  const native = fakeNative();
  const { editor, page } = makeEditor({ native });
  const a = editor.addElement('text');
  const b = editor.addElement('email');
  editor.addElement('statictext');
  assert.ok(editor.renameElement(a.id, 'bad name').error);
  assert.ok(editor.renameElement(a.id, 'EMAIL1').error);
  assert.deepEqual(editor.renameElement(a.id, 'text1'), { old: 'text1', unchanged: true });
  editor.renameElement(a.id, 'fullname');
  editor.select(b.id);
  const clip = page.js_cut();
  assert.ok(serialize.isClipboardText(clip));
  editor.select(a.id);
  page.js_delete();
  editor.select(editor.model.elements[0].id);
  page.js_delete();
  assert.deepEqual(native.called('updateNameInSettings_'),
    [['[text1],[fullname]'], ['[email1]'], ['[fullname]']], 'static text has no name to remove');
  assert.equal(native.called('pushUndo_').length, 7);
  assert.equal(page.js_paste(clip), 'YES');
  assert.deepEqual(summary(page), ['email:email1:Email']);
});

test('options renamed or removed reach the mailing-list rules before the step\'s undo state, ' +
  'moved or added ones do not', () => {
  const native = fakeNative();
  const { editor } = makeEditor({ native });
  const box = editor.addElement('checkbox');
  editor.renameElement(box.id, 'subscribe');
  const texts = (list) => list.map((text) => ({ text }));
  const heard = [];
  native.app.updateOptionInSettings_ = (text) => {
    heard.push([JSON.parse(text), native.called('pushUndo_').length]);
  };
  const steps = [
    // Typed into one option: told once, as the step is committed.
    [['Subscribe me', 'Option 2', 'Option 3'], [['Option 1', 'Subscribe me']]],
    // Moved, and one added: nothing is renamed.
    [['Option 2', 'Subscribe me', 'Option 3', 'Zo\u00eb "|" =,'], []],
    [['Option 2', 'Subscribe me', 'Option 3', 'Zo\u00eb "|" =,'], []],
    // Another text in its place: renamed; one taken out: removed.
    [['Option 2', 'Yes, please', 'Option 3', 'Zo\u00eb'], [['Subscribe me', 'Yes, please'],
      ['Zo\u00eb "|" =,', 'Zo\u00eb']]],
    [['Option 2', 'Yes, please'], [['Option 3', ''], ['Zo\u00eb', '']]]
  ];
  for (const [options, told] of steps) {
    heard.length = 0;
    const pushes = native.called('pushUndo_').length;
    editor.updateElement(box.id, { options: texts(options) }, false);
    assert.deepEqual(heard, [], 'nothing while the edit goes on');
    editor.commit();
    assert.deepEqual(heard, told.map(([from, to]) => [['subscribe', from, to], pushes]));
  }
});

test('an option emptied, left for a pause and retyped is renamed once, from its old text to ' +
  'the new one, in the mailing-list rules and in the show-and-hide rules of the form', () => {
  const native = fakeNative();
  const { editor } = makeEditor({ native });
  const box = editor.addElement('checkbox');
  editor.renameElement(box.id, 'optin2');
  editor.updateElement(box.id, { options: [{ text: 'Yes please' }, { text: 'No' }] });
  const note = editor.addElement('text');
  editor.model.update(note.id, { rule: { text: '([optin2] is "Yes please")',
    tree: { element: { name: 'optin2', operator: 'is', value: 'Yes please' } } } });
  editor.commit();
  const heard = [];
  native.app.updateOptionInSettings_ = (text) => { heard.push(JSON.parse(text)); };
  const typed = (text) => {
    const options = editor.model.find(box.id).options.map((o) => Object.assign({}, o));
    options[0].text = text;
    editor.updateElement(box.id, { options }, false);
  };
  typed('');
  editor.commit(); // the pause
  assert.deepEqual(heard, [], 'an emptied option is renamed to nothing');
  assert.equal(editor.model.find(box.id).options[0].formerText, 'Yes please');
  assert.equal(editor.model.find(note.id).rule.tree.element.value, 'Yes please');
  const pauseState = native.called('pushUndo_').at(-1)[0];
  assert.match(pauseState, /"formerText":"Yes please"/, 'the step keeps what the rules know');
  typed('S');
  editor.commit(); // another pause
  typed('Sign me up');
  editor.commit(); // the click away
  assert.deepEqual(heard, [['optin2', 'Yes please', 'S'], ['optin2', 'S', 'Sign me up']]);
  const rule = editor.model.find(note.id).rule;
  assert.equal(rule.text, '([optin2] is "Sign me up")');
  assert.equal(rule.tree.element.value, 'Sign me up');
  assert.equal(editor.model.find(box.id).options[0].formerText, undefined);
  // Emptied and taken out: the option it was is gone.
  heard.length = 0;
  typed('');
  editor.commit();
  editor.updateElement(box.id, { options: [{ text: 'No' }] });
  assert.deepEqual(heard, [['optin2', 'Sign me up', '']]);
});

test('undo and redo tell the form settings of the names they change', () => {
  const native = fakeNative();
  const { editor, page } = makeEditor({ native });
  const a = editor.addElement('text');
  const b = editor.addElement('email');
  editor.renameElement(b.id, 'contact');
  editor.renameElement(a.id, 'TEXT1');
  const undo = () => page.js_undo_change(native.history.undo());
  const redo = () => page.js_redo_change(native.history.redo());
  const heard = () => native.called('updateNameInSettings_').slice(2).map((args) => args[0]);

  undo(); // the change of case
  undo(); // the rename
  assert.deepEqual(heard(), ['[TEXT1],[text1]', '[contact],[email1]']);
  undo(); // the addition of the email field: its name leaves the form
  assert.deepEqual(heard().slice(2), ['[email1]']);
  redo(); // it comes back: nothing to follow
  redo();
  assert.deepEqual(heard().slice(3), ['[email1],[contact]']);

  // Names that still, or already, belong to an element are left alone: the
  // settings mean that element.
  const c = editor.addElement('text');
  editor.removeElement(a.id);
  editor.renameElement(c.id, 'text1');
  const before = heard().length;
  undo(); // the rename: the new element is text2 again
  assert.deepEqual(heard().slice(before), ['[text1],[text2]']);
  undo(); // the removal: the first element comes back, nothing is renamed
  assert.deepEqual(heard().slice(before), ['[text1],[text2]']);
  assert.deepEqual(native.called('pushUndo_').length, 7, 'applying states records nothing');
});

test('a pasted field that takes back the name a cut removed brings back what the cut ' +
  'took from the settings, within the paste\'s own step', () => {
  const native = fakeNative();
  const { editor, page } = makeEditor({ native });
  const a = editor.addElement('text');
  editor.renameElement(a.id, 'fullname');
  const b = editor.addElement('email');
  const note = editor.addElement('statictext');
  const order = () => native.calls.filter((c) => c.name === 'restoreNameInSettings_' ||
    c.name === 'pushUndo_').map((c) => (c.name === 'pushUndo_' ? 'step' : c.args[0]));
  const cases = [
    // [what is done before the paste, the text pasted, names taken back]
    ['a cut field pasted back', () => { editor.select(a.id); return page.js_cut(); },
      ['[fullname]']],
    ['its cut text pasted again: the copy has another name', null, []],
    ['a copy of a field', () => { editor.select(b.id); return page.js_copy(); }, []],
    ['a cut field whose name was taken meanwhile', () => {
      editor.select(b.id);
      const clip = page.js_cut();
      editor.renameElement(editor.model.findByName('fullname').id, 'email1');
      return clip;
    }, []],
    ['a cut element that names nothing', () => { editor.select(note.id); return page.js_cut(); },
      []]
  ];
  let clip = '';
  for (const [name, before, takenBack] of cases) {
    if (before) { clip = before(); }
    const seen = order().length;
    assert.equal(page.js_paste(clip), 'YES', name);
    assert.deepEqual(order().slice(seen), [...takenBack, 'step'], name);
  }
  const seen = order().length;
  editor.select(editor.model.findByName('email1').id);
  assert.equal(editor.duplicateSelected(), true);
  assert.deepEqual(order().slice(seen), ['step'], 'a duplicate takes nothing back');
});

test('conditional rules go through the application parser', () => {
  const native = fakeNative({
    validateConditionalRule_: (rule) => rule.includes('oops')
      ? '{"error":-1,"message":"An operator in the rule could not be parsed."}\n'
      : JSON.stringify({ element: { name: 'topic', operator: 'is', value: 'Sales' } }) + '\n'
  });
  const { editor, page } = makeEditor({ native });
  const topic = editor.addElement('dropdown');
  editor.renameElement(topic.id, 'topic');
  const phone = editor.addElement('tel');
  const pushes = native.called('pushUndo_').length;

  assert.deepEqual(editor.setRule(phone.id, '([topic] oops "Sales")'),
    { error: 'An operator in the rule could not be parsed.' });
  assert.equal(native.called('pushUndo_').length, pushes, 'a refused rule changes nothing');
  assert.deepEqual(editor.setRule(phone.id, '  ([topic] is "Sales")  '), {});
  assert.deepEqual(native.called('validateConditionalRule_'),
    [['([topic] oops "Sales")'], ['([topic] is "Sales")']]);
  assert.deepEqual(JSON.parse(page.js_get_conditional_rules_for_server()), {
    tel1: {
      name: 'tel1',
      rule: { element: { name: 'topic', operator: 'is', value: 'Sales' } },
      text: '([topic] is "Sales")'
    }
  });
  editor.renameElement(topic.id, 'subject');
  assert.equal(editor.model.find(phone.id).rule.text, '([subject] is "Sales")');
  assert.deepEqual(editor.setRule(phone.id, ''), {});
  assert.equal(page.js_get_conditional_rules_for_server(), '{}');
  assert.ok(editor.setRule(editor.addElement('image').id, '([a] is "b")').error);
});

test('without the application the page parses rules itself and warns about unknown fields', () => {
  const { editor, page } = makeEditor();
  const t = editor.addElement('text');
  assert.equal(editor.setRule(t.id, '([a] is "b"').error,
    'The rule format is incorrect or incomplete.');
  assert.match(editor.setRule(t.id, '([nobody] is "b")').warning, /nobody/);
  assert.match(editor.setRule(t.id, '([text1] is "b")').warning, /itself/);
  const forServer = JSON.parse(page.js_get_conditional_rules_for_server());
  assert.equal(forServer.text1.rule.element.name, 'text1');
});

test('option lists and pictures come back from the application for the element that asked', () => {
  const native = fakeNative();
  const { editor, page } = makeEditor({ native });
  const d = editor.addElement('dropdown');
  const t = editor.addElement('text');
  assert.equal(editor.requestOptionList(d.id), true);
  assert.equal(editor.requestImage(t.id), true);
  assert.deepEqual(native.called('getPredefinedList_'), [[d.id]]);
  assert.deepEqual(native.called('getBackGroundImage_'), [[t.id]]);
  const before = native.called('pushUndo_').length;
  page.js_apply_list(d.id, '{"list": ["Monday","Tuesday"]}');
  page.js_apply_background_image(t.id, 'sunset.png');
  page.js_apply_background_image('form', 'paper.png');
  page.js_apply_list('e999', '{"list": ["x"]}');
  page.js_apply_background_image(t.id, '');
  assert.equal(native.called('pushUndo_').length, before + 3);
  assert.deepEqual(editor.model.find(d.id).options.map((o) => o.text), ['Monday', 'Tuesday']);
  assert.equal(page.js_get_images_applied(), 'paper.png|sunset.png');
  page.js_apply_list(d.id, 'not a list');
  assert.equal(native.called('displayAlert_').length, 1);
  page.js_reset_styles();
  assert.equal(page.js_get_images_applied(), '');
  assert.equal(native.called('pushUndo_').length, before + 4);
});

test('copy, cut, paste and delete belong to a text field while the user types in it', () => {
  const focus = { editingText: false };
  const native = fakeNative();
  const { editor, page } = makeEditor({ native, focus });
  assert.equal(page.js_isitemselected(), 'NO');
  assert.equal(page.js_copy(), '');
  const a = editor.addElement('text');
  assert.equal(page.js_isitemselected(), 'YES');
  const clip = page.js_copy();
  assert.ok(serialize.isClipboardText(clip));
  assert.equal(page.js_isitem('plain text'), 'NO');
  assert.equal(page.js_isitem('plain text', clip), 'YES');

  focus.editingText = true;
  assert.equal(page.js_isitemselected(), 'NO');
  assert.equal(page.js_copy(), '');
  assert.equal(page.js_cut(), '');
  assert.equal(page.js_paste(clip), 'NO');
  page.js_delete();
  assert.equal(editor.model.elements.length, 1);

  focus.editingText = false;
  assert.equal(page.js_paste('just words'), 'NO');
  assert.equal(page.js_paste(clip), 'YES');
  assert.deepEqual(summary(page), ['text:text1:Text', 'text:text2:Text']);
  assert.equal(editor.selectedId !== a.id, true, 'the pasted copy is selected');
});

test('switched-off settings drop the upload options that need them', () => {
  const native = fakeNative({ canAttachToMail: 1, canStoreInDataBase: true });
  const { editor, page } = makeEditor({ native });
  const f = editor.addElement('fileupload');
  editor.updateElement(f.id, { file: { attachToMail: true, storeInDatabase: true } });
  const before = native.called('pushUndo_').length;
  page.js_disable_store_in_database();
  page.js_disable_store_in_database();
  assert.equal(native.called('pushUndo_').length, before + 1);
  let server = JSON.parse(page.js_get_validation_for_server()).fileupload1;
  assert.deepEqual([server.attach, server.database], [true, false]);
  page.js_disable_attach_to_mail();
  server = JSON.parse(page.js_get_validation_for_server()).fileupload1;
  assert.deepEqual([server.attach, server.database], [false, false]);
  assert.equal(page.js_refresh_editor(), '');
});

test('contact-list addresses reach the server only scrambled by the application', () => {
  const native = fakeNative({ obfuscate_: (t) => t.split('').reverse().join('') });
  const { editor, page } = makeEditor({ native });
  const d = editor.addElement('dropdown');
  editor.updateElement(d.id, {
    contactList: true, options: [{ text: 'Sales', email: 'sales@example.com' }]
  });
  assert.deepEqual(JSON.parse(page.js_get_validation_for_server()).dropdown1.contacts,
    { Sales: 'moc.elpmaxe@selas' });
  assert.deepEqual(native.called('obfuscate_'), [['sales@example.com']]);
  assert.equal(page.get_contactlist_names(), '[dropdown1]');
  const standalone = makeEditor();
  standalone.editor.loadState(editor.data());
  const forServer = JSON.parse(standalone.page.js_get_validation_for_server());
  assert.deepEqual(forServer.dropdown1.contacts, {});
});

test('mailing-list fields become elements and the page says which is which', () => {
  const native = fakeNative();
  const { editor, page } = makeEditor({ native });
  editor.addElement('email');
  editor.addElement('submit');
  editor.select('');
  const pushes = native.called('pushUndo_').length;
  const request = JSON.stringify([
    { tag: 'EMAIL', field_type: 'email', required: true, name: 'Email Address', choices: [] },
    { tag: 'FNAME', field_type: 'text', required: false, name: 'First Name', choices: [] },
    {
      tag: 'ADDRESS[country]', field_type: 'address', required: false, name: 'Country', choices: []
    },
    { tag: 'SIZE', field_type: 'dropdown', required: true, name: 'Size', choices: ['S', 'M'] },
    { tag: 'BDAY', field_type: 'birthday', required: false, name: '', choices: [] },
    'junk'
  ], null, 2);
  const answer = JSON.parse(page.js_create_mailchimp_fields(request));
  assert.deepEqual(answer, [
    { tag: 'EMAIL', field_match: 'email' },
    { tag: 'FNAME', field_match: 'fname' },
    { tag: 'ADDRESS[country]', field_match: 'address_country' },
    { tag: 'SIZE', field_match: 'size' },
    { tag: 'BDAY', field_match: 'bday' }
  ]);
  assert.equal(native.called('pushUndo_').length, pushes + 1, 'one undo step for all new fields');
  assert.deepEqual(summary(page), ['email:email1:Email', 'email:email:Email Address',
    'text:fname:First Name', 'text:address_country:Country', 'dropdown:size:Size',
    'date:bday:BDAY', 'submit::']);
  assert.equal(formOf(page).elements[4].required, true);
  assert.deepEqual(formOf(page).elements[4].options.map((o) => o.text), ['S', 'M']);
  assert.equal(page.js_get_mailchimp_field_type('email'), 'email1|email|fname|address_country');
  assert.equal(page.js_get_mailchimp_subscribe(), 'size|size=S|size=M');
  assert.equal(page.js_create_mailchimp_fields('not json'), '[]');
});

test('the applied theme and the project name shape every generated page', () => {
  const native = fakeNative({
    projectName: 'Order%20Form',
    getThemeType: 'responsive',
    getApplicationLanguage: 'en',
    getColorboxAutoTime: 5
  });
  const { editor, page } = makeEditor({ native });
  editor.addElement('text');
  page.js_apply_theme('blue.css', '["js/a.js","js/b.js"]["js/c.js"]', '["css/p.css"]');
  assert.deepEqual(editor.theme, {
    css: 'blue.css', scripts: ['js/a.js', 'js/b.js', 'js/c.js'], styles: ['css/p.css']
  });
  const header = page.js_get_publish_header();
  assert.equal(header, '<link rel="stylesheet" href="Order%20Form/common/css/qvform.css">\n' +
    '<link rel="stylesheet" href="Order%20Form/theme/blue.css">\n' +
    '<link rel="stylesheet" href="Order%20Form/theme/css/p.css">\n');
  const body = page.js_get_publish_body('', 'Order%20Form.php', 'manual');
  assert.match(body, /action="Order%20Form\.php"/);
  assert.match(body, /src="Order%20Form\/theme\/js\/c\.js"/);
  const example = page.js_get_publish_html('', 'manual_iframe');
  assert.deepEqual(checkHtml(example).problems, []);
  assert.match(example, /action="\.\.\/Order%20Form\.php"/);
  assert.match(page.js_get_manual_iframe(), /src="Order%20Form\/Order%20Form\.html"/);
  assert.match(page.js_get_colorbox_body(''), /data-qv-autoopen="5"/);
  assert.match(page.js_get_embedded_code('https://h.example/x/'),
    /src="https:\/\/h\.example\/x\/Order%20Form\.html"/);
  assert.match(page.js_get_preview_html(), /href="theme\/blue\.css"/);
  assert.match(page.js_get_validation_for_client(), /^\/\*.*\*\/\nwindow\.QV_FORM_RULES = \{/);
  page.js_apply_theme('', '', '');
  assert.match(page.js_get_preview_html(), /href="theme\/theme\.css"/,
    'an empty style sheet falls back to the default theme');
});

test('without the application the page keeps its own history ' +
  'and answers as for a fresh form', () => {
  const { editor, page } = makeEditor();
  assert.equal(editor.bridge.canEnablePayments(), false);
  assert.equal(editor.bridge.projectName(), '');
  assert.equal(editor.requestImage('e1'), false);
  assert.equal(editor.requestOptionList('e1'), false);
  const a = editor.addElement('text');
  editor.renameElement(a.id, 'who');
  editor.undoLocal();
  assert.deepEqual(summary(page), ['text:text1:Text']);
  editor.undoLocal();
  assert.deepEqual(summary(page), []);
  editor.undoLocal();
  editor.redoLocal();
  editor.redoLocal();
  assert.deepEqual(summary(page), ['text:who:Text']);
  assert.match(page.js_get_publish_html('', 'manual'), /action="\.\.\/form\.php"/);
});
