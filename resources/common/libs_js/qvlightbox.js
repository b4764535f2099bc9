/*
 * Opens a Quorvel form in a lightbox: links with data-qv-lightbox="1" show
 * their address in a framed overlay instead of leaving the page. With
 * data-qv-autoopen="N" the first such link opens by itself after N seconds.
 * The overlay's look can be changed by the lightbox theme (colorbox.css).
 */
(function (win) {
  'use strict';
  var doc = win.document;
  if (!doc) { return; }

  var overlay = null;
  var lastFocus = null;

  function close() {
    if (!overlay) { return; }
    overlay.parentNode.removeChild(overlay);
    overlay = null;
    doc.removeEventListener('keydown', onKey);
    if (lastFocus && lastFocus.focus) { lastFocus.focus(); }
  }

  function onKey(ev) {
    if (ev.key === 'Escape') { close(); }
  }

  function open(link) {
    close();
    lastFocus = doc.activeElement;
    var height = parseInt(link.getAttribute('data-qv-height'), 10) || 600;
    overlay = doc.createElement('div');
    overlay.className = 'qv-lightbox-overlay';
    overlay.setAttribute('role', 'dialog');
    overlay.setAttribute('aria-modal', 'true');
    overlay.style.cssText =
      'position:fixed;inset:0;z-index:2147483000;background:rgba(0,0,0,0.6);' +
      'display:flex;align-items:center;justify-content:center;padding:16px;';
    var box = doc.createElement('div');
    box.className = 'qv-lightbox-box';
    box.style.cssText =
      'position:relative;width:100%;max-width:760px;max-height:100%;background:#fff;' +
      'border-radius:6px;overflow:hidden;box-shadow:0 10px 40px rgba(0,0,0,0.35);';
    var frame = doc.createElement('iframe');
    frame.className = 'qv-lightbox-frame';
    frame.src = link.href;
    frame.title = link.textContent || 'Form';
    frame.style.cssText = 'display:block;width:100%;border:0;height:' +
      Math.min(height, win.innerHeight - 32) + 'px;';
    var button = doc.createElement('button');
    button.type = 'button';
    button.className = 'qv-lightbox-close';
    button.setAttribute('aria-label', 'Close');
    button.textContent = '\u00d7';
    button.style.cssText =
      'position:absolute;top:6px;right:8px;border:0;background:transparent;font-size:26px;' +
      'line-height:1;cursor:pointer;color:#555;';
    button.addEventListener('click', close);
    overlay.addEventListener('click', function (ev) { if (ev.target === overlay) { close(); } });
    box.appendChild(button);
    box.appendChild(frame);
    overlay.appendChild(box);
    doc.body.appendChild(overlay);
    doc.addEventListener('keydown', onKey);
    button.focus();
  }

  function setup() {
    var links = doc.querySelectorAll('a[data-qv-lightbox="1"]');
    var auto = null;
    for (var i = 0; i < links.length; i += 1) {
      (function (link) {
        link.addEventListener('click', function (ev) {
          ev.preventDefault();
          open(link);
        });
        if (auto === null && link.hasAttribute('data-qv-autoopen')) { auto = link; }
      }(links[i]));
    }
    if (auto) {
      var seconds = parseInt(auto.getAttribute('data-qv-autoopen'), 10);
      if (seconds >= 0) { win.setTimeout(function () { open(auto); }, seconds * 1000); }
    }
  }

  if (doc.readyState === 'loading') {
    doc.addEventListener('DOMContentLoaded', setup);
  } else {
    setup();
  }
}(typeof window !== 'undefined' ? window : this));
