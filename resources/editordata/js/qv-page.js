/*
 * Start-up of the editor page: the bridge to the application, the editor
 * controller, the view, and the page functions the application calls.
 */
(function (win) {
  'use strict';
  var QV = win.QV;
  var bridge = new QV.bridge.Bridge(win);
  var editor = new QV.editor.Editor(bridge);
  // The page functions exist before anything is drawn, so a call that
  // arrives early still finds them.
  QV.editor.installPageApi(win, editor, function (name, error) {
    if (win.console && win.console.error) {
      win.console.error(name + ': ' + (error && error.message ? error.message : error));
    }
  });
  var view = new QV.View(editor, bridge, win.document.getElementById('qe-app'));
  editor.focus = view.focusQueries();
  QV.app = { bridge: bridge, editor: editor, view: view };
}(window));
